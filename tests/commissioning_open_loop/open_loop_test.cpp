/*
 * Unit tests of the open loop test's run against a fake driver: entry checks, the order of
 * commands in a run, motor activation, the velocity feedback swap on the position direction page,
 * faults found before motion, each way out of the wait, a refused kill, status flags after the
 * test and missing data. A RecordingPlotter takes the upload and plot calls, so each test can see
 * whether an upload ran and what kind and motor reached the plot. The fixture starts all eight
 * motors activated and replies a non-zero P996, which the default runs take as the program's end;
 * the wait tests set it to 0.
 */
#include "commissioning/open_loop_test.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "commissioning/open_loop_texts.h"
#include "fake_driver.h"
#include "link/command_text.h"
#include "link/controller_link.h"
#include "manual_waiter.h"
#include "scripted_dialogs.h"

namespace kelvane::testing {
namespace {

using namespace commissioning;

// Records what the test hands to the plot.
class RecordingPlotter : public GatherPlotter {
 public:
  // Hands the test its own record, so the scale factors, step size and repetitions the run writes
  // can be checked afterwards.
  GatheredData& data() override { return record; }
  // Counts uploads; setting uploadSucceeds to false leads the run to NoData.
  bool upload() override {
    ++uploads;
    return uploadSucceeds;
  }
  // Keeps the last kind and motor; a plottedKind still at 0 shows that nothing was plotted.
  bool plot(int32_t kind, const MotorUnderTest& motor) override {
    plottedKind = kind;
    plottedMotor = motor;
    return true;
  }
  GatheredData record;
  bool uploadSucceeds = true;
  int uploads = 0;
  int32_t plottedKind = 0;
  MotorUnderTest plottedMotor;
};

class OpenLoopTestTest : public ::testing::Test {
 protected:
  OpenLoopTestTest() : link(driver, dialogs, waiter) {
    link.SetDeviceNumber(0);
    // Every motor m gets Im00=1 and Im09=96; a velocity gain of 96 gives the default velocity
    // scale 1/(32 x 96) = 1/3072.
    for (int m = 1; m <= 8; ++m) driver.iVariables[m * 100] = 1, driver.iVariables[m * 100 + 9] = 96;
    // Motor 1's I101 is 0 so its restore can be checked as the exact text "I101 =  0".
    driver.iVariables[101] = 0;
    // I204 is the value read before the swap on the position direction page and written back after
    // the kill.
    driver.iVariables[204] = 1234;
    driver.replies["P996"] = "123";
  }

  // Defaults: 2 repetitions, 100 ms, 10 %, page 0 (not the position direction page) and motor 1.
  OpenLoopTest::Outcome run(OpenLoopEntries entries = {"2", "100", "10"}, int16_t page = 0, int motor = 1) {
    OpenLoopMotor m;
    m.motor = motor;
    m.page = page;
    return test.run(m, entries);
  }
  // Matches the exact command text, spaces included.
  bool sent(const std::string& command) const {
    return std::find(driver.commands.begin(), driver.commands.end(), command) != driver.commands.end();
  }
  // Index of the first such command; a command that was never sent maps to commands.size(), past
  // every sent one.
  size_t indexOf(const std::string& command) const {
    return size_t(std::find(driver.commands.begin(), driver.commands.end(), command) -
                  driver.commands.begin());
  }

  FakeDriver driver;
  ScriptedDialogs dialogs;
  ManualWaiter waiter;
  link::ControllerLink link;
  RecordingPlotter plotter;
  // Declared last so the link and plotter it refers to are built before it.
  OpenLoopTest test{link, plotter};
};

TEST_F(OpenLoopTestTest, EntriesAreCheckedInOrderBeforeAnythingIsSent) {
  struct Case {
    const char* name;
    OpenLoopEntries entries;                           // repetitions, time, magnitude
    std::vector<std::pair<int, const char*>> answers;  // code, text part
    bool accepted;
  };
  // Above 10 repetitions, 10 % or 1000 ms a Warning asks, and answer code 7 ends the check as in
  // "No ends it". Outside 1 to 100 repetitions, 1 % to 100 % or 1 to 30000 ms a Bad Value refuses.
  // A value that asks and is then out of range shows both, warning first, while 101 % is refused
  // without the warning.
  const Case cases[] = {
      {"cautious limits ask nothing", {"10", "1000", "10"}, {}, true},
      {"11 repetitions ask", {"11", "1000", "10"}, {{6, "repetitions is greater than 10"}}, true},
      {"11 % asks", {"10", "1000", "11"}, {{6, "magnitude is greater than 10%"}}, true},
      {"1001 ms asks", {"10", "1001", "10"}, {{6, "open loop time is greater than 1000"}}, true},
      {"No ends it", {"11", "100", "10"}, {{7, "repetitions"}}, false},
      {"0 repetitions", {"0", "100", "10"}, {{1, "Number of repetitions must be between 1 and 100"}}, false},
      {"101 repetitions ask, then are refused",
       {"101", "100", "10"},
       {{6, "greater than 10"}, {1, "between 1 and 100"}},
       false},
      {"0 %", {"1", "100", "0"}, {{1, "between 1% and 100%"}}, false},
      {"101 % is refused before it is asked", {"1", "100", "101"}, {{1, "between 1% and 100%"}}, false},
      {"0 ms", {"1", "0", "5"}, {{1, "between 1 and 30000 msec"}}, false},
      {"not a number", {"1", "abc", "5"}, {{1, "between 1 and 30000 msec"}}, false},
      {"30001 ms", {"1", "30001", "5"}, {{6, "greater than 1000"}, {1, "between 1 and 30000"}}, false},
  };
  for (const Case& c : cases) {
    // Each case gets its own dialogs, driver, link and plotter so the answers and commands of one
    // case cannot mix with the next.
    ScriptedDialogs local;
    for (const auto& [code, part] : c.answers) local.answerMessage(code, std::nullopt, part);
    FakeDriver d;
    link::ControllerLink l(d, local, waiter);
    l.SetDeviceNumber(0);
    RecordingPlotter p;
    OpenLoopTest t(l, p);
    EXPECT_EQ(t.checkEntries(c.entries).has_value(), c.accepted) << c.name;
    // Accepted or refused, checking the entries never sends anything.
    EXPECT_TRUE(d.commands.empty()) << c.name;
    for (const Question& q : local.questions()) {
      EXPECT_TRUE(q.title == "Warning" || q.title == "Bad Value") << c.name << ": " << q.title;
    }
  }
}

TEST_F(OpenLoopTestTest, ARunSendsTheTestAndRestoresEveryMotor) {
  driver.iVariables[300] = 0;  // motor 3 is not activated: it must stay so
  ASSERT_EQ(run(), OpenLoopTest::Outcome::Plotted);
  EXPECT_TRUE(sent("#1hmz"));
  EXPECT_TRUE(sent("I19=10"));
  // The entries 2 repetitions, 100 ms and 10 % reach the download as 10 100 2, after device 0 and
  // motor 1.
  EXPECT_EQ(driver.callsTo("DownloadOpenLoopTestProgramForVEXA1"),
            std::vector<std::string>{"DownloadOpenLoopTestProgramForVEXA1 0 1 10 100 2 0 0"});
  // The gather period is set before P996 is polled, and the kill comes after the poll.
  EXPECT_LT(indexOf("I19=10"), indexOf("P996"));
  EXPECT_LT(indexOf("P996"), indexOf("#1k"));
  // Each motor's Ix00 and Ix01 are written back as they were read, in this spacing; motor 3 stays
  // unactivated and motor 8's I801 is restored too.
  EXPECT_TRUE(sent("I100 =  1"));
  EXPECT_TRUE(sent("I101 =  0"));
  EXPECT_TRUE(sent("I300 =  0"));
  EXPECT_TRUE(sent("I801 =  0"));
  EXPECT_TRUE(sent("open prog 999 clr cls"));
  EXPECT_FALSE(sent("I104=I103"));  // not on the position direction page
  EXPECT_EQ(plotter.uploads, 1);
  EXPECT_EQ(plotter.plottedKind, 48);
  // Sources 1 and 2 scale by 1/3072 and source 3 by 1/256; source 2's factor follows Ix09, as the
  // next test shows.
  EXPECT_FLOAT_EQ(plotter.record.source(1).scaleFactor, 1.0f / 3072);
  EXPECT_FLOAT_EQ(plotter.record.source(2).scaleFactor, 1.0f / 3072);
  EXPECT_FLOAT_EQ(plotter.record.source(3).scaleFactor, 1.0f / 256);
  EXPECT_EQ(plotter.record.stepSize, 10);
  EXPECT_EQ(plotter.record.repetitions, 2);
  // The cursor is back to default once the run ends.
  EXPECT_EQ(dialogs.cursor(), link::MouseCursor::Default);
}

TEST_F(OpenLoopTestTest, TheVelocityScaleFollowsTheMotorsVelocityGain) {
  driver.iVariables[109] = 192;  // the register counts 1/(32 x Ix09) counts per servo cycle
  ASSERT_EQ(run(), OpenLoopTest::Outcome::Plotted);
  EXPECT_FLOAT_EQ(plotter.record.source(2).scaleFactor, 1.0f / 6144);
}

TEST_F(OpenLoopTestTest, AMotorThatIsNotActivatedIsActivatedOnlyWhenTheUserAgrees) {
  // A kNo answer refuses the run with neither activation nor motion; kYes writes i100=1, in lower
  // case, and the run goes on to the motion commands.
  for (int answer : {link::answer::kNo, link::answer::kYes}) {
    driver.iVariables[100] = 0;
    driver.commands.clear();
    dialogs.answerMessage(answer, "Problem", "Motor #1's I100 is set to 0.\rSet it to 1 and proceed?");
    const auto outcome = run();
    EXPECT_EQ(outcome == OpenLoopTest::Outcome::Refused, answer == link::answer::kNo);
    EXPECT_EQ(sent("i100=1"), answer == link::answer::kYes);
    EXPECT_EQ(sent("#1hmz"), answer == link::answer::kYes);
  }
}

TEST_F(OpenLoopTestTest, OnThePositionDirectionPageTheVelocityFeedbackIsSwappedAndRestoredAfterTheKill) {
  // The value the swap reads first, so the restore can write that same value back.
  driver.replies["I204"] = "1234";
  ASSERT_EQ(run({"1", "100", "5"}, kPositionDirectionPage, 2), OpenLoopTest::Outcome::Plotted);
  // The feedback is read, then copied from I203 before the motor is enabled, and the read value is
  // written back only after the kill.
  EXPECT_LT(indexOf("I204"), indexOf("I204=I203"));
  EXPECT_LT(indexOf("I204=I203"), indexOf("#2hmz"));
  EXPECT_LT(indexOf("#2k"), indexOf("I204=1234"));
}

// The checks come before anything changes: the velocity feedback is not swapped, the position not zeroed,
// and the run still kills the motor and puts back what it read.
TEST_F(OpenLoopTestTest, AFaultOrLimitStopsBeforeAnythingChanges) {
  // Once with an amplifier fault and once with a positive limit, each flag set alone on a cleared
  // status.
  for (bool FakeDriver::MotorStatus::*flag :
       {&FakeDriver::MotorStatus::ampFault, &FakeDriver::MotorStatus::positiveLimit}) {
    driver.status[0] = {};
    driver.status[0].*flag = true;
    driver.replies["I104"] = "$6F";
    driver.commands.clear();
    // A single Warning answered 1; expectAllAnswered then checks that it was shown.
    dialogs.answerMessage(1, "Warning");
    EXPECT_EQ(run({"1", "100", "5"}, kPositionDirectionPage), OpenLoopTest::Outcome::NoMotion);
    dialogs.expectAllAnswered();
    EXPECT_TRUE(driver.callsTo("DownloadOpenLoopTestProgramForVEXA1").empty());
    // The status read must be sent, and before the kill, even though the run stops without motion.
    EXPECT_TRUE(sent("RX$5D"));
    EXPECT_FALSE(sent("I104=I103"));
    EXPECT_FALSE(sent("#1hmz"));
    EXPECT_FALSE(sent("#1o0"));
    EXPECT_LT(indexOf("RX$5D"), indexOf("#1k"));
  }
}

TEST_F(OpenLoopTestTest, TheWaitEndsOnStopOrTimeOutWithTheMotorKilledAndEverythingRestored) {
  struct Case {
    const char* name;
    bool stopAfterPolls;
    OpenLoopTest::Outcome outcome;
    const char* message;
  };
  for (const Case& c : {Case{"Cancel", true, OpenLoopTest::Outcome::Cancelled, "was stopped"},
                        Case{"time-out", false, OpenLoopTest::Outcome::TimedOut, "did not report its end"}}) {
    driver.replies["P996"] = "0";   // a program that never finishes
    driver.replies["P998"] = "10";  // but hands the output back when told to stop
    driver.commands.clear();
    int polls = 0;
    // Each poll of the wait calls processEvents; in the Cancel case the fifth one requests the
    // stop.
    waiter.onEvents = [&] {
      if (c.stopAfterPolls && ++polls == 5) test.requestStop();
    };
    dialogs.answerMessage(1, std::nullopt, c.message);
    const int64_t start = waiter.nowMs();
    EXPECT_EQ(run({"2", "500", "5"}), c.outcome) << c.name;
    const int64_t waited = waiter.nowMs() - start;
    if (c.stopAfterPolls) {
      EXPECT_LT(waited, 1000) << c.name;
    } else {
      // Twice the whole square wave (2 x 2 x 500 ms) and 5 s to spare.
      EXPECT_GE(waited, openLoopWaitLimitMs({2, 500, 5})) << c.name;
      // 2 repetitions x 2 halves x 500 ms = 2000 ms, doubled to 4000, plus 5000 gives 9000.
      EXPECT_EQ(openLoopWaitLimitMs({2, 500, 5}), 9000);
    }
    // Told to stop in the line that kills, so it cannot drive the killed motor again.
    EXPECT_TRUE(sent("P996=999 #1k")) << c.name;
    EXPECT_TRUE(sent("I100 =  1")) << c.name;
    EXPECT_TRUE(sent("open plc 31 clr cls")) << c.name;
    // Neither exit uploads: there is no finished data to plot.
    EXPECT_EQ(plotter.uploads, 0) << c.name;
    // The test no longer reports running once run returns.
    EXPECT_FALSE(test.running());
    waiter.onEvents = nullptr;
  }
}

// Ctrl+K (or a kill button) during the wait, the window's road: the wait ends at once, nothing that enables
// or moves a motor is sent after the kill, and every setting the test changed comes back.
TEST_F(OpenLoopTestTest, CtrlKDuringTheWaitStopsTheTestAndNothingMovesAfterIt) {
  driver.replies["P996"] = "0";
  driver.replies["P998"] = "10";
  // Values the run changes; they must be back after the kill.
  driver.iVariables[19] = 3;
  driver.iVariables[5] = 0;
  int polls = 0;
  waiter.onEvents = [&] {
    // KillAll on the fifth poll, as the key would; the link sends it as "<11>".
    if (++polls == 5) link.KillAll();
  };
  dialogs.answerMessage(1, std::nullopt, "was stopped");
  EXPECT_EQ(run({"2", "500", "5"}), OpenLoopTest::Outcome::Cancelled);
  const auto kill = std::find(driver.commands.begin(), driver.commands.end(), "<11>");
  ASSERT_NE(kill, driver.commands.end());
  // From the kill on, no line may enable or move a motor, as judged by link::EnablesOrMoves.
  for (auto line = kill; line != driver.commands.end(); ++line)
    EXPECT_FALSE(link::EnablesOrMoves(*line)) << *line;
  EXPECT_EQ(driver.iVariables[19], 3);
  EXPECT_EQ(driver.iVariables[5], 0);
  EXPECT_TRUE(sent("open plc 31 clr cls"));
}

TEST_F(OpenLoopTestTest, AControllerLostDuringTheWaitIsALostLinkNotATimeOut) {
  driver.replies["P996"] = "0";
  int polls = 0;
  waiter.onEvents = [&] {
    // From the third poll the driver stops answering; the run must report LinkLost within a second
    // instead of waiting out its limit.
    if (++polls == 3) driver.silent = true;
  };
  const int64_t start = waiter.nowMs();
  EXPECT_EQ(run({"2", "500", "5"}), OpenLoopTest::Outcome::LinkLost);
  EXPECT_LT(waiter.nowMs() - start, 1000);
}

TEST_F(OpenLoopTestTest, AKillTheControllerRefusesIsSaidAndNoPlotIsShown) {
  // The controller refuses the kill; an Error is expected and the plot is never called.
  driver.refused = {"#1k"};
  dialogs.answerMessage(1, "Error", "did not take the kill");
  EXPECT_EQ(run(), OpenLoopTest::Outcome::KillRefused);
  dialogs.expectAllAnswered();
  EXPECT_EQ(plotter.plottedKind, 0);
}

TEST_F(OpenLoopTestTest, AStatusFlagAfterTheTestOrNoDataMeansNoPlot) {
  driver.mVariables[131] = 1;  // positive end limit
  // After the test, M131 set gives a Warning and StatusFlagSet, with no upload but the motors
  // still restored.
  dialogs.answerMessage(1, "Warning", "Positive End Limit");
  EXPECT_EQ(run(), OpenLoopTest::Outcome::StatusFlagSet);
  EXPECT_EQ(plotter.uploads, 0);
  EXPECT_TRUE(sent("I100 =  1"));

  driver.mVariables[131] = 0;
  // Second run with a clear status but a failed upload: NoData, and plot is never called.
  plotter.uploadSucceeds = false;
  dialogs.answerMessage(1, "Error", "no gathered data in VEXA to upload");
  EXPECT_EQ(run(), OpenLoopTest::Outcome::NoData);
  EXPECT_EQ(plotter.plottedKind, 0);
}

TEST_F(OpenLoopTestTest, WithoutAControllerNothingIsSent) {
  // With no device the run ends at once as NoController.
  link.SetDeviceNumber(link::kNoDevice);
  EXPECT_EQ(run(), OpenLoopTest::Outcome::NoController);
  EXPECT_TRUE(driver.commands.empty());
}

}  // namespace
}  // namespace kelvane::testing
