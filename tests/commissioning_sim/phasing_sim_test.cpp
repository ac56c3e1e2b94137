// Phasing after the six-step test and the size check, the phase-shift correction, and resolver power-on
// phasing across a reset, on simulated brushless motors.

#include <gtest/gtest.h>

#include "commissioning/commutation_size.h"
#include "commissioning/phasing.h"
#include "commissioning/resolver_phasing.h"
#include "commissioning/six_step.h"
#include "link/controller_link.h"
#include "plant_files.h"
#include "scripted_dialogs.h"
#include "sim_driver.h"
#include "vexalink_routines.h"

namespace kelvane::testing {
namespace {

using commissioning::CommutationSize;
using commissioning::CommutationSizeEntries;
using commissioning::MotorPhasing;

// Takes a path rather than JSON, so the caller's PlantFile must outlive the bench; the tests
// declare it first.
struct Bench {
  explicit Bench(const std::string& plantPath) : driver(plantPath), waiter(driver), window(driver) {
    link.SetDeviceNumber(0);
    dialogs.setDontShowAgain(true);
    // The commutated motor's amplifier takes its output pair from $C002.
    driver.controller().execute("I102=$C002");
  }
  // Six-step test, size check with the motor's counts per revolution, phasing.
  void commission(const std::string& countsPerRev) {
    // The same six-step entries as the six-step tests.
    commissioning::SixStepEntries six{4, "", "1000"};
    dialogs.answerMessage(1, "Success");
    // The six-step run fills work with the steps that the size check and phasing read after it.
    ASSERT_EQ(commissioning::SixStepTest(link, session, window, work).run(1, six, page), 1);
    CommutationSizeEntries size;
    size.CtsPerRevText = countsPerRev;
    // The size check asks for verification, answered 6, then reports success.
    dialogs.answerMessage(6, "Please Verify").answerMessage(1, "Success");
    ASSERT_EQ(CommutationSize(link, work).run(1, size, page), 1);
    dialogs.answerMessage(1, "Success", "Your motor is now Phased.");
    // Phasing uses the Ix72 value the six-step test left in work for motor 1.
    ASSERT_TRUE(MotorPhasing(link).phase(1, {"10", "2"}, work.motors[1].ix72));
    dialogs.expectAllAnswered();
  }
  double position() { return driver.value("#1p"); }

  SimDriver driver;
  ScriptedDialogs dialogs;
  SimWaiter waiter;
  SimProgressWindow window;
  link::ControllerLink link{driver, dialogs, waiter};
  commissioning::TaskSession session;
  commissioning::CommutationWork work;
  int16_t page = 6;
};

// The loop closed where the motor stands holds it there.
void expectHolds(Bench& b) {
  // "#1J/" closes the loop at the present position. The motor must then stay within 20 counts for
  // 2 s and remain enabled.
  b.driver.controller().execute("#1J/");
  const double start = b.position();
  b.driver.runMs(2000);
  EXPECT_NEAR(b.position(), start, 20);
  EXPECT_TRUE(b.driver.enabledNextCycle(1)) << "no fatal following error";
}

TEST(PhasingOnPlant, PositiveOpenLoopOutputTurnsForwardsAndTheClosedLoopHolds) {
  // Both encoder directions must end with positive open-loop output moving the position forwards.
  for (int direction : {1, -1}) {
    SCOPED_TRACE(direction);
    PlantFile plant(brushless6Pole(R"("encoder_direction": )" + std::to_string(direction)));
    Bench b(plant.path());
    ASSERT_NO_FATAL_FAILURE(b.commission("2500"));
    // Commissioning leaves both I129 and I179 at zero and the motor killed.
    EXPECT_EQ(b.driver.value("I129"), 0);
    EXPECT_EQ(b.driver.value("I179"), 0);
    EXPECT_FALSE(b.driver.enabledNextCycle(1));

    // Open-loop output must move more than 500 counts in 200 ms. Output 0 and 500 ms of settling
    // follow before the loop is closed.
    b.driver.controller().execute("#1O5");
    const double start = b.position();
    b.driver.runMs(200);
    EXPECT_GT(b.position() - start, 500);
    b.driver.controller().execute("#1O0");
    b.driver.runMs(500);
    expectHolds(b);
  }
}

TEST(PhasingOnPlant, PhaseShiftCorrectionTurnsThePhaseRegisterByHalfACycle) {
  PlantFile plant(brushless6Pole());
  Bench b(plant.path());
  ASSERT_NO_FATAL_FAILURE(b.commission("2500"));
  const double before = b.driver.value("M171");
  b.dialogs.answerMessage(1, "Suggestion");
  MotorPhasing(b.link).phaseShiftCorrection(1, 14);
  // The phase register turns by 1250, half of the 2500 counts per revolution entered for the size
  // check.
  EXPECT_NEAR(b.driver.value("M171") - before, 1250, 1);
  // Half a cycle off, positive output now pushes backwards.
  b.driver.controller().execute("#1O5");
  const double start = b.position();
  b.driver.runMs(200);
  // After the shift, the same positive output drives the position backwards by more than 500
  // counts.
  EXPECT_LT(b.position() - start, -500);
}

TEST(ResolverPhasingOnPlant, AfterAResetTheMotorPhasesFromTheResolverAndMovesInClosedLoop) {
  Bench b(plantPath("../../../sim/plants/brushless_rotary.json"));
  ASSERT_NO_FATAL_FAILURE(b.commission("8000"));
  // The 8000-count plant gives I170 = 4 after commissioning.
  EXPECT_EQ(b.driver.value("I170"), 4);

  // Every switch on but switch 1 (the board's switch 0), channel 1: address 0, the switch-0 bit.
  commissioning::ResolverEntries entries;
  // All switches are ticked and then the first one is cleared.
  entries.switchTicked.fill(true);
  entries.switchTicked[0] = false;
  entries.channelText = "Channel 1";
  b.dialogs.answerMessage(1, "Notice", "set to $40100.")
      .answerMessage(1, "Notice")
      .answerMessage(1, "Congratulations");
  // 262400 is $40100 in decimal, the value the first notice quotes and I181 holds afterwards.
  EXPECT_EQ(commissioning::ResolverPhasing(b.link).apply(1, 2, entries, 7), 262400);
  b.dialogs.expectAllAnswered();
  EXPECT_EQ(b.driver.text("I181"), "$40100");

  // The settings are saved, then "$$$" resets the controller. The move after the reset relies on
  // the saved settings and on resolver phasing at power-on.
  b.driver.controller().execute("SAVE");
  b.driver.controller().execute("$$$");
  b.driver.runMs(10);
  b.driver.controller().execute("M171->X:$41,0,24,S");
  const double start = b.position();
  ASSERT_EQ(driver::startClosedLoopMove(b.driver.port(), {.motor = 1, .sizeCts = 1000, .timeMs = 300}),
            VEXA_ROUTINE_STARTED);
  // The loop polls for up to 100 steps of 100 ms (10 s simulated) until P996 reads 123, then
  // expects a move of 1000 ± 50 counts.
  for (int k = 0; k < 100 && b.driver.value("P996") != 123; ++k) b.driver.runMs(100);
  EXPECT_EQ(b.driver.value("P996"), 123);
  EXPECT_NEAR(b.position() - start, 1000, 50);
}

}  // namespace
}  // namespace kelvane::testing
