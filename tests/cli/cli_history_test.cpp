// kelvane-cli's session history across runs (--history FILE) driving vexa-sim over TCP: the gains before the
// last applied set put back in a later run, the gains before the first tuning kept, the history listed.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli_process.h"
#include "simulated_bench.h"
#include "tuning/move_runs.h"

namespace kelvane::cli::process_test {
namespace {

using nlohmann::json;

TEST(CliHistory, RestoreGainsPutsBackTheGainsBeforeTheLastApplyOrBeforeTheFirstTuning) {
  SimulatedBench bench(plant("sim/plants/dc_brush.json"), "1");
  const std::string history = writeTempFile("session.history.json", "");
  std::filesystem::remove(history);
  const double originalKp = bench.query("I130");
  const double originalKd = bench.query("I131");
  ASSERT_NE(originalKp, 3000);

  bench.run({"apply-gains", "--ix30", "3000", "--ix31", "9000", "--history", history});
  bench.run({"apply-gains", "--ix30", "5000", "--history", history});
  ASSERT_EQ(bench.query("I130"), 5000);

  // Twice: the second restore writes the same set again, it does not undo the first.
  for (int k = 0; k < 2; ++k) {
    const json restored = bench.run({"restore-gains", "--history", history});
    EXPECT_EQ(restored["results"]["present"]["Ix30"], "3000") << k;
    EXPECT_EQ(bench.query("I130"), 3000) << k;
    EXPECT_EQ(bench.query("I131"), 9000) << k;
  }
  bench.run({"restore-gains", "--set", "original", "--history", history});
  EXPECT_EQ(bench.query("I130"), originalKp);
  EXPECT_EQ(bench.query("I131"), originalKd);

  const json listed = bench.run({"history", "--history", history});
  const json& sets = listed["results"]["gain_sets"];
  ASSERT_EQ(sets.size(), 5u);
  std::vector<std::string> origins;
  for (const auto& set : sets) origins.push_back(set["origin"]);
  EXPECT_EQ(origins,
            (std::vector<std::string>{"apply-gains", "apply-gains", "restore", "restore", "original gains"}));
  EXPECT_EQ(listed["results"]["original_gains"]["Ix30"], std::to_string(std::lround(originalKp)));
  EXPECT_EQ(sets[1]["before"]["Ix30"], "3000");
  EXPECT_EQ(sets[1]["gains"]["Ix30"], "5000");

  // An entry of the listing by its number: the gains that set wrote.
  const json second = bench.run(
      {"restore-gains", "--set", std::to_string(sets[1]["sequence"].get<int64_t>()), "--history", history});
  EXPECT_EQ(second["results"]["present"]["Ix30"], "5000");
  EXPECT_EQ(bench.query("I130"), 5000);
  EXPECT_EQ(bench.query("I131"), 9000);
  const json unknown = bench.run({"restore-gains", "--set", "99", "--history", history}, 2);
  EXPECT_NE(unknown["error"].get<std::string>().find("no gain set #99"), std::string::npos) << unknown;
  EXPECT_EQ(bench.query("I130"), 5000) << "nothing written";
}

TEST(CliHistory, RestoringNeedsAHistoryWithASetAndAReadableFile) {
  SimulatedBench bench(plant("sim/plants/dc_brush.json"), "1");
  const std::string empty = writeTempFile("empty.history.json", "");
  std::filesystem::remove(empty);
  const std::string damaged = writeTempFile("damaged.history.json", "{\"kelvane_history\": 1, \"motors\": [");
  struct Case {
    std::vector<std::string> arguments;
    std::string error;
  };
  const std::vector<Case> cases = {
      {{"restore-gains"}, "--history FILE"},
      {{"restore-gains", "--history", empty}, "has no gain set"},
      {{"restore-gains", "--history", empty, "--set", "yesterday"}, "--set takes"},
      {{"restore-gains", "--history", empty, "--set", "0"}, "--set takes"},
      {{"restore-gains", "--history", empty, "--set", "3"}, "no gain set #3"},
      {{"restore-gains", "--history", damaged}, "not a Kelvane history"},
      {{"history"}, "--history FILE"},
  };
  for (const auto& c : cases) {
    const json result = bench.run(c.arguments, 2);
    EXPECT_NE(result["error"].get<std::string>().find(c.error), std::string::npos) << result.dump();
    EXPECT_TRUE(!result.contains("sent") || result["sent"].empty()) << result.dump();
  }
  std::ifstream in(damaged);
  std::ostringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "{\"kelvane_history\": 1, \"motors\": [") << "a damaged history is left alone";
}

TEST(CliHistory, HistoryGainsThatTheControllerDoesNotTakeAreRefusedBeforeAnythingIsSent) {
  SimulatedBench bench(plant("sim/plants/dc_brush.json"), "1");
  const double kp = bench.query("I130");
  // A history file is input like any other: a value in it that is no number for the gain is not sent.
  const std::string edited = writeTempFile("edited.history.json", "");
  std::filesystem::remove(edited);
  bench.run({"apply-gains", "--ix30", "3000", "--history", edited});
  std::ifstream in(edited);
  json document = json::parse(in);
  in.close();
  std::string text = document.dump();
  const std::string wanted = "\"" + std::to_string(std::lround(kp)) + "\"";
  ASSERT_NE(text.find(wanted), std::string::npos) << text;
  text.replace(text.find(wanted), wanted.size(), "\"1\\r#1j+\"");
  std::ofstream(edited) << text;
  const json refused = bench.run({"restore-gains", "--history", edited}, 2);
  EXPECT_NE(refused["error"].get<std::string>().find("cannot be written"), std::string::npos) << refused;
  EXPECT_EQ(bench.query("I130"), 3000);
}

// Moves that tell the truth: a step the fatal following error limit cannot allow is refused naming Ix11
// before anything moves; a move the following error killed has no statistics and ends with status 5.
TEST(CliHistory, MovesSayWhyTheyWereRefusedOrKilled) {
  SimulatedBench bench(plant("sim/plants/dc_brush.json"), "8");
  auto said = [](const json& result, const std::string& text) {
    for (const auto& message : result["messages"])
      if (message["text"].get<std::string>().find(text) != std::string::npos) return true;
    return false;
  };
  bench.run({"send", "I111=8000"});  // 500 counts
  const double start = bench.query("#1p");
  const json tooLarge = bench.run({"step", "--size", "1000", "--time", "400", "--yes"}, 2);
  EXPECT_TRUE(said(tooLarge, "limit I111 = 8000 allows (500 counts)")) << tooLarge;
  EXPECT_FALSE(said(tooLarge, "I130")) << tooLarge;
  EXPECT_NEAR(bench.query("#1p"), start, 5) << "nothing moved";

  bench.run({"send", "I111=160"});  // 10 counts: the parabolic move's following error passes it
  const json killed = bench.run({"parabolic", "--size", "4000", "--time", "400", "--yes"}, 5);
  EXPECT_EQ(killed["results"]["outcome"], "killed") << killed;
  EXPECT_TRUE(said(killed, "fatal following error")) << killed;
  EXPECT_FALSE(killed["results"].contains("figures")) << killed;
}

TEST(CliHistory, AStepComparedWithOneSavedEarlierGivesEachRunsOwnFiguresAndTheDifferences) {
  SimulatedBench bench(plant("sim/plants/dc_brush.json"), "8");
  const std::string saved = writeTempFile("before.csv", "");
  const std::string overlay = writeTempFile("overlay.png", "");
  std::filesystem::remove(overlay);
  const std::vector<std::string> step = {"step", "--size",          "1000", "--time",
                                         "400",  "--one-direction", "yes",  "--yes"};
  auto with = [&](std::vector<std::string> extra) {
    std::vector<std::string> arguments = step;
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return arguments;
  };
  const json before = bench.run(with({"--csv", saved}));
  // The run is saved beside its plot: gains, time, statistics and data.
  const std::string runFile = saved.substr(0, saved.size() - 4) + ".run.json";
  ASSERT_TRUE(std::filesystem::exists(runFile));
  const double kp = bench.query("I130");
  bench.run({"apply-gains", "--ix30", std::to_string(std::lround(kp * 1.6))});
  const json after = bench.run(with({"--compare", saved, "--png", overlay}));

  auto figure = [](const json& run, const std::string& name) -> json {
    for (const auto& f : run["results"]["figures"])
      if (f["name"] == name) return f["value"];
    return nullptr;
  };
  const json& comparison = after["results"]["comparison"];
  ASSERT_EQ(comparison["runs"].size(), 2u) << comparison;
  ASSERT_FALSE(comparison["rows"].empty());
  for (const auto& row : comparison["rows"]) {
    const std::string name = row["name"];
    EXPECT_EQ(row["values"][0], figure(before, name)) << name;
    EXPECT_EQ(row["values"][1], figure(after, name)) << name;
    if (row["values"][0].is_number() && row["values"][1].is_number()) {
      EXPECT_DOUBLE_EQ(row["differences"][0].get<double>(),
                       row["values"][1].get<double>() - row["values"][0].get<double>())
          << name;
    }
  }
  EXPECT_TRUE(figure(before, tuning::figure::kOvershoot).is_number());
  EXPECT_NE(figure(before, tuning::figure::kRiseTime), figure(after, tuning::figure::kRiseTime))
      << "a stiffer loop rises faster";
  EXPECT_GT(std::filesystem::file_size(overlay), 1000u);

  // Refused before anything moves: a parabolic move against a saved step, and a file that is no saved run.
  const json wrongKind =
      bench.run({"parabolic", "--size", "1000", "--time", "400", "--yes", "--compare", saved}, 2);
  EXPECT_NE(wrongKind["error"].get<std::string>().find("not a parabolic"), std::string::npos) << wrongKind;
  const std::string notAPlot = writeTempFile("not-a-plot.csv", "a,b\n1,2\n");
  const json wrongFile = bench.run(with({"--compare", notAPlot}), 2);
  EXPECT_NE(wrongFile["error"].get<std::string>().find("not a saved step or parabolic"), std::string::npos);

  // A CSV saved without its run file compares too: its step is measured again from the positions it holds.
  std::filesystem::remove(runFile);
  const json again = bench.run(with({"--compare", saved}));
  for (const auto& row : again["results"]["comparison"]["rows"]) {
    const json expected = figure(before, row["name"]);
    ASSERT_EQ(row["values"][0].is_number(), expected.is_number()) << row;
    if (expected.is_number()) {
      EXPECT_NEAR(row["values"][0].get<double>(), expected.get<double>(),
                  0.05 * std::abs(expected.get<double>()) + 1)
          << row;
    }
  }
}

}  // namespace
}  // namespace kelvane::cli::process_test
