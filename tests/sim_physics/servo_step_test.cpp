// The servo law through the command language: gains from the automatic tuning formulas give the step response
// they were designed for, in torque and in velocity mode.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "physics_test_support.h"

namespace kelvane::sim {
namespace {

using test::ask;
using test::number;
using test::send;

constexpr double kPi = std::numbers::pi;

struct StepCase {
  const char* name;
  const char* plant;
  double ix30, ix31;
};

// Torque mode: plant K/s^2, gains for bandwidth bw and damping zeta with no integral action.
StepCase torqueCase(double k, double bw, double zeta, double servoMs) {
  const double s = 4 * kPi * kPi * bw * bw;
  return {"torque", nullptr, s * 524288 / (96 * k),
          4 * kPi * zeta * bw * 128 * 96 / (0.001 * 96 * s * servoMs)};
}

// Velocity mode: plant K/(s (tau s + 1)).
StepCase velocityCase(double k, double tau, double bw, double zeta, double servoMs) {
  const double p = 4 * kPi * kPi * bw * bw;
  const double g = tau * p / k;
  const double c1 = (2 * zeta * 2 * kPi * bw * tau - 1) / (k * g);
  return {"velocity", nullptr, g * 524288 / 96, 96 * 128 * c1 / (96 * 0.001 * servoMs)};
}

TEST(ServoStep, DesignedGainsGiveTheDesignedOvershootAndPeakTime) {
  const double servoMs = 3713707.0 / 8388608.0;
  const double bw = 10, zeta = 0.7;
  StepCase torque = torqueCase(20000, bw, zeta, servoMs);
  torque.plant = R"("torque_gain_cts_per_s2_per_output": 20000, "viscous_friction_per_s": 0,
                    "coulomb_friction_output": 0)";
  StepCase velocity = velocityCase(30, 0.01, bw, zeta, servoMs);
  velocity.plant = R"("amplifier": "velocity", "velocity_gain_cts_per_s_per_output": 30,
                      "velocity_time_constant_s": 0.01)";
  const double expectedPeakMs = 1000 * kPi / (2 * kPi * bw * std::sqrt(1 - zeta * zeta));

  for (const StepCase& c : {torque, velocity}) {
    test::PlantController sim(test::motor1(c.plant));
    Controller& ctl = *sim;
    send(ctl, "I130=" + std::to_string(c.ix30) + " I131=" + std::to_string(c.ix31) +
                  " I132=0 I133=0 I135=0 I111=0 I169=32767");
    send(ctl, "#1j/");
    ctl.advance(10);
    // A step: the command jumps when the jog speed covers the distance in one servo cycle.
    send(ctl, "I119=0 I122=1000000 #1j=10000");
    double peak = 0, peakMs = 0;
    for (int k = 1; k < 1000; ++k) {
      ctl.advance(1);
      const double p = number(ctl, "#1p");
      if (p > peak) {
        peak = p;
        peakMs = k * servoMs;
      }
    }
    EXPECT_NEAR((peak - 10000) / 100, 4.6, 1.5) << c.name;
    EXPECT_NEAR(peakMs, expectedPeakMs, 0.1 * expectedPeakMs) << c.name;
    EXPECT_NEAR(number(ctl, "#1p"), 10000, 20) << c.name << ": settles on the command";
  }
}

TEST(ServoStep, IntegralActionRemovesAConstantDisturbance) {
  // A motor with an input offset holds off its target by offset / Kp without integral action.
  test::PlantController sim(test::motor1(R"("input_offset_output": 500, "coulomb_friction_output": 0)"));
  Controller& ctl = *sim;
  send(ctl, "I133=0 #1j/");
  test::runMs(ctl, 500);
  const double without = std::abs(number(ctl, "#1f"));
  send(ctl, "I133=200000 I134=0");
  test::runMs(ctl, 3000);
  EXPECT_GT(without, 100);
  EXPECT_LT(std::abs(number(ctl, "#1f")), 2);
}

// A standing error held for 5 s with no integral action, then integral action switched on (Ix33 0 -> 20000):
// the motor creeps onto its target and never passes it by more than the error it stood with.
TEST(ServoStep, IntegralActionSwitchedOnAfterAStandingErrorDoesNotKick) {
  test::PlantController sim(test::motor1(R"("input_offset_output": 500, "coulomb_friction_output": 0)"));
  Controller& ctl = *sim;
  send(ctl, "I133=0 I134=0 #1j/");
  test::runMs(ctl, 5000);
  const double standing = number(ctl, "#1f");
  ASSERT_GT(std::abs(standing), 30) << "the offset holds the motor off its target";
  send(ctl, "I133=20000");
  double furthest = 0;  // [cts] beyond the target, on the far side from where the motor stood
  for (int k = 0; k < 4000; ++k) {
    ctl.advance(1);
    furthest = std::max(furthest, -number(ctl, "#1f") * (standing > 0 ? 1 : -1));
  }
  EXPECT_LT(furthest, 0.5 * std::abs(standing)) << "standing error " << standing;
  EXPECT_LT(std::abs(number(ctl, "#1f")), std::abs(standing)) << "the integral works on the error";
}

TEST(ServoStep, ServoCycleExtensionHoldsTheOutputBetweenUpdates) {
  test::PlantController sim(test::motor1(R"("coulomb_friction_output": 0)"));
  Controller& ctl = *sim;
  send(ctl, "I160=3 #1j/");
  ctl.advance(4);
  send(ctl, "I119=0 I122=1000000 #1j=1000");
  int changes = 0;
  double last = number(ctl, "M95->X:$7A,8,16,S M95");
  for (int k = 0; k < 40; ++k) {
    ctl.advance(1);
    const double now = number(ctl, "M95");
    if (now != last) ++changes;
    last = now;
  }
  EXPECT_GE(changes, 8);
  EXPECT_LE(changes, 10);  // one new output every fourth cycle
}

}  // namespace
}  // namespace kelvane::sim
