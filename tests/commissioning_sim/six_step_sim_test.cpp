// The six-step test and the commutation size check on simulated brushless motors: the direction and cycle
// size they find, a dead encoder, and every motor's activation after the test however it ends.

#include <gtest/gtest.h>

#include "commissioning/commutation_size.h"
#include "commissioning/six_step.h"
#include "link/controller_link.h"
#include "plant_files.h"
#include "scripted_dialogs.h"
#include "sim_driver.h"

namespace kelvane::testing {
namespace {

using commissioning::CommutationSize;
using commissioning::CommutationSizeEntries;
using commissioning::SixStepEntries;
using commissioning::SixStepTest;

// Same member order rule as the other benches: the PlantFile writes the JSON before the driver
// opens its path.
struct Bench {
  explicit Bench(const std::string& plant)
      : file(plant), driver(file.path()), waiter(driver), window(driver) {
    link.SetDeviceNumber(0);
    dialogs.setDontShowAgain(true);  // the killed-motors notice is the link's
    // The commutated motor's amplifier takes the output pair from $C002.
    driver.controller().execute("I102=$C002");
    // Motors 3 and 5 get Ix00/Ix01 values set by the bench before any snapshot, so activations()
    // compares values the bench chose.
    driver.controller().execute("I300=1 I301=0 I500=1");
  }
  // Sixteen values in motor order 1 to 8: Ix00, then Ix01, for each motor.
  std::vector<int32_t> activations() {
    std::vector<int32_t> out;
    for (int m = 1; m <= 8; ++m) {
      out.push_back(static_cast<int32_t>(driver.value("I" + std::to_string(m) + "00")));
      out.push_back(static_cast<int32_t>(driver.value("I" + std::to_string(m) + "01")));
    }
    return out;
  }
  // The page is passed with the run. After a failed run it is still 6.
  int sixStep(SixStepEntries entries = {4, "", "1000"}) {
    SixStepTest test(link, session, window, work);
    return test.run(1, entries, page);
  }

  PlantFile file;
  SimDriver driver;
  ScriptedDialogs dialogs;
  SimWaiter waiter;
  SimProgressWindow window;
  link::ControllerLink link{driver, dialogs, waiter};
  commissioning::TaskSession session;
  commissioning::CommutationWork work;
  int16_t page = 6;
};

TEST(SixStepOnPlant, PhaseOrderAndEncoderDirectionSetIx72AndTheNextPageFindsSixPoles) {
  struct Case {
    const char* name;
    std::string plant;
    int ix72;
  };
  // Reversing the encoder as well as the phase order changes the expected I172 from 85 to 171.
  for (const Case& c :
       {Case{"reversed phase order", brushless6Pole(), 85},
        Case{"reversed phase order and encoder", brushless6Pole(R"("encoder_direction": -1)"), 171}}) {
    SCOPED_TRACE(c.name);
    Bench b(c.plant);
    const auto before = b.activations();
    b.dialogs.answerMessage(1, "Success",
                            "I172 has been be set to a value of " + std::to_string(c.ix72) + ".");
    ASSERT_EQ(b.sixStep(), 1);
    b.dialogs.expectAllAnswered();
    EXPECT_EQ(b.driver.value("I172"), c.ix72);
    EXPECT_EQ(b.activations(), before);
    EXPECT_EQ(b.window.percents.back(), 100);
    // Each of the six steps should be 2500 / 3 / 6 ≈ 138.9 counts in size, give or take 15.
    for (int32_t step : b.work.motors[1].steps) EXPECT_NEAR(std::abs(step), 2500.0 / 3 / 6, 15) << step;

    b.page = 7;
    CommutationSizeEntries size;
    size.CtsPerRevText = "2500";
    b.dialogs
        .answerMessage(6, "Please Verify", "Also, your motor is detected to have 6 poles . Do you agree?")
        .answerMessage(1, "Success");
    EXPECT_EQ(CommutationSize(b.link, b.work).run(1, size, b.page), 1);
    // The size check on page 7 finds I170 = 3 and I171 = 2500, matching the 6-pole, 2500-count
    // plant.
    EXPECT_EQ(b.driver.value("I170"), 3);
    EXPECT_EQ(b.driver.value("I171"), 2500);
  }
}

TEST(SixStepOnPlant, ADisconnectedEncoderGivesBadEncoderData) {
  // The motor's encoder is wired to channel 7: channel 1 counts nothing.
  Bench b(brushless6Pole(R"("encoder_channel": 7)"));
  b.dialogs.answerMessage(1, "Bad Encoder Data", "No encoder counts were detected.");
  EXPECT_EQ(b.sixStep(), -1);
  EXPECT_EQ(b.page, 6);
}

TEST(SixStepOnPlant, EveryMotorsActivationComesBackHoweverTheTestEnds) {
  struct Case {
    const char* name;
    std::string plant;
    std::function<void(Bench&)> arrange;
    const char* title;
  };
  const std::vector<Case> cases = {
      {"completed", brushless6Pole(), nullptr, "Success"},
      {"cancelled", brushless6Pole(),
       [](Bench& b) {
         b.window.beforeTick = [&b](int tick, commissioning::TaskForm& form) {
           // Cancels at tick 20. This case has no title because no message is expected.
           if (tick != 20) return false;
           form.cancel();
           return true;
         };
       },
       nullptr},
      {"amplifier fault", brushless6Pole(R"("amp_fault": true)"), nullptr, "Warning"},
      {"limit active", brushless6Pole(R"("positive_limit_cts": -10)"), nullptr, "Warning"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bench b(c.plant);
    if (c.arrange) c.arrange(b);
    if (c.title) b.dialogs.answerMessage(1, c.title);
    const auto before = b.activations();
    const int ok = b.sixStep();
    b.dialogs.expectAllAnswered();
    // Only an ending titled "Success" returns 1; a cancel, a fault or a limit returns -1.
    EXPECT_EQ(ok, c.title && std::string(c.title) == "Success" ? 1 : -1);
    // In every case each motor's Ix00/Ix01 equal the snapshot taken before the run, and motor 1 is
    // killed.
    EXPECT_EQ(b.activations(), before);
    EXPECT_FALSE(b.driver.enabledNextCycle(1));
  }
}

}  // namespace
}  // namespace kelvane::testing
