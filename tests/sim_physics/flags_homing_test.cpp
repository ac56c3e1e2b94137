// Limit switches, amplifier faults and the fatal following error in the status bits Mvar.VXA maps, and homing
// by the capture settings.

#include <gtest/gtest.h>

#include <cmath>

#include "physics_test_support.h"

namespace kelvane::sim {
namespace {

using test::ask;
using test::number;
using test::send;

TEST(StatusBits, QuietMotorShowsNoFlag) {
  test::PlantController sim(test::motor1(R"("positive_limit_cts": 5000, "negative_limit_cts": -5000)"));
  EXPECT_EQ(ask(*sim, "M114 M121 M122 M123 M131 M132 M133 M143 M145 M1014"), "0|0|0|0|0|0|0|0|0|0");
  send(*sim, "#1j/");
  EXPECT_EQ(ask(*sim, "M114"), "0");
  sim->advance(1);
  EXPECT_EQ(ask(*sim, "M114"), "1");  // amplifier enabled
}

TEST(Limits, AMotorOnALimitShowsItAndRefusesToGoFurther) {
  struct Case {
    const char* name;
    int direction;
    const char* status;  // M121 M122 M131 M132 on the switch
  };
  const Case cases[] = {{"positive", 1, "1|0|1|0"}, {"negative", -1, "0|1|0|1"}};
  for (const Case& k : cases) {
    test::PlantController sim(test::motor1(R"("positive_limit_cts": 5000, "negative_limit_cts": -5000)"));
    Controller& c = *sim;
    send(c, "#1j/");
    send(c, "#1j=" + std::to_string(k.direction * 20000));
    test::runMs(c, 3000);
    const double stopped = number(c, "#1p");
    EXPECT_EQ(ask(c, "M121 M122 M131 M132"), k.status) << k.name;
    EXPECT_NEAR(stopped, k.direction * 5000, 300) << k.name;
    // Further into the switch: refused, by jog and by open loop.
    send(c, k.direction > 0 ? "#1j+" : "#1j-");
    test::runMs(c, 500);
    EXPECT_NEAR(number(c, "#1p"), stopped, 5) << k.name;
    send(c, k.direction > 0 ? "#1o10" : "#1o-10");
    test::runMs(c, 200);
    EXPECT_LE(k.direction * (number(c, "#1p") - stopped), 5) << k.name;
    // Back out of it: allowed, and the flags clear.
    send(c, "#1j/ #1j=0");
    test::runMs(c, 3000);
    EXPECT_NEAR(number(c, "#1p"), 0, 5) << k.name;
    EXPECT_EQ(ask(c, "M121 M122 M131 M132"), "0|0|0|0") << k.name;
  }
}

TEST(Limits, IgnoredWhenIx25SwitchesThemOff) {
  test::PlantController sim(test::motor1(R"("positive_limit_cts": 5000)"));
  Controller& c = *sim;
  send(c, "I125=$2C000 #1j/ #1j=8000");  // flag channel 1, limits not used
  test::runMs(c, 3000);
  EXPECT_NEAR(number(c, "#1p"), 8000, 5);
  EXPECT_EQ(ask(c, "M121 M131"), "1|0");  // the input is seen, the motor does not stop on it
}

TEST(AmpFault, KillsTheMotorAndShowsByPolarity) {
  struct Case {
    const char* name;
    const char* plant;
    const char* ix25;
    const char* bits;  // M123 M143 after trying to enable
    bool killed;
  };
  const Case cases[] = {
      {"low-true fault, low-true reading", R"("amp_fault": true)", "$C000", "1|1", true},
      {"high-true fault, high-true reading", R"("amp_fault": true, "amp_fault_high_true": true)", "$80C000",
       "1|1", true},
      {"fault ignored", R"("amp_fault": true)", "$10C000", "0|0", false},
      {"no fault, wrong polarity read", R"("amp_fault": false)", "$80C000", "1|1", true},
      {"no fault", R"("amp_fault": false)", "$C000", "0|0", false},
  };
  for (const Case& k : cases) {
    test::PlantController sim(test::motor1(k.plant));
    Controller& c = *sim;
    send(c, std::string("I125=") + k.ix25 + " #1o0");
    c.advance(3);
    EXPECT_EQ(ask(c, "M123 M143"), k.bits) << k.name;
    EXPECT_EQ(insideOf(c).motion.mode(1) == MotorMode::Killed, k.killed) << k.name;
  }
}

TEST(AmpFault, KillOptionChoosesWhichMotorsStop) {
  for (const auto& [ix25, otherKilled] : {std::pair{"$60C000", false}, std::pair{"$C000", true}}) {
    test::PlantController sim(test::motor1(R"("amp_fault": true)"));
    Controller& c = *sim;
    send(c, "#2j/");
    send(c, std::string("I125=") + ix25 + " #1j/");
    c.advance(3);
    EXPECT_EQ(insideOf(c).motion.mode(2) == MotorMode::Killed, otherKilled) << ix25;
  }
}

TEST(FollowingError, BeyondIx11KillsAndSetsTheBitsUntilReEnabled) {
  test::PlantController sim(test::motor1(R"("torque_gain_cts_per_s2_per_output": 200)"));  // a weak motor
  Controller& c = *sim;
  send(c, "I111=1600 #1j/");  // 100 counts
  send(c, "I119=0 I122=1000000 #1j=5000");
  test::runMs(c, 50);
  EXPECT_EQ(insideOf(c).motion.mode(1), MotorMode::Killed);
  EXPECT_EQ(ask(c, "M1014"), "1");
  send(c, "I111=0 #1j/");
  c.advance(1);
  EXPECT_EQ(ask(c, "M1014"), "0");
  EXPECT_EQ(insideOf(c).motion.mode(1), MotorMode::ClosedLoop);
}

TEST(Homing, StopsAtTheCapturedPositionAndSetsHomeComplete) {
  struct Case {
    const char* name;
    const char* capture;  // I902, I903
    double speed;         // Ix23 [cts/ms]
    double homeAt;        // where the motor stands when homed [cts]
    double within;        // a flag is seen in the cycle it changes; the index where it passed
  };
  const Case cases[] = {
      {"index, positive", "I902=1 I903=0", 32, 2500, 2},
      {"index, negative", "I902=1 I903=0", -32, -1500, 2},
      {"home flag high", "I902=2 I903=0", 32, 1500, 16},
      {"index after the home flag", "I902=3 I903=0", 32, 2500, 2},
  };
  for (const Case& k : cases) {
    test::PlantController sim(test::motor1(R"("index_position_cts": 2500, "counts_per_rev": 4000,
                                              "home_flag_cts": 1500, "coulomb_friction_output": 0)"));
    Controller& c = *sim;
    send(c, std::string(k.capture) + " I123=" + std::to_string(k.speed));
    EXPECT_EQ(ask(c, "M133"), "0");
    send(c, "#1hm");
    test::runMs(c, 4000);
    EXPECT_EQ(ask(c, "M133"), "1") << k.name;
    EXPECT_NEAR(number(c, "#1p"), 0, 2) << k.name;
    EXPECT_NEAR(sim.plant(1).position(), k.homeAt, k.within + 1) << k.name;
  }
}

TEST(Homing, OffsetIx26AndZeroingWithHmz) {
  test::PlantController sim(test::motor1(R"("index_position_cts": 2500, "coulomb_friction_output": 0)"));
  Controller& c = *sim;
  send(c, "I902=1 I123=32 I126=1600 #1hm");  // home 100 counts past the index
  test::runMs(c, 4000);
  EXPECT_NEAR(sim.plant(1).position(), 2600, 3);
  EXPECT_NEAR(number(c, "#1p"), 0, 2);
  send(c, "#1j=700");
  test::runMs(c, 1000);
  send(c, "#1hmz");
  EXPECT_NEAR(number(c, "#1p"), 0, 2);
  EXPECT_NEAR(sim.plant(1).position(), 3300, 3);
}

}  // namespace
}  // namespace kelvane::sim
