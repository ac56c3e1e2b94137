// kelvane-cli's gain, filter, homing and backup commands driving vexa-sim over TCP: what reaches the
// controller, what a script reads back, and entries the windows refuse.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli_process.h"
#include "simulated_bench.h"

namespace kelvane::cli::process_test {
namespace {

using nlohmann::json;

// Index of the first line sent that equals text (the end when none does).
std::size_t sentAt(const json& sent, const std::string& text) {
  // Scans linearly and compares each JSON entry with the text, so with EXPECT_LT an order check
  // fails whenever the left-hand line was never sent, because its index equals sent.size().
  for (std::size_t i = 0; i < sent.size(); ++i)
    if (sent[i] == text) return i;
  return sent.size();
}

std::string fileText(const std::string& path) {
  // Read in binary mode so the backup file's "\r\n" endings reach the comparisons unchanged.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A path in the test's temporary folder where no file is yet.
std::string freshPath(const std::string& name) {
  // writeTempFile is used only to get a path inside the temporary folder; removing the file right
  // away means the first backup finds nothing to replace and asks no question.
  const std::string path = writeTempFile(name, "");
  std::filesystem::remove(path);
  return path;
}

TEST(CliTools, ApplyGainsWritesTheSetWithTheOutputLimitHeldAtZeroMeanwhile) {
  SimulatedBench bench(plant("sim/plants/dc_brush.json"), "1");
  // The limit is read first so the test can check it is written back; it must be above 0, or
  // "I269=0" would not show that the limit was held at zero.
  const double limit = bench.query("I269");
  ASSERT_GT(limit, 0);
  // "12000,4" and "-0,5" use a comma as the decimal mark; the written set shows the grid's
  // whole-number field dropping the fraction while the coefficient Ix38 keeps it as "-0.5".
  const json result =
      bench.run({"apply-gains", "--motor", "2", "--ix30", "3000", "--ix31", "12000,4", "--ix38", "-0,5"});
  const json& sent = result["sent"];
  // The grid's fields take whole numbers; a coefficient keeps its fraction, with a point.
  EXPECT_EQ(result["results"]["written"], json({{"Ix30", "3000"}, {"Ix31", "12000"}, {"Ix38", "-0.5"}}));
  // The limit goes to 0 before the first gain and returns to its rounded former value only after
  // the last one, so no gain set is half written while output is allowed.
  EXPECT_LT(sentAt(sent, "I269=0"), sentAt(sent, "I230=3000"));
  EXPECT_LT(sentAt(sent, "I238=-0.5"), sentAt(sent, "I269=" + std::to_string(std::lround(limit))));
  // Exactly 14 lines follow the limit's restore, all read-backs: if the restore sits at index n,
  // sent.size() must be n + 15.
  EXPECT_EQ(sentAt(sent, "I269=" + std::to_string(std::lround(limit))) + 1 + 14, sent.size())
      << "the gains are read back after the limit: " << sent.dump();
  EXPECT_EQ(result["results"]["present"]["Ix31"], "12000");
  // before holds the values read ahead of the write, so it must differ from the new 3000.
  EXPECT_NE(result["results"]["before"]["Ix30"], "3000");
  EXPECT_EQ(bench.query("I230"), 3000);
  EXPECT_EQ(bench.query("I238"), -0.5);
  EXPECT_EQ(bench.query("I269"), limit);
}

TEST(CliTools, LowPassFilterIsWrittenRefusedWhileInPlaceAndRemovedToTheFormerGain) {
  SimulatedBench bench(plant("sim/plants/dc_brush.json"), "1");
  const double kp = bench.query("I230");
  // The servo period in seconds as the expression has it: (I260 + 1) times I10 over 8388608 gives
  // milliseconds, divided by 1000; tau for a 100 Hz cutoff is 1/(2·π·100), about 1.59 ms.
  const double ts = (bench.query("I260") + 1) * bench.query("I10") / 8388608 / 1000;  // [s]
  const double tau = 1 / (2 * M_PI * 100);                                            // [s]

  const json written =
      bench.run({"filter", "--motor", "2", "--kind", "low-pass", "--cutoff", "100", "--apply", "yes"});
  EXPECT_TRUE(written["results"]["applied"].get<bool>());
  EXPECT_NEAR(bench.query("I238"), -tau / (tau + ts), 1e-6);
  // The proportional gain is scaled by ts/(tau + ts) and rounded to a whole number, matching the
  // coefficient's denominator.
  EXPECT_EQ(bench.query("I230"), std::round(kp * ts / (tau + ts)));

  const json refused =
      bench.run({"filter", "--motor", "2", "--kind", "notch", "--auto", "yes", "--apply", "yes"}, 1);
  EXPECT_NE(refused["error"].get<std::string>().find("remove it first"), std::string::npos);
  EXPECT_EQ(refused["messages"][0]["text"],
            "Please remove the previous filter before you implement a new filter.");
  EXPECT_NEAR(bench.query("I238"), -tau / (tau + ts), 1e-6) << "the low-pass filter stays";

  // Removal with kind notch still clears the low-pass: all four coefficients read 0 and Kp returns
  // to within 1 count, the margin its earlier rounding allows.
  bench.run({"filter", "--motor", "2", "--kind", "notch", "--remove", "yes"});
  EXPECT_NEAR(bench.query("I230"), kp, 1);
  for (const char* coefficient : {"I236", "I237", "I238", "I239"}) EXPECT_EQ(bench.query(coefficient), 0);
}

TEST(CliTools, HomeFindsTheIndexAndATimeOutKillsTheMotor) {
  SimulatedBench bench(plant("tests/wizard_engine/plants/homing_flags.json"), "1");
  bench.run({"send", "I902=1", "I903=0"});  // capture on the index pulse
  const json homed = bench.run({"home", "--speed", "32"});
  EXPECT_TRUE(homed["results"]["completed"].get<bool>());
  EXPECT_EQ(homed["results"]["status"], "  #1Home Completed!");
  // The speed is written with this exact spacing and sign, and before the home command goes out.
  EXPECT_LT(sentAt(homed["sent"], "I123 =+32"), sentAt(homed["sent"], "#1hm"));
  EXPECT_NEAR(homed["results"]["position_cts"].get<double>(), 0, 100);

  // Captured when the home switch goes low, searched on the side where it stays high up to the end switch:
  // the search never ends.
  // The completed search keeps its speed; the one that timed out is killed, then puts its speed back.
  bench.run({"send", "I902=10", "I903=0"});
  // A 1 s time-out on a search that cannot end; the run is killed, then I123 goes back to 32, the
  // speed the completed search left, not the 16 asked for.
  const json lost = bench.run({"home", "--speed", "16", "--timeout", "1"}, 5);
  EXPECT_FALSE(lost["results"]["completed"].get<bool>());
  EXPECT_LT(sentAt(lost["sent"], "#1k"), sentAt(lost["sent"], "I123=32")) << lost["sent"].dump();
  EXPECT_EQ(bench.query("I123"), 32);
}

TEST(CliTools, BackupWritesTheChosenMotorsAndAsksBeforeReplacingAFile) {
  SimulatedBench bench(plant("sim/plants/dc_brush.json"), "1");
  const std::string path = freshPath("motors.dat");
  // Motors given as "5,2" are reported sorted and without repeats as [2, 5]; I9 is written first
  // to 3 and last to 2, so every read lies between those two writes.
  const json saved = bench.run({"backup", "--motors", "5,2", "--file", path});
  EXPECT_EQ(saved["results"]["motors"], json({2, 5}));
  EXPECT_EQ(saved["sent"].front(), "I9=3");
  EXPECT_EQ(saved["sent"].back(), "I9=2");
  const std::string text = fileText(path);
  std::vector<std::string> lines;
  // Splits on CRLF only, so a final line without "\r\n" would not be counted.
  for (std::size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  ASSERT_EQ(lines.size(), 1 + 1 + 2 * 101u);
  EXPECT_EQ(lines[0], "; *** General I-variables ***");
  EXPECT_EQ(lines[1].rfind("I10=", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2], "; *** Motor #2 I-variables ***");
  EXPECT_EQ(lines[3].rfind("I200=", 0), 0u) << lines[3];
  EXPECT_EQ(lines[103], "; *** Motor #5 I-variables ***");
  EXPECT_EQ(lines[203].rfind("I599=", 0), 0u) << lines[203];

  bench.run({"send", "I230=4321"});
  // The file now exists, so without --yes the question goes unanswered: nothing is sent and the
  // file keeps its old text.
  EXPECT_EQ(bench.run({"backup", "--motors", "2", "--file", path}, 6)["sent"], json::array());
  EXPECT_EQ(fileText(path), text) << "an unanswered question leaves the file alone";
  // With --yes the file is replaced, and the changed I230 shows up in it.
  bench.run({"backup", "--motors", "2", "--file", path, "--yes"});
  EXPECT_NE(fileText(path).find("I230=4321\r\n"), std::string::npos);
}

// The run's error or one of the messages it showed holds text.
bool says(const json& result, const std::string& text) {
  // value("error", "") copes with a run that has no error field; each message, however, must carry
  // a string text.
  if (result.value("error", "").find(text) != std::string::npos) return true;
  for (const auto& message : result["messages"])
    if (message["text"].get<std::string>().find(text) != std::string::npos) return true;
  return false;
}

struct RefusedEntry {
  std::vector<std::string> arguments;
  const char* says;  // in the error or a message shown
};

// Each entry must be refused before any line reaches the controller, and the reason must appear in
// the error or in a message shown.
TEST(CliTools, EntriesTheWindowsRefuseSayWhyAndSendNothing) {
  SimulatedBench bench(plant("tests/wizard_engine/plants/homing_flags.json"), "1");
  const std::vector<std::string> notch = {"filter", "--kind", "notch"};
  auto with = [](std::vector<std::string> base, const std::vector<std::string>& more) {
    base.insert(base.end(), more.begin(), more.end());
    return base;
  };
  // Some expected texts keep the windows' exact wording, trailing space and double spaces
  // included, because says() matches substrings.
  const std::vector<RefusedEntry> cases = {
      {{"apply-gains"}, "no gain given"},
      {{"apply-gains", "--ix30", "fast"}, "--ix30 needs a number"},
      {{"filter", "--kind", "band-stop"}, "--kind must be low-pass or notch"},
      {{"filter", "--kind", "low-pass", "--cutoff", "abc"},
       "Please check the numbers you entered to make sure they are correct. "},
      {{"filter", "--kind", "low-pass", "--cutoff", "0"}, "The cutoff frequency must be above 0 Hz."},
      {{"filter", "--kind", "low-pass", "--order", "3"}, "--order takes 1 or 2"},
      {{"filter", "--kind", "low-pass", "--resonance", "50"}, "belongs to the notch filter"},
      {with(notch, {"--resonance", "100001"}),
       "Valid resonant frequencies are from 1 to 100000 Hz.  Please select a proper value."},
      {with(notch, {"--zero-frequency", "0.5", "--zero-damping", "0.1", "--pole-frequency", "72",
                    "--pole-damping", "0.8"}),
       "Valid frequencies are from 1 to 100000 Hz.  Please select a proper value."},
      {with(notch, {"--zero-frequency", "45", "--zero-damping", "2.5", "--pole-frequency", "72",
                    "--pole-damping", "0.8"}),
       "Valid damping ratio values are from 0.001 to 2.0.  Please select a proper value."},
      {with(notch, {"--apply", "yes", "--remove", "yes"}), "exclude each other"},
      {{"home"}, "Home Speed is left blank. Please re-enter a value."},
      {{"home", "--speed", "fast"}, "Please check the numbers you entered to make sure they are correct. "},
      {{"home", "--speed", "32", "--direction", "up"}, "--direction takes + or -"},
      {{"home", "--speed", "32", "--timeout", "0"}, "--timeout must be above 0"},
      {{"backup"}, "--file FILE"},
      {{"backup", "--file", "motors.dat", "--motors", "2,9"}, "--motors takes all or motor numbers"},
      // Values the controller would take but that make the loop run away, or that it cannot read.
      {{"apply-gains", "--ix30", "-2000"}, "I130 must be a whole number from 0 to 8388607"},
      {{"apply-gains", "--ix30", "2000", "--ix69", "-1"}, "I169 must be a whole number from 0 to 32767"},
      {{"apply-gains", "--ix69", "40000"}, "I169 must be a whole number from 0 to 32767"},
      {{"apply-gains", "--ix60", "256"}, "I160 must be a whole number from 0 to 255"},
      {{"apply-gains", "--ix37", "2.5"}, "I137 must be from -2 to 2"},
      {{"home", "--speed", "1e-3"}, "Please check the numbers you entered to make sure they are correct. "},
      {{"home", "--speed", "1e1"}, "Please check the numbers you entered to make sure they are correct. "},
      {{"home", "--speed", "0x10"}, "Please check the numbers you entered to make sure they are correct. "},
      {{"home", "--speed", "nan"}, "Please check the numbers you entered to make sure they are correct. "},
      {{"home", "--speed", "inf"}, "Please check the numbers you entered to make sure they are correct. "},
      {{"home", "--speed", "0"}, "Home Speed must not be 0"},
      {{"home", "--speed", "9000000"}, "Home Speed must not be 0"},
      {{"six-step", "--magnitude-option", "4", "--step-time", "100"},
       "Valid Selections are between 500 and 10000 msec."},
  };
  // Each case runs on the same bench; since nothing is sent, one case cannot change the state the
  // next one sees.
  for (const auto& c : cases) {
    const json result = bench.run(c.arguments, 2);
    EXPECT_EQ(result["sent"], json::array()) << c.arguments[0] << " " << c.says;
    EXPECT_TRUE(says(result, c.says)) << c.says << "\n" << result.dump(2);
  }
  // Above 10000 cts/ms the page asks first; 10000 itself is taken as it is.
  EXPECT_EQ(bench.run({"home", "--speed", "10000.5"}, 6)["sent"], json::array());
}

// A size beyond the driver's 32 bits would wrap round to another size and sign: refused, nothing moves.
TEST(CliTools, AStepTooLargeForTheDriverIsRefusedBeforeAnythingMoves) {
  SimulatedBench bench(plant("sim/plants/dc_brush.json"), "1");
  // 2147483648 is one above the largest signed 32-bit value, and 1e30 tests exponent notation;
  // neither may produce a line that mentions P996.
  for (const char* size : {"3000000000", "2147483648", "1e30"}) {
    const json result = bench.run({"step", "--size", size, "--time", "500"}, 2);
    EXPECT_TRUE(says(result, "The size must be at most 2147483647 counts")) << size << result.dump(2);
    for (const auto& line : result["sent"])
      EXPECT_EQ(line.get<std::string>().find("P996"), std::string::npos);
  }
}

}  // namespace
}  // namespace kelvane::cli::process_test
