/*
 * Checks the per-motor history store and its JSON file. Records of tests, moves and gain sets are
 * added per motor, stamped by an injected clock, and given sequence numbers that rise across all
 * motors. Gain sets fix the gains a motor had before tuning, and they let a later move be compared
 * with the last completed run before the latest set. The file half saves a store, loads it back,
 * and refuses damaged files without touching what the store already held.
 */
#include "history/history_store.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "history/history_file.h"

namespace kelvane::history {
namespace {

using namespace std::chrono_literals;

// A clock that moves one second per record, so times are distinct and known.
HistoryStore steppingStore() {
  // The shared pointer lets the lambda, which is not mutable, advance the time, and any copy of
  // the lambda advances the same clock. Each call returns one second more than the last.
  auto now = std::make_shared<TimePoint>(TimePoint{} + 1700000000s);
  return HistoryStore([now] { return *now += 1s; });
}

// Only a completed move carries statistics, so a killed one has none. The ix30 argument lets a
// round trip check an unusual gain text such as "-17".
MoveRecord move(MoveKind kind, MoveOutcome outcome = MoveOutcome::Completed, const char* ix30 = "2000") {
  MoveRecord record;
  record.kind = kind;
  record.outcome = outcome;
  record.sizeCts = 1000;
  record.timeMs = 500;
  record.gains = {{30, ix30}, {31, "1500"}, {36, "0.25"}};
  if (outcome == MoveOutcome::Completed) record.statistics = {{"overshoot", 4.3, "%"}};
  record.xAxis = {"time", "ms", {0, 0.44, 0.88}};
  record.traces = {{"position", "cts", {0, 500, 1000}}, {"command", "cts", {1000, 1000, 1000}}};
  return record;
}

// The "before" map is what a gain set records as the gains in place before it was applied.
GainSetRecord gainSet(const char* before30, const char* after30) {
  GainSetRecord record;
  record.origin = "auto-tuning";
  record.before = {{30, before30}};
  record.gains = {{30, after30}};
  record.design = {{"bandwidth", 10, "Hz"}, {"damping", 0.7, ""}};
  return record;
}

TEST(HistoryStore, StampsRecordsInOrderAndTellsWhichMotorChanged) {
  auto store = steppingStore();
  std::vector<int> changed;
  store.changed = [&](int motor) { changed.push_back(motor); };
  // Each add returns a sequence number, and the numbers rise across record kinds and motors alike.
  const auto first =
      store.addTest(2, {{}, "auto-tuning", {{"mode", "torque"}}, {{"K", 3000, "cts/s²"}}, true, "", {}, {}});
  const auto second = store.addMove(2, move(MoveKind::Step));
  const auto third = store.addGainSet(5, gainSet("100", "200"));
  EXPECT_LT(first, second);
  EXPECT_LT(second, third);
  // Times come from the stepping clock, so a later record always has a later stamp.
  EXPECT_LT(store.motor(2).tests[0].time, store.motor(2).moves[0].time);
  // The changed callback fires once per added record, with that record's motor.
  EXPECT_EQ(changed, (std::vector<int>{2, 2, 5}));
  EXPECT_TRUE(store.motor(1).moves.empty());
}

// A default store is built here because these calls must throw before any clock is used.
TEST(HistoryStore, MotorNumbersOutsideOneToEightAreRefused) {
  HistoryStore store;
  for (int motor : {0, 9, -1}) {
    EXPECT_THROW(store.motor(motor), std::out_of_range) << motor;
    EXPECT_THROW(store.addMove(motor, move(MoveKind::Step)), std::out_of_range) << motor;
  }
}

TEST(HistoryStore, OriginalGainsAreThoseBeforeTheFirstTuningOfTheSession) {
  auto store = steppingStore();
  EXPECT_FALSE(store.motor(1).originalGains);
  store.addGainSet(1, gainSet("100", "200"));
  store.addGainSet(1, gainSet("200", "300"));
  // Once a gain set exists, a later note does not replace the originals: they stay the "before" of
  // the first set, "100".
  store.noteOriginalGains(1, {{30, "999"}});
  ASSERT_TRUE(store.motor(1).originalGains);
  EXPECT_EQ(store.motor(1).originalGains->at(30), "100");
  // lastGainSet reads the latest set, whose "before" is the result of the first tuning.
  EXPECT_EQ(store.lastGainSet(1)->before.at(30), "200");  // the CLI's "before the last apply"
  // Noted first (a results window opened before anything was implemented), the note holds.
  store.noteOriginalGains(3, {{30, "50"}});
  // In the other order, the first note wins, and a later gain set does not overwrite it.
  store.addGainSet(3, gainSet("60", "70"));
  EXPECT_EQ(store.motor(3).originalGains->at(30), "50");
}

TEST(HistoryStore, AchievedFiguresJoinTheirGainSet) {
  auto store = steppingStore();
  const auto set = store.addGainSet(1, gainSet("100", "200"));
  EXPECT_TRUE(store.setAchieved(1, set, {{"overshoot", 5.1, "%"}}));
  EXPECT_EQ(figureValue(store.motor(1).gainSets[0].achieved, "overshoot"), 5.1);
  // An unknown sequence number, or one that belongs to another motor, is refused with false.
  EXPECT_FALSE(store.setAchieved(1, set + 100, {}));
  EXPECT_FALSE(store.setAchieved(2, set, {}));
}

TEST(HistoryStore, CompareWithBeforeTuningPicksTheLastCompletedRunBeforeTheLatestSet) {
  struct Case {
    const char* name;
    std::vector<const char*> events;  // s = step, S = killed step, p = parabolic, g = gain set
    MoveKind kind;
    int expected;  // index into events of the run picked, -1 for none
  };
  const std::vector<Case> cases = {
      {"no gain set yet", {"s", "s"}, MoveKind::Step, -1},
      {"no run before the set", {"g", "s"}, MoveKind::Step, -1},
      {"the last of two before", {"s", "s", "g", "s"}, MoveKind::Step, 1},
      {"before the latest of two sets", {"s", "g", "s", "g", "s"}, MoveKind::Step, 2},
      {"a killed run is skipped", {"s", "S", "g"}, MoveKind::Step, 0},
      {"only runs of the kind", {"p", "s", "g"}, MoveKind::Parabolic, 0},
  };
  // Every case starts with a fresh store. Sequences are kept by event index, so `expected` can
  // name the run by its position.
  for (const auto& c : cases) {
    auto store = steppingStore();
    std::vector<int64_t> sequences;
    for (const std::string event : c.events) {
      if (event == "g") sequences.push_back(store.addGainSet(1, gainSet("1", "2")));
      if (event == "s") sequences.push_back(store.addMove(1, move(MoveKind::Step)));
      if (event == "S") sequences.push_back(store.addMove(1, move(MoveKind::Step, MoveOutcome::Killed)));
      if (event == "p") sequences.push_back(store.addMove(1, move(MoveKind::Parabolic)));
    }
    // Finds the latest completed move of the kind made before the latest gain set; it returns
    // nullptr when there is none.
    const auto* picked = store.lastMoveBeforeLatestGainSet(1, c.kind);
    if (c.expected < 0) {
      EXPECT_EQ(picked, nullptr) << c.name;
    } else {
      ASSERT_NE(picked, nullptr) << c.name;
      EXPECT_EQ(picked->sequence, sequences[static_cast<size_t>(c.expected)]) << c.name;
    }
  }
}

class HistoryFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder name includes the process id and the test name, so concurrent runs and tests
    // never share files.
    m_folder = std::filesystem::temp_directory_path() /
               ("kelvane_history_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(m_folder);
  }
  void TearDown() override { std::filesystem::remove_all(m_folder); }
  std::string path(const char* name) const { return (m_folder / name).string(); }
  std::filesystem::path m_folder;
  // Receives the reason text from save and load failures.
  std::string m_error;
};

TEST_F(HistoryFile, AWholeHistoryComesBackAsItWasSavedAndNumbersGoOnAfterIt) {
  auto store = steppingStore();
  store.addTest(
      4, {{}, "auto-tuning", {{"bandwidth", "10"}}, {{"K", 2966.5, "cts/s²"}}, false, "refused", {}, {}});
  store.addTest(4, {{},
                    "open loop test",
                    {},
                    {},
                    true,
                    "",
                    {"Time", "ms", {0, 2, 4}},
                    {{"Output", "% of full output", {10, 10, -10}}, {"Velocity", "cts/ms", {0, 3, 1}}}});
  const auto set = store.addGainSet(4, gainSet("100", "200"));
  store.setAchieved(4, set, {{"overshoot", 4.4, "%"}});
  store.addMove(4, move(MoveKind::Parabolic, MoveOutcome::Killed, "-17"));
  store.addMove(8, move(MoveKind::Step));
  ASSERT_TRUE(saveHistoryFile(path("h.json"), store, m_error)) << m_error;

  HistoryStore loaded;
  ASSERT_TRUE(loadHistoryFile(path("h.json"), loaded, m_error)) << m_error;
  // Comparing the JSON of both stores checks every field at once; the checks below spell out a few
  // of them.
  EXPECT_EQ(nlohmann::json(toJson(loaded)), toJson(store));
  const auto& motor4 = loaded.motor(4);
  EXPECT_EQ(motor4.tests[0].time, store.motor(4).tests[0].time);
  // A test saved without traces comes back with none.
  EXPECT_TRUE(motor4.tests[0].traces.empty());
  EXPECT_EQ(motor4.tests[1].xAxis, (Trace{"Time", "ms", {0, 2, 4}}));
  EXPECT_EQ(motor4.tests[1].traces.at(1), (Trace{"Velocity", "cts/ms", {0, 3, 1}}));
  EXPECT_EQ(motor4.moves[0].outcome, MoveOutcome::Killed);
  EXPECT_EQ(motor4.moves[0].gains.at(36), "0.25");
  EXPECT_EQ(motor4.moves[0].traces[0], (Trace{"position", "cts", {0, 500, 1000}}));
  // The original gains are rebuilt from the loaded gain set's "before".
  EXPECT_EQ(motor4.originalGains->at(30), "100");
  // Loading moves the sequence counter past every saved number, so the highest of them, motor 8's
  // move, is not reused.
  EXPECT_GT(loaded.addMove(4, move(MoveKind::Step)), store.motor(8).moves[0].sequence);
}

TEST_F(HistoryFile, AMissingFileIsAnEmptyHistory) {
  auto store = steppingStore();
  store.addMove(1, move(MoveKind::Step));
  // A missing file counts as success and leaves the store's records as they were.
  ASSERT_TRUE(loadHistoryFile(path("none.json"), store, m_error)) << m_error;
  EXPECT_EQ(store.motor(1).moves.size(), 1u);  // nothing read, nothing replaced
}

// The cases cover JSON cut off midway, JSON without the history key, a motor outside 1 to 8, and
// an unknown move kind.
TEST_F(HistoryFile, ADamagedFileIsRefusedAndTheStoreKeepsWhatItHeld) {
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"not JSON", "{\"kelvane_history\": 1, \"motors\": {"},
      {"another document", "{\"steps\": [1, 2]}"},
      {"motor 9",
       "{\"kelvane_history\": 1, \"motors\": {\"9\": {\"tests\": [], \"gain_sets\": [], \"moves\": []}}}"},
      {"a move of no kind",
       "{\"kelvane_history\": 1, \"motors\": {\"1\": {\"tests\": [], \"gain_sets\": [], \"moves\": "
       "[{\"at_ms\": 1, "
       "\"sequence\": 1, \"kind\": \"jog\", \"outcome\": \"completed\"}]}}}"},
  };
  for (const auto& [name, text] : cases) {
    std::ofstream(path("bad.json")) << text;
    auto store = steppingStore();
    store.addMove(2, move(MoveKind::Step));
    m_error.clear();
    EXPECT_FALSE(loadHistoryFile(path("bad.json"), store, m_error)) << name;
    EXPECT_FALSE(m_error.empty()) << name;
    // A refused load must not clear or partly replace the move that was added before it.
    EXPECT_EQ(store.motor(2).moves.size(), 1u) << name;
  }
}

TEST_F(HistoryFile, ASaveThatCannotBeWrittenSaysSoAndLeavesNoPart) {
  auto store = steppingStore();
  // The reason names the file that could not be written.
  EXPECT_FALSE(saveHistoryFile(path("missing-folder/h.json"), store, m_error));
  EXPECT_NE(m_error.find("h.json"), std::string::npos);
  // The missing folder is not created, and no partial file is left behind.
  EXPECT_FALSE(std::filesystem::exists(path("missing-folder")));
}

}  // namespace
}  // namespace kelvane::history
