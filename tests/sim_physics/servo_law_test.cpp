#include "physics/servo_law.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace kelvane::sim {
namespace {

// Gains for which each term of the law contributes exactly one output unit per unit of its input.
ServoGains unitGains() {
  ServoGains g;
  g.ix08 = 1;
  g.ix09 = 1;
  g.ix30 = 524288;  // 2^19: proportional factor 1
  return g;
}

struct TermCase {
  const char* name;
  void (*set)(ServoGains&);
  ServoInput in;
  double expected;
};

TEST(ServoLaw, EachTermScalesAsTheLoopIVariablesSay) {
  const TermCase cases[] = {
      {"proportional", [](ServoGains&) {}, {.followingError = 7}, 7},
      {"position scale Ix08", [](ServoGains& g) { g.ix08 = 96; }, {.followingError = 1}, 96},
      {"derivative on actual velocity", [](ServoGains& g) { g.ix31 = 128; }, {.actualVelocity = 3}, -3},
      {"velocity scale Ix09",
       [](ServoGains& g) {
         g.ix31 = 128;
         g.ix09 = 2;
       },
       {.actualVelocity = 3},
       -6},
      {"velocity feed-forward", [](ServoGains& g) { g.ix32 = 256; }, {.commandVelocity = 2}, 4},
      {"acceleration feed-forward", [](ServoGains& g) { g.ix35 = 128; }, {.commandAccel = 5}, 5},
      {"integral, first update", [](ServoGains& g) { g.ix33 = 8388608; }, {.followingError = 2}, 4},
      {"offset Ix29", [](ServoGains& g) { g.ix29 = -150; }, {}, -150},
      {"offset register adds to Ix29", [](ServoGains& g) { g.ix29 = 10; }, {.extraOffset = 5}, 15},
      {"friction feed-forward follows the command's direction",
       [](ServoGains& g) { g.ix68 = 40; },
       {.commandVelocity = -1},
       -40},
      {"clamp Ix69", [](ServoGains& g) { g.ix69 = 100; }, {.followingError = 1e6}, 100},
      {"clamp Ix69 negative", [](ServoGains& g) { g.ix69 = 100; }, {.followingError = -1e6}, -100},
  };
  for (const auto& c : cases) {
    ServoGains g = unitGains();
    c.set(g);
    ServoLaw law;
    EXPECT_DOUBLE_EQ(law.update(g, c.in), c.expected) << c.name;
  }
}

TEST(ServoLaw, IntegratorSumsErrorsAndIx34HoldsItWhileMoving) {
  ServoGains g = unitGains();
  g.ix33 = 8388608;  // 2^23: each update adds its error to the integral action
  ServoLaw always;
  for (int k = 0; k < 3; ++k) always.update(g, {.followingError = 2, .commandVelocity = 1});
  EXPECT_DOUBLE_EQ(always.integralAction(), 6);

  g.ix34 = 1;
  ServoLaw inPosition;
  for (int k = 0; k < 3; ++k) inPosition.update(g, {.followingError = 2, .commandVelocity = 1});
  inPosition.update(g, {.followingError = 2, .commandVelocity = 0});
  EXPECT_DOUBLE_EQ(inPosition.integralAction(), 2);
}

TEST(ServoLaw, SaturatedOutputDoesNotWindUpTheIntegrator) {
  ServoGains g = unitGains();
  g.ix33 = 8388608;
  g.ix69 = 10;
  ServoLaw law;
  for (int k = 0; k < 100; ++k) EXPECT_DOUBLE_EQ(law.update(g, {.followingError = 50}), 10);
  EXPECT_LT(law.integralAction(), 10);
}

// A standing error held for many updates, then a gain written: the output changes only by what the new gain
// does with the present error, never by a sum gathered before.
TEST(ServoLaw, WritingAGainNeverReleasesAStoredSum) {
  struct Case {
    const char* name;
    double ix33Before, ix33After, ix30After;
    double expectedStep;  // output after the write minus output before [output units]
  };
  const Case cases[] = {
      // While Ix33 is 0 nothing is summed: switched on, the integral starts from this update's error.
      {"integral switched on", 0, 8388608, 524288, 5},
      // A larger integral gain weights the errors from now on; the action summed so far stays as it was.
      {"integral gain doubled", 8388608, 2 * 8388608.0, 524288, 10},
      // A larger proportional gain scales the present error and the errors from now on, not the action
      // summed before (5000 output units here).
      {"proportional gain doubled", 8388608, 8388608, 2 * 524288.0, 5 + 10},
  };
  for (const auto& c : cases) {
    ServoGains g = unitGains();
    g.ix33 = c.ix33Before;
    ServoLaw law;
    double before = 0;
    for (int k = 0; k < 1000; ++k) before = law.update(g, {.followingError = 5});
    g.ix33 = c.ix33After;
    g.ix30 = c.ix30After;
    const double after = law.update(g, {.followingError = 5});
    EXPECT_DOUBLE_EQ(after - before, c.expectedStep) << c.name;
  }
}

TEST(ServoLaw, FilterIsTheBiquadOfIx36ToIx39) {
  ServoGains g = unitGains();
  g.ix36 = 0.5;
  g.ix37 = -0.25;
  g.ix38 = -0.6;
  g.ix39 = 0.1;
  // Impulse response of (1 + N1 z^-1 + N2 z^-2) / (1 + D1 z^-1 + D2 z^-2), computed here by recursion.
  std::vector<double> x = {1, 0, 0, 0, 0, 0}, y;
  for (std::size_t k = 0; k < x.size(); ++k) {
    double v = x[k];
    if (k >= 1) v += g.ix36 * x[k - 1] - g.ix38 * y[k - 1];
    if (k >= 2) v += g.ix37 * x[k - 2] - g.ix39 * y[k - 2];
    y.push_back(v);
  }
  ServoLaw law;
  for (std::size_t k = 0; k < x.size(); ++k) {
    EXPECT_NEAR(law.update(g, {.followingError = x[k]}), y[k], 1e-12) << "sample " << k;
  }
}

TEST(ServoLaw, ResetForgetsIntegratorAndFilter) {
  ServoGains g = unitGains();
  g.ix33 = 8388608;
  g.ix38 = -0.9;
  ServoLaw law;
  for (int k = 0; k < 5; ++k) law.update(g, {.followingError = 3});
  law.reset();
  EXPECT_DOUBLE_EQ(law.update(g, {.followingError = 1}), 2);  // 1 proportional + 1 integral
}

TEST(ServoLaw, UnstableFilterDoesNotPoisonTheOutput) {
  ServoGains g = unitGains();
  g.ix38 = -3;  // pole outside the unit circle
  g.ix69 = 1000;
  ServoLaw law;
  double out = 0;
  for (int k = 0; k < 2000; ++k) out = law.update(g, {.followingError = 1});
  EXPECT_TRUE(std::isfinite(out));
  EXPECT_LE(std::abs(out), 1000);
}

}  // namespace
}  // namespace kelvane::sim
