// Output offset calibration on simulated amplifiers with an input offset: the proposed correction, the Ix29
// it leaves, the voltage limit, a reversed encoder, and the progress window's buttons.

#include <gtest/gtest.h>

#include "commissioning/offset_calibration.h"
#include "link/controller_link.h"
#include "plant_files.h"
#include "scripted_dialogs.h"
#include "sim_driver.h"

namespace kelvane::testing {
namespace {

using commissioning::OffsetCalibration;
using commissioning::TaskSession;

// One step of 0.01 V as output units, taking 10 V as 32767 units: 0.01 * 32767 / 10 ≈ 32.8. The
// proposed correction must land within this one step of the bias.
constexpr double kStepBits = 0.01 * 32767.0 / 10.0;  // [output units] one calibration step of 0.01 V

// Members are built in declaration order. The plant file exists before the driver opens its path,
// the driver exists before the waiter and window that hold it, and the link's initializer uses
// driver, dialogs and waiter, all declared above it.
struct Bench {
  explicit Bench(const std::string& plant)
      : file(plant), driver(file.path()), waiter(driver), window(driver) {
    link.SetDeviceNumber(0);
  }
  PlantFile file;
  SimDriver driver;
  ScriptedDialogs dialogs;
  SimWaiter waiter;
  SimProgressWindow window;
  link::ControllerLink link{driver, dialogs, waiter};
  TaskSession session;
};

// Only bias, friction and encoder direction vary; torque gain 20000 and viscous friction 40 are
// fixed. std::to_string on a double writes six decimals, so 37 becomes 37.000000, still a JSON
// number.
std::string offsetPlant(double bias, double friction, int encoderDirection = 1) {
  return motor1Plant(R"("torque_gain_cts_per_s2_per_output": 20000, "viscous_friction_per_s": 40, )"
                     R"("input_offset_output": )" +
                     std::to_string(bias) + R"(, "coulomb_friction_output": )" + std::to_string(friction) +
                     R"(, "encoder_direction": )" + std::to_string(encoderDirection));
}

// Each bias comes twice: once with Coulomb friction above its size (120 > 37, 600 > 420, 1200 >
// 900) and once below it (10 < 37, 150 < 420, 300 < 900), so the search must work whether friction
// alone holds the motor still or not.
TEST(OffsetCalibrationOnPlant, ProposesMinusTheBiasAndYesAddsItToIx29) {
  struct Case {
    const char* name;
    double bias;      // [output units]
    double friction;  // [output units]
  };
  for (const Case& c :
       {Case{"small bias, friction holds", 37, 120}, Case{"small bias, friction below", 37, 10},
        Case{"negative bias, friction holds", -420, 600}, Case{"negative bias, friction below", -420, 150},
        Case{"large bias, friction holds", 900, 1200}, Case{"large bias, friction below", 900, 300}}) {
    SCOPED_TRACE(c.name);
    Bench b(offsetPlant(c.bias, c.friction));
    // The answers are scripted in the order the dialogs come: Yes to the success message naming
    // I129, then OK to the notice quoting the new I129.
    b.dialogs.answerMessage(link::answer::kYes, "Success", "need to be added to the variable I129")
        .answerMessage(link::answer::kOk, "Notice", "The DAC offset I129=");
    // Kept to check that the calibration puts the position feedback setting back.
    const std::string ix04 = b.driver.text("I104");
    ASSERT_TRUE(OffsetCalibration(b.link, b.session, b.window).calibrate(1, "0.01", "1"));
    b.dialogs.expectAllAnswered();

    // P3 holds the correction offered. With bias 37 it must lie within one step of -37, about
    // -69.8 to -4.2.
    const double proposed = b.driver.value("P3");
    EXPECT_NEAR(proposed, -c.bias, kStepBits);
    EXPECT_NEAR(b.driver.value("I129"), proposed, 1.0);
    // The progress window reached 100 % and the motor is killed; the position feedback is back.
    ASSERT_FALSE(b.window.percents.empty());
    EXPECT_EQ(b.window.percents.back(), 100);
    // The calibration started its timer once, at 500 ms.
    EXPECT_EQ(b.window.intervals, std::vector<int>{500});
    EXPECT_EQ(b.session.TaskCode, commissioning::task::kClosed);
    EXPECT_EQ(b.driver.text("I104"), ix04);
    // The streamed front() only runs when the check fails, that is when the list is not empty.
    EXPECT_TRUE(b.driver.refused.empty()) << b.driver.refused.front();
  }
}

TEST(OffsetCalibrationOnPlant, NoLeavesIx29Alone) {
  Bench b(offsetPlant(250, 300));
  // A preset value, so the test can see that No leaves I129 untouched.
  b.driver.controller().execute("I129=17");
  b.dialogs.answerMessage(link::answer::kNo, "Success").answerMessage(link::answer::kOk, "Notice", "I129=17");
  // The step text uses a comma as decimal separator, and the calibration still succeeds.
  ASSERT_TRUE(OffsetCalibration(b.link, b.session, b.window).calibrate(1, "0,01", "1"));
  EXPECT_EQ(b.driver.value("I129"), 17);
}

TEST(OffsetCalibrationOnPlant, AnOffsetBeyondTheVoltageLimitKillsTheMotorWithTheLimitMessage) {
  // Either sign: the search runs up against +limit or down against -limit.
  for (double bias : {-5000.0, 5000.0}) {
    SCOPED_TRACE(bias);
    // Friction 6000 exceeds the 5000 bias, so the motor never breaks away before the output
    // reaches the limit.
    Bench b(offsetPlant(bias, 6000));
    b.dialogs.answerMessage(link::answer::kOk, "Failure", "greater than your Maximum DAC voltage limit");
    ASSERT_TRUE(OffsetCalibration(b.link, b.session, b.window).calibrate(1, "0.01", "1"));
    b.dialogs.expectAllAnswered();
    // P3 stays below one unit in size, which shows no correction was offered.
    EXPECT_LT(std::abs(b.driver.value("P3")), 1);  // no result was offered
    // Advances one servo cycle first, because the status word follows a kill only at the next
    // cycle.
    EXPECT_FALSE(b.driver.enabledNextCycle(1));
  }
}

TEST(OffsetCalibrationOnPlant, AReversedEncoderNeverReportsSuccess) {
  Bench b(offsetPlant(37, 120, -1));
  // No title or text filter: one OK answers whichever message comes.
  b.dialogs.answerMessage(link::answer::kOk);  // whatever it says
  ASSERT_TRUE(OffsetCalibration(b.link, b.session, b.window).calibrate(1, "0.01", "1"));
  // Exactly one message is shown, and its title is not "Success".
  ASSERT_EQ(b.dialogs.questions().size(), 1u);
  EXPECT_NE(b.dialogs.questions().front().title, "Success");
  EXPECT_FALSE(b.driver.enabledNextCycle(1));
}

TEST(OffsetCalibrationOnPlant, CancelEscapeAndKillAllStopTheMotorAtOnce) {
  struct Case {
    const char* name;
    bool killAll;
    const char* title;
    const char* text;
  };
  // Cancel (or Escape) and KILL ALL end with different messages: a Notice that all motors were
  // killed, or a Success that the motor was killed.
  for (const Case& c : {Case{"Cancel or Escape", false, "Notice", "All the motors were killed."},
                        Case{"KILL ALL", true, "Success", "Motor killed."}}) {
    SCOPED_TRACE(c.name);
    Bench b(offsetPlant(37, 120));
    const std::string ix04 = b.driver.text("I104");
    b.dialogs.answerMessage(link::answer::kOk, c.title, c.text);
    // At tick 3 the motor must still be enabled. The button is pressed there, and returning true
    // stops the form being ticked on that pass.
    b.window.beforeTick = [&](int tick, commissioning::TaskForm& form) {
      if (tick != 3) return false;
      EXPECT_TRUE(b.driver.enabledNextCycle(1));
      c.killAll ? form.killAll() : form.cancel();
      return true;
    };
    ASSERT_TRUE(OffsetCalibration(b.link, b.session, b.window).calibrate(1, "0.01", "1"));
    // The window's loop ends on the tick the button was pressed, so no further tick runs.
    EXPECT_EQ(b.window.ticks, 3);
    EXPECT_FALSE(b.driver.enabledNextCycle(1));
    EXPECT_TRUE(b.session.Cancelled);
    // The position feedback is back and the test program gone: the motor stays killed.
    EXPECT_EQ(b.driver.text("I104"), ix04);
    // A further simulated second shows that nothing re-enables the motor.
    b.driver.runMs(1000);
    EXPECT_FALSE(b.driver.enabledNextCycle(1));
  }
}

}  // namespace
}  // namespace kelvane::testing
