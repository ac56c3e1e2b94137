// Trajectories, the controller's commutation and integer settings read from doubles.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

#include "physics/commutation.h"
#include "physics/plant.h"
#include "physics/saturating_cast.h"
#include "physics/trajectory.h"

namespace kelvane::sim {
namespace {

// Each case is stepped one cycle at a time, at most 100000 cycles. The position change per cycle
// stays within speed, its change between cycles stays within accel, and every position stays
// between from and to. With accel 0 only the speed and range checks apply.
TEST(Trajectory, MoveToArrivesWithoutOvershootWithinSpeedAndAccelLimits) {
  struct Case {
    double from, to, speed, accel;
  };
  const Case cases[] = {{0, 10000, 14, 0.05}, {500, -3000, 32, 0.5}, {0, 7, 14, 0.05}, {0, 1000, 10, 0}};
  for (const auto& c : cases) {
    Trajectory t;
    t.hold(c.from);
    t.moveTo(c.to, c.speed, c.accel);
    double last = c.from, lastV = 0;
    int cycles = 0;
    while (t.moving() && cycles < 100000) {
      const double p = t.advance();
      const double v = p - last;
      EXPECT_LE(std::abs(v), c.speed + 1e-9);
      // The cycle that ends the move is not held to accel, because the check runs only while the
      // trajectory still reports moving.
      if (c.accel > 0 && t.moving()) {
        EXPECT_LE(std::abs(v - lastV), c.accel + 1e-9);
      }
      EXPECT_LE(std::min(c.from, c.to) - 1e-9, p);
      EXPECT_LE(p, std::max(c.from, c.to) + 1e-9);
      last = p;
      lastV = v;
      ++cycles;
    }
    // Compared exactly: the move must end on the target itself, with no leftover fraction.
    EXPECT_EQ(t.position(), c.to) << c.from << " -> " << c.to;
  }
}

TEST(Trajectory, JogRunsAtSpeedAndStopBrakes) {
  Trajectory t;
  t.hold(0);
  t.jog(-1, 10, 1);
  // 50 cycles are enough both to reach -10 counts per cycle and, after stop, to come to rest.
  for (int k = 0; k < 50; ++k) t.advance();
  EXPECT_DOUBLE_EQ(t.velocity(), -10);
  t.stop(1);
  for (int k = 0; k < 50; ++k) t.advance();
  EXPECT_FALSE(t.moving());
  const double at = t.position();
  t.shift(-at);
  EXPECT_DOUBLE_EQ(t.position(), 0);
}

// With the phase register counting the way the rotor turns, the right Ix72 makes a positive torque command
// drive the rotor forwards wherever it stands, and the other Ix72 makes it lock or run backwards.
TEST(Commutation, RightIx72DrivesForwardsWrongOneDoesNot) {
  for (int order : {1, -1}) {
    PlantParams p;
    p.kind = MotorKind::Brushless;
    p.poles = 4;
    p.countsPerRev = 4000;
    p.phaseOrder = order;
    p.electricalAngleAtZeroDeg = 0;
    p.viscousPerS = 5;
    // Electrical angle of the rotor as the controller would count it after phasing; the rotor's magnet axis
    // sits a quarter cycle behind the torque direction.
    const double right = order == 1 ? 171 : 85;
    // The two Ix72 values sum to 256: 171 is right and 85 wrong for order 1, and the same pair
    // swaps roles for order -1.
    for (double ix72 : {right, 256 - right}) {
      MotorPlant plant(p);
      // One servo period in seconds: 3713707 / 8388608 ms, about 0.4427 ms, so the 2000 steps last
      // about 0.885 s.
      const double dt = 3713707.0 / 8388608.0 / 1000.0;
      for (int k = 0; k < 2000; ++k) {
        // 4000 counts per revolution and 4 poles make a 2000-count electrical cycle; the added pi
        // / 2 is the quarter cycle named in the comment above.
        const double angle = 2 * std::numbers::pi * plant.position() / 2000.0 + std::numbers::pi / 2;
        const PhaseOutputs out = commutate(500, 0, angle, ix72);
        plant.step({.phaseA = out.a, .phaseB = out.b, .enabled = true}, dt);
      }
      if (ix72 == right) {
        // Forwards means beyond one revolution of 4000 counts; the other Ix72 must leave the rotor
        // short of a quarter revolution.
        EXPECT_GT(plant.position(), 4000) << "order " << order;
      } else {
        EXPECT_LT(plant.position(), 1000) << "order " << order;
      }
    }
  }
}

TEST(Commutation, AngleFromThePhaseRegister) {
  // 500 counts of a 2000-count cycle is a quarter, pi / 2. -500 wraps round to 3 pi / 2, and a
  // cycle of 0 counts gives angle 0.
  EXPECT_DOUBLE_EQ(commutationAngle(500, 1, 2000), std::numbers::pi / 2);
  EXPECT_DOUBLE_EQ(commutationAngle(500, 2, 4000), std::numbers::pi / 2);
  EXPECT_DOUBLE_EQ(commutationAngle(-500, 1, 2000), 3 * std::numbers::pi / 2);
  EXPECT_DOUBLE_EQ(commutationAngle(1234, 1, 0), 0);
}

// The cast truncates towards zero and stops at the type's limits. It gives 0 for NaN and for
// negatives into uint32_t. 9223372036854775807.0 is 2^63 as a double, one past INT64_MAX, so it
// saturates too.
TEST(SaturatingCast, OutOfRangeStopsAtTheLimitsAndNaNIsZero) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double value;
    int asInt;
    std::int64_t asInt64;
    std::uint32_t asWord;
  };
  const Case cases[] = {
      {0.0, 0, 0, 0},
      {-2.7, -2, -2, 0},
      {2.7, 2, 2, 2},
      {2147483647.0, 2147483647, 2147483647, 2147483647u},
      {2147483648.0, 2147483647, 2147483648, 2147483648u},
      {-2147483649.0, -2147483648, -2147483649, 0},
      {8.888e30, 2147483647, INT64_MAX, UINT32_MAX},
      {9223372036854775807.0, 2147483647, INT64_MAX, UINT32_MAX},
      {-8.888e30, -2147483648, INT64_MIN, 0},
      {inf, 2147483647, INT64_MAX, UINT32_MAX},
      {-inf, -2147483648, INT64_MIN, 0},
      {nan, 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(saturatingCast<int>(c.value), c.asInt) << c.value;
    EXPECT_EQ(saturatingCast<std::int64_t>(c.value), c.asInt64) << c.value;
    EXPECT_EQ(saturatingCast<std::uint32_t>(c.value), c.asWord) << c.value;
  }
  // saturatingRound rounds halves away from zero.
  EXPECT_EQ(saturatingRound<int>(2.5), 3);
  EXPECT_EQ(saturatingRound<int>(-2.5), -3);
}

}  // namespace
}  // namespace kelvane::sim
