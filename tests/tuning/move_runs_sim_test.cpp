// Step and parabolic moves that tell the truth, and every move kept in the session's history: a killed or
// stopped move has no statistics, a step the following error limit cannot allow is refused naming Ix11.

#include <gtest/gtest.h>

#include "commissioning/gathered_data_driver.h"
#include "history/history_store.h"
#include "sim_driver_fixture.h"
#include "tuning/interactive_tuning.h"
#include "tuning/move_runs.h"
#include "tuning/tuning_results.h"

namespace kelvane::testing {
namespace {

// Each test opens a simulated device and drives the tuning window on it; the window shares the
// fixture's link, gather reader and gathered data. It also writes every move into `store` through
// the calculations object. The calculations object is built in SetUp from the link's driver.
class MovesOnSimulator : public SimDriverTest {
 protected:
  tuning::InteractiveTuning window{link, reader, data};
  history::HistoryStore store;
  std::unique_ptr<commissioning::DriverResponseCalculations> calculations;
  std::vector<int32_t> plotted;
  void SetUp() override {
    // Records each plot the window asks for, in order, so a test can see which moves reached the
    // plotting stage; an empty list means none did.
    window.plot = [&](int32_t kind) { plotted.push_back(kind); };
    calculations = std::make_unique<commissioning::DriverResponseCalculations>(link.driver());
    // The window keeps pointers to `store` and `calculations`, so both must stay alive for as long
    // as the window uses them.
    window.setHistory(&store, calculations.get());
  }
  // Reads the history of whichever motor the link currently addresses, so it follows the motor
  // chosen in `open`.
  const std::vector<history::MoveRecord>& moves() { return store.motor(link.CurrentMotor()).moves; }
};

TEST_F(MovesOnSimulator, EveryMoveIsKeptWithTheGainsInForceItsStatisticsAndItsData) {
  open(kFactoryDevice, 1);
  // This Ix36 value is read back below from the step's kept gains, which shows that the record
  // holds the filter in force during the move.
  link.SendCommand("I136=0.125");
  window.activate();
  window.doStep();
  window.parabolic().oneDirection = true;
  window.doParabolic();
  dialogs.expectAllAnswered();
  // One plot per move, the step's first, in the order the moves ran.
  ASSERT_EQ(plotted, (std::vector<int32_t>{1, 4096}));
  ASSERT_EQ(moves().size(), 2u);

  const auto& step = moves()[0];
  EXPECT_EQ(step.kind, history::MoveKind::Step);
  EXPECT_EQ(step.outcome, history::MoveOutcome::Completed);
  // No step size was set in this test, so 1000 counts is the size the window already held.
  EXPECT_EQ(step.sizeCts, 1000);
  EXPECT_EQ(step.gains.at(30), "2000");
  EXPECT_EQ(std::stod(step.gains.at(36)), 0.125) << "the filter in force";
  for (const char* name : {tuning::figure::kRiseTime, tuning::figure::kSettlingTime,
                           tuning::figure::kOvershoot, tuning::figure::kFinalError}) {
    EXPECT_TRUE(history::figureValue(step.statistics, name)) << name;
  }
  // Trace 1 is the actual position in counts; it has one value per x-axis sample.
  ASSERT_EQ(step.traces.size(), 2u);
  EXPECT_EQ(step.traces[1].unit, "cts");
  EXPECT_EQ(step.traces[1].values.size(), step.xAxis.values.size());
  EXPECT_GT(step.xAxis.values.back(), 500) << "[ms] an out-and-back step of 500 ms each way";

  const auto& parabolic = moves()[1];
  EXPECT_EQ(parabolic.kind, history::MoveKind::Parabolic);
  EXPECT_GT(*history::figureValue(parabolic.statistics, tuning::figure::kPeakFollowingError), 0);
  // With `oneDirection` set, the actual position ends about 4000 counts from where it began,
  // within 1 %.
  EXPECT_NEAR(parabolic.traces[1].values.back() - parabolic.traces[1].values.front(), 4000, 40);
}

TEST_F(MovesOnSimulator, AStepBeyondTheFollowingErrorLimitIsRefusedNamingIx11) {
  open(kFactoryDevice, 2);
  link.SendCommand("I211=8000");  // 500 counts
  const double start = query("#2p");
  dialogs.answerMessage(link::answer::kOk, "Bad Value",
                        "fatal following error limit I211 = 8000 allows (500 counts)");
  // A 1000-count step is twice the 500-count limit, so it must be refused before anything moves;
  // nothing is plotted or kept.
  window.step().size = "1000";
  window.doStep();
  dialogs.expectAllAnswered();
  EXPECT_TRUE(plotted.empty());
  EXPECT_TRUE(moves().empty());
  EXPECT_NEAR(query("#2p"), start, 5) << "nothing moved";
  // The refusal names motor 2's own limit, and no dialog text may mention I230.
  for (const auto& question : dialogs.questions()) EXPECT_EQ(question.text.find("I230"), std::string::npos);
}

TEST_F(MovesOnSimulator, AMoveKilledByTheFollowingErrorShowsWhyAndHasNoStatistics) {
  open(kFactoryDevice, 1);
  // The move is killed midway, so the record is kept as Killed with an empty statistics list, and
  // no plot is made.
  link.SendCommand("I111=160");  // 10 counts: the parabolic move's following error passes it
  dialogs.answerMessage(link::answer::kOk, "Failure", "fatal following error (as determined by I111)");
  window.doParabolic();
  dialogs.expectAllAnswered();
  EXPECT_TRUE(plotted.empty());
  ASSERT_EQ(moves().size(), 1u);
  EXPECT_EQ(moves()[0].outcome, history::MoveOutcome::Killed);
  EXPECT_TRUE(moves()[0].statistics.empty());
}

TEST_F(MovesOnSimulator, KillAllDuringAStepEndsItAsStoppedWithoutStatistics) {
  // The real-time device runs the step on the wall clock, so the event hook gets to fire while the
  // move is still running.
  open(kRealTimeDevice, 1);
  bool sent = false;
  waiter.onEvents = [&] {
    // `sent` makes the kill happen only once; the hook is cleared after `doStep` so that later
    // waits do not kill anything.
    if (sent || !window.moving()) return;  // while the move runs
    link.KillAll();  // Ctrl+K, as the windows and the CLI take it: every motor killed, the move told
    window.stop();
    sent = true;
  };
  dialogs.answerMessage(link::answer::kOk, "Notice", "The step move was stopped");
  window.doStep();
  waiter.onEvents = nullptr;
  dialogs.expectAllAnswered();
  EXPECT_TRUE(plotted.empty());
  ASSERT_EQ(moves().size(), 1u);
  EXPECT_EQ(moves()[0].outcome, history::MoveOutcome::Stopped);
  EXPECT_TRUE(moves()[0].statistics.empty());
}

// "Implement Original Gains" after the results window was closed: the gains before the motor's first tuning
// in the session come back from the history, and the set is kept there like any other.
TEST_F(MovesOnSimulator, TheGainsBeforeTheFirstTuningStayAvailableAfterTheResultsWindowClosed) {
  open(kFactoryDevice, 1);
  {
    // The first three recommended values become Ix30, Ix31 and, going by the restore below, the
    // gain whose original value is 1280.
    tuning::TuningResults results(link, {"3000", "9000", "1280", "0", "0", "0", "0", "0", "0", "0"});
    results.setHistory(&store);
    results.load();
    results.implementRecommended();
  }
  ASSERT_EQ(query("I130"), 3000);
  ASSERT_EQ(query("I131"), 9000);
  const auto& kept = store.motor(1);
  ASSERT_TRUE(kept.originalGains);
  ASSERT_EQ(kept.gainSets.size(), 1u);
  EXPECT_EQ(kept.gainSets[0].origin, tuning::gain_origin::kAutoTuning);

  // The button stays off until the original gains are handed over and the window is activated;
  // `exit` turns it off again.
  EXPECT_FALSE(window.originalButtonEnabled());
  window.enableOriginalGains(tuning::columnOf(*kept.originalGains));
  window.activate();
  ASSERT_TRUE(window.originalButtonEnabled());
  window.implementOriginalGains();
  EXPECT_EQ(query("I130"), 2000);
  EXPECT_EQ(query("I131"), 1280);
  ASSERT_EQ(kept.gainSets.size(), 2u);
  EXPECT_EQ(kept.gainSets[1].origin, tuning::gain_origin::kOriginalGains);
  // The restoring set records the auto-tuned 3000 as its `before` and the original 2000 as its
  // gains.
  EXPECT_EQ(kept.gainSets[1].before.at(30), "3000");
  EXPECT_EQ(kept.gainSets[1].gains.at(30), "2000");
  window.exit();
  EXPECT_FALSE(window.originalButtonEnabled());
  dialogs.expectAllAnswered();
}

}  // namespace
}  // namespace kelvane::testing
