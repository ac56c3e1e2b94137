// The commissioning report end to end on vexa-sim, as a machine builder makes it: the tests of a brushless
// motor run one kelvane-cli step at a time with one history file, then the report written from it. Each test
// that ran is kept with the figures kelvane-cli printed (a failed or interrupted one as not passed), and the
// PDF holds every one of them, a page per motor, and says so for a motor without tests.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>

#include "cli_process.h"
#include "simulated_bench.h"

namespace kelvane::cli::process_test {
namespace {

using nlohmann::json;

std::string commandOutput(const std::string& command) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe) return out;
  std::array<char, 4096> buffer{};
  while (const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe.get()))
    out.append(buffer.data(), n);
  return out;
}

// The text of a PDF, its lines joined by blanks and its ligatures ("ﬀ", "ﬁ") spelt out.
std::string pdfText(const std::string& path) {
  std::string text = commandOutput("pdftotext '" + path + "' -");
  const std::pair<const char*, const char*> ligatures[] = {
      {"\uFB00", "ff"}, {"\uFB01", "fi"}, {"\uFB02", "fl"}, {"\uFB03", "ffi"}, {"\uFB04", "ffl"}};
  for (const auto& [ligature, letters] : ligatures)
    for (std::size_t at = text.find(ligature); at != std::string::npos; at = text.find(ligature, at))
      text.replace(at, std::string(ligature).size(), letters);
  for (char& c : text)
    if (c == '\n' || c == '\f') c = ' ';
  return text;
}

int pdfPages(const std::string& path) {
  std::istringstream info(commandOutput("pdfinfo '" + path + "'"));
  for (std::string line; std::getline(info, line);)
    if (line.rfind("Pages:", 0) == 0) return std::stoi(line.substr(6));
  return 0;
}

json readJson(const std::string& path) {
  std::ifstream file(path);
  return json::parse(file);
}

// The motor's recorded tests by kind; the last one of a kind when there are several.
json testsByKind(const json& history, int motor) {
  json byKind = json::object();
  for (const json& test : history["motors"][std::to_string(motor)]["tests"])
    byKind[test["kind"].get<std::string>()] = test;
  return byKind;
}

double figure(const json& test, const std::string& name) {
  for (const json& f : test["results"])
    if (f["name"] == name) return f["value"].get<double>();
  ADD_FAILURE() << "no figure " << name << " in " << test.dump();
  return NAN;
}

class CliReport : public ::testing::Test {
 public:
  CliReport() : bench(plant("tests/cli/plants/two_brushless.json"), "8") {
    bench.run({"send", "I102=$C002", "I202=$C00A", "I300=1 I301=0 I400=0"});
  }
  json run(std::vector<std::string> arguments, int expectedStatus = 0) {
    arguments.insert(arguments.end(), {"--history", historyFile, "--yes"});
    return bench.run(arguments, expectedStatus);
  }

  // A history file that does not exist yet: the first run starts the session's history.
  static std::string freshHistory() {
    const std::string path = writeTempFile("report-history.json", "");
    std::filesystem::remove(path);
    return path;
  }

  SimulatedBench bench;
  const std::string historyFile = freshHistory();
};

TEST_F(CliReport, TheTestsOfASessionAreKeptWithTheirFiguresAndTheReportHoldsEveryOne) {
  const std::string state = writeTempFile("report-commutation.json", "{}");
  const json sixStep = run({"six-step", "--motor", "1", "--magnitude-option", "4", "--state", state});
  run({"commutation-size", "--motor", "1", "--state", state, "--counts-per-rev", "2500"});
  run({"phase", "--motor", "1", "--current", "10", "--time", "2"});
  // This motor's amplifier needs more than the default limit of 1 V to move both ways: a failed test.
  run({"calibrate-offset", "--motor", "1"}, 5);
  bench.run({"send", "#1j/"});
  const json openLoop = run({"open-loop", "--motor", "1", "--magnitude", "5", "--time", "500"});
  bench.run({"send", "#1j/"});
  const json tuned =
      run({"autotune", "--motor", "1", "--mode", "torque", "--bandwidth", "10", "--damping", "0.7"});
  // The closed loop: on this commutated motor the plant's excitation (through the output offset) leaves it
  // standing, and that measurement now says the motor did not move.
  run({"frequency-response", "--motor", "1", "--kind", "closed-loop"});

  const json history = readJson(historyFile);
  const json tests = testsByKind(history, 1);
  ASSERT_EQ(history["motors"]["1"]["tests"].size(), 7u) << history.dump(1);
  const std::vector<std::pair<const char*, bool>> passed = {
      {"six-step commutation test", true},  {"commutation size", true}, {"phasing", true},
      {"output offset calibration", false}, {"open loop test", true},   {"automatic tuning", true},
      {"frequency response", true}};
  for (const auto& [kind, ok] : passed) {
    ASSERT_TRUE(tests.contains(kind)) << kind;
    EXPECT_EQ(tests[kind]["passed"], ok) << kind << ": " << tests[kind]["verdict"];
  }
  EXPECT_NE(tests["output offset calibration"]["verdict"].get<std::string>().find("voltage limit"),
            std::string::npos);
  // The figures are those kelvane-cli printed.
  for (std::size_t i = 0; i < 6; ++i)
    EXPECT_EQ(figure(tests["six-step commutation test"], "Step " + std::to_string(i + 1)),
              sixStep["results"]["steps"][i].get<double>());
  EXPECT_EQ(figure(tests["six-step commutation test"], "Ix72"), sixStep["results"]["ix72"].get<double>());
  EXPECT_EQ(figure(tests["automatic tuning"], "Identified gain K"),
            tuned["results"]["identified_gain"].get<double>());
  EXPECT_EQ(figure(tests["automatic tuning"], "Recommended Ix30"),
            std::stod(tuned["results"]["recommended"]["Ix30"].get<std::string>()));
  EXPECT_EQ(figure(tests["open loop test"], "Velocity maximum"), openLoop["results"]["series"][1]["maximum"]);
  EXPECT_FALSE(tests["open loop test"]["traces"].empty());
  EXPECT_FALSE(tests["frequency response"]["traces"].empty());

  const std::string pdf = (std::filesystem::path(historyFile).parent_path() / "machine.pdf").string();
  const json report =
      run({"report", "--file", pdf, "--motors", "1,2", "--machine", "Press 4 <line 2>", "--by", "A. Tech"});
  const json& motor1 = report["results"]["motors"][0];
  EXPECT_EQ(motor1["entries"], 7);
  EXPECT_EQ(motor1["not_passed"], 1);
  EXPECT_EQ(motor1["plots"], 2);
  EXPECT_EQ(report["results"]["motors"][1]["entries"], 0);

  // Cover, the settings and four pages of tests for motor 1, a page for motor 2.
  EXPECT_GE(pdfPages(pdf), 4);
  const std::string text = pdfText(pdf);
  for (const std::string expected :
       {"Commissioning Report", "Press 4 <line 2>", "A. Tech", "VEXA1", "Motor #1",
        "Six-step commutation test", "Commutation size", "Phasing", "Output offset calibration",
        "voltage limit", "Open loop test", "Automatic tuning", "Frequency response", "Identified gain K",
        "Motor #2", "No test was run on this motor in this session.", "proportional gain"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected;
}

// Ctrl+C during a long open loop move: the run is kept, as stopped and not passed.
TEST(CliReportStops, AnInterruptedTestIsKeptAsStopped) {
  SimulatedBench bench(plant("sim/plants/dc_brush.json"), "1");
  const std::string historyFile = CliReport::freshHistory();
  const CliRun ended =
      bench.interruptOnceMoving({"open-loop", "--motor", "2", "--magnitude", "5", "--time", "3000",
                                 "--repetitions", "5", "--yes", "--json", "--history", historyFile},
                                2);
  ASSERT_EQ(ended.exitStatus, 130) << ended.out << ended.err;
  const json tests = testsByKind(readJson(historyFile), 2);
  ASSERT_TRUE(tests.contains("open loop test"));
  EXPECT_FALSE(tests["open loop test"]["passed"].get<bool>());
  EXPECT_NE(tests["open loop test"]["verdict"].get<std::string>().find("Stopped"), std::string::npos);
}

// The report is written only to a regular file: a FIFO or a folder is refused (status 1) without a hang.
TEST_F(CliReport, OnlyARegularFileTakesTheReport) {
  const std::filesystem::path dir = std::filesystem::path(historyFile).parent_path();
  const std::string fifo = (dir / "fifo.pdf").string();
  std::filesystem::remove(fifo);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string folder = (dir / "folder.pdf").string();
  std::filesystem::create_directories(folder);
  for (const std::string& path : {fifo, folder}) {
    const json result = run({"report", "--file", path}, 1);
    EXPECT_NE(result["error"].get<std::string>().find("not a regular file"), std::string::npos)
        << result.dump();
  }
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
  std::filesystem::remove(fifo);
  std::filesystem::remove(folder);
}

}  // namespace
}  // namespace kelvane::cli::process_test
