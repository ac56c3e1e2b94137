// kelvane-cli's session history across runs (--history FILE) driving vexa-sim over TCP: the gains before the
// last applied set put back in a later run, the gains before the first tuning kept, the history listed.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli_process.h"
#include "simulated_bench.h"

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

}  // namespace
}  // namespace kelvane::cli::process_test
