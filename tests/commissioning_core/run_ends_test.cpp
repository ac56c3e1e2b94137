// How a commissioning test ends when something other than its own end stops it, as the windows drive the
// cores: Ctrl+K or a kill button during the wait, the progress window's Cancel, a fault or a restart while
// the phasing current holds the rotor, a controller that stops answering or answers what is not a value.
// Whatever the end: nothing enables or moves a motor after the kill, everything the test changed comes back,
// and no success is said.

#include <algorithm>
#include <regex>

#include "commissioning/offset_calibration.h"
#include "commissioning/phasing.h"
#include "commissioning/six_step.h"
#include "core_fixture.h"
#include "run_end_checks.h"

namespace kelvane::testing {
namespace {

using commissioning::PhasingFailure;

// Scans every recorded question for the title "Success"; the end checks use it to show that no
// success was announced.
bool saidSuccess(const ScriptedDialogs& dialogs) {
  for (const auto& q : dialogs.questions())
    if (q.title == "Success") return true;
  return false;
}

// ---- phasing
// -----------------------------------------------------------------------------------------------

struct PhasingEnds : CoreFixture {
  PhasingEnds() {
    // I100 and I101 start at 0 so each case can show that the phasing put them back after changing
    // them.
    driver.iVariables[100] = 0;
    driver.iVariables[101] = 0;
    driver.iVariables[129] = -250;  // a calibrated output offset
    driver.iVariables[179] = 0;
  }
  // Runs the phasing with `during` happening once the hold has lasted a second.
  bool phaseWith(const std::function<void()>& during) {
    const int64_t start = waiter.nowMs();
    bool done = false;
    // onEvents runs on each event pass during the phasing's waits, and done makes `during` fire
    // only on the first pass at or after 1000 ms on the waiter's clock.
    waiter.onEvents = [&] {
      if (!done && waiter.nowMs() - start >= 1000) {
        done = true;
        during();
      }
    };
    return phasing.phase(1, {"10", "5"}, 85);
  }
  commissioning::MotorPhasing phasing{link};
};

TEST_F(PhasingEnds, AnythingThatEndsTheHoldEarlyIsNoPhasingAndPutsEverythingBack) {
  struct Case {
    const char* name;
    std::function<void(PhasingEnds&)> during;
    PhasingFailure failure;
    bool failureSaid;
  };
  // failureSaid picks the expected dialog: a kill gives a plain Notice that phasing stopped, while
  // a fault, a limit or a dropped enable is reported as a Failure.
  const std::vector<Case> cases = {
      {"Ctrl+K", [](PhasingEnds& f) { f.link.KillAll(); }, PhasingFailure::Stopped, false},
      {"kill button", [](PhasingEnds& f) { f.link.KillMotor(1); }, PhasingFailure::Stopped, false},
      {"amplifier fault", [](PhasingEnds& f) { f.driver.status[0].ampFault = true; },
       PhasingFailure::AmplifierFault, true},
      {"limit switch", [](PhasingEnds& f) { f.driver.status[0].negativeLimit = true; }, PhasingFailure::Limit,
       true},
      {"controller restarted", [](PhasingEnds& f) { f.driver.status[0].ampEnabled = false; },
       PhasingFailure::NotHeld, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share the fixture, so the records, the status and the activation variables are
    // reset before each one; I129 and I179 are not reset, so every case must itself leave their
    // starting values.
    driver.clearRecords();
    driver.status[0] = {};
    driver.iVariables[100] = 0;
    driver.iVariables[101] = 0;
    if (c.failureSaid) {
      dialogs.answerMessage(1, "Failure", "NOT phased");
    } else {
      dialogs.answerMessage(1, "Notice", "Phasing was stopped: the motor was killed");
    }
    EXPECT_FALSE(phaseWith([&] { c.during(*this); }));
    dialogs.expectAllAnswered();
    EXPECT_EQ(phasing.failure(), c.failure);
    EXPECT_FALSE(sent("M171=0")) << "the held position must not become electrical zero";
    // Whatever ended the hold, motor 1 must have been killed.
    EXPECT_TRUE(sent("#1k"));
    EXPECT_EQ(driver.iVariables[100], 0);
    EXPECT_EQ(driver.iVariables[101], 0);
    EXPECT_EQ(driver.iVariables[129], -250);
    EXPECT_EQ(driver.iVariables[179], 0);
    expectNothingMovesAfter(driver);
    EXPECT_FALSE(saidSuccess(dialogs));
  }
}

// A completed phasing from the same starting state keeps the calibrated -250 and leaves both I100
// and I101 at 1, unlike every early end above.
TEST_F(PhasingEnds, APhasedMotorKeepsItsOutputOffsetAndStaysActivated) {
  dialogs.answerMessage(1, "Success", "Your motor is now Phased.");
  EXPECT_TRUE(phasing.phase(1, {"10", "2"}, 85));
  EXPECT_EQ(driver.iVariables[129], -250);
  EXPECT_EQ(driver.iVariables[100], 1);
  EXPECT_EQ(driver.iVariables[101], 1);
}

TEST_F(PhasingEnds, AControllerLostMidHoldIsNoPhasing) {
  dialogs.answerMessage(1, "Failure", "NOT phased");
  // A driver that falls silent after one second of hold makes the failure LinkLost rather than any
  // status-based failure.
  EXPECT_FALSE(phaseWith([&] { driver.silent = true; }));
  EXPECT_EQ(phasing.failure(), PhasingFailure::LinkLost);
  EXPECT_FALSE(saidSuccess(dialogs));
}

TEST_F(PhasingEnds, AnUnreadableOffsetIsALostLinkAndNothingIsHeld) {
  // An I129 reply that is not a number ends the phasing as LinkLost before I129 is zeroed or I179
  // is set for the hold.
  driver.replies["I129"] = "abc\r";
  EXPECT_FALSE(phasing.phase(1, {"10", "2"}, 85));
  EXPECT_EQ(phasing.failure(), PhasingFailure::LinkLost);
  EXPECT_FALSE(sent("I129=0"));
  EXPECT_FALSE(sent("I179=3276.8"));
  EXPECT_EQ(driver.commands.back(), "I100=0") << "what was changed before comes back";
}

// ---- six-step
// ------------------------------------------------------------------------------------------------

struct SixStepEnds : CoreFixture {
  SixStepEnds() {
    // Every motor starts activated, so kept() can show each one switched back on after the test
    // switched them off.
    for (int m = 1; m <= 8; ++m) driver.iVariables[100 * m] = 1;
    driver.iVariables[101] = 1;  // commutated by the controller: the test does not ask first
    driver.iVariables[129] = -250;
    driver.iVariables[170] = 1;
    driver.iVariables[171] = 4000;
    driver.iVariables[5] = 0;
    // P998 answers 3 throughout, so the progress never completes by itself and only the event
    // under test, or the stall limit, ends the wait.
    driver.replies["P998"] = "3";
    // Suppresses the killed-motors notice so the scripted dialogs hold only the messages each test
    // is about.
    dialogs.setDontShowAgain(true);
    // Option 4 is the 10 % magnitude, as the entries test in the six-step tests shows.
    entries.magnitudeOption = 4;
  }
  // Snapshot of every motor's Ix00 plus I129, I170, I171 and I5, compared before and after a run.
  std::map<int, int32_t> kept() const {
    std::map<int, int32_t> out;
    for (int m = 1; m <= 8; ++m) out[100 * m] = driver.iVariables.at(100 * m);
    for (int n : {129, 170, 171, 5}) out[n] = driver.iVariables.at(n);
    return out;
  }
  commissioning::CommutationWork work;
  commissioning::SixStepTest test{link, session, window, work};
  commissioning::SixStepEntries entries;
  int16_t page = 6;
};

TEST_F(SixStepEnds, CtrlKOrCancelDuringTheTestPutsEveryMotorAndSettingBack) {
  for (const char* how : {"Ctrl+K", "Cancel", "KILL ALL"}) {
    SCOPED_TRACE(how);
    driver.clearRecords();
    // routineResult starts as success and turns to -5, a cancelled test, only once the stop
    // request P996=999 is seen, standing in for what the program reports.
    driver.routineResult = 1;
    // The driver's routine reports a cancelled test once the program was told to stop.
    driver.onCommand = [this](const std::string& line) {
      if (line == "P996=999") driver.routineResult = -5;
    };
    const auto before = kept();
    // Tick 3 lets the progress window show a few ticks of a running test before the end is forced.
    window.beforeTick = [&](int tick, commissioning::TaskForm& form) {
      if (tick != 3) return;
      if (std::string(how) == "Ctrl+K") link.KillAll();
      if (std::string(how) == "Cancel") form.cancel();
      if (std::string(how) == "KILL ALL") form.killAll();
    };
    // Only KILL ALL has a message scripted; Ctrl+K and Cancel have none.
    if (std::string(how) == "KILL ALL") dialogs.answerMessage(1, "Success", "Motor killed.");
    EXPECT_EQ(test.run(1, entries, page), -1);
    dialogs.expectAllAnswered();
    EXPECT_EQ(kept(), before);
    EXPECT_TRUE(sent("open plc 31 clr cls"));
    expectNothingMovesAfter(driver);
    // For the two kills the results must never be read; Cancel is left unchecked on this point.
    if (std::string(how) != "Cancel") {
      EXPECT_TRUE(driver.callsTo("ReadResultsFromSixStepTest").empty());
    }
  }
}

TEST_F(SixStepEnds, AKillBeforeTheDownloadStartsNoProgram) {
  // Ctrl+K arrives while the test is being prepared: the next event pass lets it through.
  waiter.onEvents = [&] {
    // The kill lands after I179 was sent but before the program download, between preparing the
    // test and starting it.
    if (driver.callsTo("DownloadCurrentSixStepTestProgram").empty() && sent("I179")) link.KillAll();
  };
  EXPECT_EQ(test.run(1, entries, page), -1);
  EXPECT_TRUE(driver.callsTo("DownloadCurrentSixStepTestProgram").empty());
  EXPECT_EQ(window.shown, 0);
  // I300 holds 1 again, so motor 3 is active after the aborted preparation.
  EXPECT_EQ(driver.iVariables[300], 1);
}

TEST_F(SixStepEnds, AnUnreadableActivationIsALostLinkNotAZeroToWriteBack) {
  // A reply of nan must end the run as a lost link; no "I300 =" write may appear, so no value
  // parsed from it is restored.
  driver.replies["I300"] = "nan\r";
  EXPECT_EQ(test.run(1, entries, page), -1);
  EXPECT_TRUE(test.linkLost());
  for (const auto& line : driver.commands) EXPECT_EQ(line.find("I300 ="), std::string::npos) << line;
  EXPECT_EQ(driver.iVariables[100], 1) << "the motors switched off before are switched back on";
  EXPECT_TRUE(driver.callsTo("DownloadCurrentSixStepTestProgram").empty());
}

TEST_F(SixStepEnds, AControllerThatStopsAnsweringEndsTheWaitAtOnceAndSaysSo) {
  window.beforeTick = [&](int tick, commissioning::TaskForm&) {
    // The controller falls silent at tick 3, so the window records exactly three percents before
    // it closes.
    if (tick == 3) driver.silent = true;
  };
  dialogs.answerMessage(1, "Error", "did not finish");
  EXPECT_EQ(test.run(1, entries, page), -1);
  dialogs.expectAllAnswered();
  EXPECT_TRUE(test.linkLost());
  EXPECT_EQ(window.percents.size(), 3u) << "the window closed on the first unanswered look";
  EXPECT_TRUE(driver.callsTo("ReadResultsFromSixStepTest").empty());
}

// A program whose progress stands still (it stalled, or the controller restarted under it and reads 0) is
// given up well after the longest step, never waited for forever.
TEST_F(SixStepEnds, AProgressThatStandsStillIsGivenUp) {
  dialogs.answerMessage(1, "Error", "did not finish");
  EXPECT_EQ(test.run(1, entries, page), -1);
  dialogs.expectAllAnswered();
  // With P998 unchanging, the window gives up within kStallTicks to kStallTicks + 2 ticks and asks
  // the program to stop with P996=999.
  EXPECT_GE(window.percents.size(), size_t(commissioning::TaskForm::kStallTicks));
  EXPECT_LE(window.percents.size(), size_t(commissioning::TaskForm::kStallTicks) + 2);
  EXPECT_TRUE(driver.callsTo("ReadResultsFromSixStepTest").empty());
  EXPECT_TRUE(sent("P996=999"));
  EXPECT_EQ(driver.iVariables[300], 1);
}

TEST_F(SixStepEnds, AFaultOrLimitRefusesTheTestAndPutsEveryMotorBack) {
  for (const char* what : {"amplifier fault", "limit"}) {
    SCOPED_TRACE(what);
    driver.clearRecords();
    driver.status[0] = {};
    if (std::string(what) == "limit")
      driver.status[0].positiveLimit = true;
    else
      driver.status[0].ampFault = true;
    dialogs.answerMessage(1, "Warning");
    EXPECT_EQ(test.run(1, entries, page), -1);
    dialogs.expectAllAnswered();
    // The refusal comes before the download, and every Ix00 that was switched off is set back to
    // 1.
    EXPECT_TRUE(test.refusedBySafety());
    EXPECT_TRUE(driver.callsTo("DownloadCurrentSixStepTestProgram").empty());
    for (int m = 1; m <= 8; ++m) EXPECT_EQ(driver.iVariables[100 * m], 1) << m;
  }
}

// ---- offset calibration
// ------------------------------------------------------------------------------------

struct CalibrationEnds : CoreFixture {
  CalibrationEnds() {
    // I104 and I5 are values the calibration must restore; M90 is the offset register the program
    // walks.
    driver.iVariables[104] = 1234;
    driver.iVariables[5] = 0;
    driver.mVariables[90] = 0;
    driver.mVariables[95] = 0;
    driver.replies["P998"] = "0";
    // The program walks the offset register up.
    driver.onCommand = [this](const std::string& line) {
      // Each P998 poll raises M90 by 99, so the register has moved away from 0 by the time Cancel
      // or KILL ALL comes at tick 3.
      if (line == "P998") driver.mVariables[90] += 99;
    };
  }
  commissioning::OffsetCalibration calibration{link, session, window};
};

TEST_F(CalibrationEnds, CancelOrKillAllPutsTheOffsetRegisterAndFeedbackBack) {
  for (const char* how : {"Cancel", "KILL ALL"}) {
    SCOPED_TRACE(how);
    driver.clearRecords();
    window.beforeTick = [&](int tick, commissioning::TaskForm& form) {
      if (tick != 3) return;
      if (std::string(how) == "Cancel") form.cancel();
      if (std::string(how) == "KILL ALL") form.killAll();
    };
    // Cancel ends with a Notice and KILL ALL with a Success message.
    dialogs.answerMessage(1, std::string(how) == "Cancel" ? "Notice" : "Success");
    // calibrate still returns true after either button; what is checked is that everything was
    // restored.
    EXPECT_TRUE(calibration.calibrate(1, "0.01", "1"));
    dialogs.expectAllAnswered();
    EXPECT_EQ(driver.iVariables[104], 1234);
    EXPECT_EQ(driver.mVariables[90], 0);
    EXPECT_EQ(driver.iVariables[5], 0);
    EXPECT_TRUE(sent("open plc 31 clr cls"));
    expectNothingMovesAfter(driver);
  }
}

TEST_F(CalibrationEnds, AControllerThatStopsAnsweringEndsTheWatchAtOnce) {
  window.beforeTick = [&](int tick, commissioning::TaskForm&) {
    if (tick == 3) driver.silent = true;
  };
  // The lost link shows through linkLost() while calibrate returns true; three percents were shown
  // before the silence.
  EXPECT_TRUE(calibration.calibrate(1, "0.01", "1"));
  EXPECT_TRUE(calibration.linkLost());
  EXPECT_EQ(window.percents.size(), 3u);
  EXPECT_FALSE(saidSuccess(dialogs));
}

}  // namespace
}  // namespace kelvane::testing
