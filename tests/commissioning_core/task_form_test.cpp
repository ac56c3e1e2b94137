// The progress window's core: its timer, what each tick asks and decides for the calibration and the default
// task, and its buttons.

#include "commissioning/task_form.h"

#include "core_fixture.h"

namespace kelvane::testing {
namespace {

using commissioning::CalibrationTask;
using commissioning::TaskForm;
namespace task = commissioning::task;

struct TaskFormTest : CoreFixture {
  // TaskCode is set to the calibration before the form is built, and the form gets motor 1, the
  // given step and 1.0.
  TaskForm calibrationForm(double step = 0.01) {
    session.TaskCode = task::kCalibration;
    TaskForm form(link, session);
    form.setCalibration(CalibrationTask{1, step, 1.0});
    return form;
  }
};

TEST_F(TaskFormTest, CalibrationTickFollowsTheStepSize) {
  // The interval is 5 / step ms: 5 / 0.01 = 500, 5 / 0.05 = 100, 5 / 0.5 = 10 and 5 / 0.03 =
  // 166.7, truncated to 166.
  for (auto [step, interval] : {std::pair{0.01, 500}, {0.05, 100}, {0.5, 10}, {0.03, 166}}) {
    TaskForm form = calibrationForm(step);
    session.Cancelled = true;
    form.load(window);
    EXPECT_EQ(window.intervals.back(), interval) << step;
    EXPECT_FALSE(session.Cancelled) << "the calibration clears the cancel flag";
    EXPECT_FALSE(form.state().percentVisible);
  }
}

TEST_F(TaskFormTest, CalibrationCountsUpHoldsHalfWayAndGivesUpAfterAHundredTicks) {
  TaskForm form = calibrationForm();
  // Until tick 20 the count only advances by one per tick; the Warning that the DAC was not
  // calibrated is the expected ending at 100.
  dialogs.answerMessage(link::answer::kOk, "Warning", "The DAC has not been calibrated.");
  window.beforeTick = [&](int tick, TaskForm&) {
    // At tick 20 P998 becomes 1, which the calibration shows as 50 before adding its one for the
    // tick.
    if (tick == 20) driver.replies["P998"] = "1";
  };
  window.run(form);
  ASSERT_GE(window.percents.size(), 22u);
  EXPECT_EQ(window.percents[0], 1);
  EXPECT_EQ(window.percents[18], 19);
  EXPECT_EQ(window.percents[19], 51);  // 50 from the controller, then one more
  EXPECT_EQ(window.percents[20], 52);  // half-way is a floor: the count goes on to its time-out
  EXPECT_EQ(window.percents.back(), 100);
  EXPECT_TRUE(form.closed());
  EXPECT_EQ(session.TaskCode, task::kClosed);
  // The timed-out calibration kills motor 1 and then reads P998 once more.
  EXPECT_EQ(driver.commands.back(), "P998");
  EXPECT_EQ(driver.commands[driver.commands.size() - 2], "#1k");
}

TEST_F(TaskFormTest, CalibrationResultIsOfferedAndYesCorrectsIx29) {
  for (int answer : {link::answer::kYes, link::answer::kNo}) {
    driver.clearRecords();
    window.percents.clear();
    TaskForm form = calibrationForm();
    // P998 = 2 marks a finished calibration: the percent goes to 100 at once and P3 is offered as
    // the correction.
    driver.replies = {{"P998", "2"}, {"P3", "-37.5"}, {"I129", "-37\r"}};
    dialogs
        .answerMessage(
            answer, "Success",
            "The DAC offset of -37.5 need to be added to the variable I129. Do you wish to make the "
            "change?")
        .answerMessage(link::answer::kOk, "Notice", "The DAC offset I129=-37");
    window.run(form);
    dialogs.expectAllAnswered();
    // I129=I129+P3 is sent only on Yes; the read-back I129 is shown in the Notice either way.
    EXPECT_EQ(sent("I129=I129+P3"), answer == link::answer::kYes);
    EXPECT_EQ(window.percents, std::vector<int>{100});
    EXPECT_TRUE(form.closed());
  }
}

TEST_F(TaskFormTest, CalibrationStopsAtTheVoltageLimitEitherWay) {
  // 1 V is 3276.7 output units.
  for (const char* offset : {"3277", "-3277"}) {
    driver.replies = {{"M90", offset}};
    window.percents.clear();
    TaskForm form = calibrationForm();
    dialogs.answerMessage(link::answer::kOk, "Failure", "greater than your Maximum DAC voltage limit");
    window.run(form);
    dialogs.expectAllAnswered();
    EXPECT_EQ(window.percents, std::vector<int>{0}) << "closed at the first tick, " << offset;
    EXPECT_EQ(driver.commands.back(), "#1k");
  }
  // 3276 stays inside the limit, so the calibration runs on to its result.
  driver.replies = {{"M90", "3276"}, {"P998", "2"}};
  TaskForm form = calibrationForm();
  dialogs.answerMessage(link::answer::kNo, "Success").answerMessage(link::answer::kOk, "Notice");
  window.run(form);
  EXPECT_EQ(window.percents.back(), 100);
}

TEST_F(TaskFormTest, DefaultTaskShowsTenTimesP998AndClosesAtTen) {
  session.TaskCode = task::kDefault;
  TaskForm form(link, session);
  int p998 = 0;
  // Each tick raises P998 by one, so the percent climbs by ten until it reaches 100 and the form
  // closes.
  window.beforeTick = [&](int, TaskForm&) { driver.replies["P998"] = std::to_string(p998++); };
  window.run(form);
  EXPECT_EQ(window.intervals, std::vector<int>{TaskForm::kDefaultIntervalMs});
  EXPECT_EQ(window.percents, (std::vector<int>{0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
  EXPECT_TRUE(form.state().percentVisible);
  EXPECT_EQ(session.TaskCode, task::kClosed);
}

TEST_F(TaskFormTest, CancelKillsAllInTheCalibrationAndAsksTheProgramToStopOtherwise) {
  struct Case {
    const char* name;
    int16_t task;
    bool killAllButton;
    std::vector<std::string> sentAfter;
    const char* title;  // nullptr: no message
  };
  // Cancel in the calibration sends <11> and shows a Notice; in the default task it only sends
  // P996=999 with no message; KILL ALL sends both and shows a Success.
  const std::vector<Case> cases = {
      {"calibration Cancel", task::kCalibration, false, {"<11>"}, "Notice"},
      {"six-step Cancel", task::kDefault, false, {"P996=999"}, nullptr},
      {"calibration KILL ALL", task::kCalibration, true, {"<11>", "P996=999"}, "Success"},
      {"six-step KILL ALL", task::kDefault, true, {"<11>", "P996=999"}, "Success"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    driver.clearRecords();
    window.percents.clear();
    session.TaskCode = c.task;
    session.Cancelled = false;
    TaskForm form(link, session);
    form.setCalibration(CalibrationTask{1, 0.01, 1.0});
    if (c.title) dialogs.answerMessage(link::answer::kOk, c.title);
    window.beforeTick = [&](int tick, TaskForm& f) {
      if (tick == 2) {
        // Records are cleared at the click so only the button's own commands are compared.
        driver.clearRecords();
        c.killAllButton ? f.killAll() : f.cancel();
        EXPECT_FALSE(window.running) << "the timer stops";
      }
    };
    window.run(form);
    dialogs.expectAllAnswered();
    EXPECT_EQ(driver.commands, c.sentAfter);
    EXPECT_TRUE(session.Cancelled);
    EXPECT_EQ(session.TaskCode, task::kClosed);
    // Only the tick before the click shows a percent.
    EXPECT_EQ(window.percents.size(), 1u);
  }
}

TEST_F(TaskFormTest, WithoutAControllerTheButtonsSendNothing) {
  link.SetDeviceNumber(link::kNoDevice);
  // Without a controller both buttons still close the form and set Cancelled, yet no command is
  // sent.
  for (bool killAll : {false, true}) {
    session.TaskCode = task::kCalibration;
    TaskForm form(link, session);
    form.load(window);
    killAll ? form.killAll() : form.cancel();
    EXPECT_TRUE(form.closed());
    EXPECT_TRUE(session.Cancelled);
  }
  EXPECT_TRUE(driver.commands.empty());
}

}  // namespace
}  // namespace kelvane::testing
