#include "physics/plant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "physics/servo_law.h"

namespace kelvane::sim {
namespace {

constexpr double kServoS = 3713707.0 / 8388608.0 / 1000.0;  // factory servo period [s]

void run(MotorPlant& plant, const AmpInput& in, double seconds) {
  const int cycles = static_cast<int>(std::lround(seconds / kServoS));
  for (int k = 0; k < cycles; ++k) plant.step(in, kServoS);
}

TEST(MotorPlant, TorqueModeAcceleratesAtGainTimesInput) {
  PlantParams p;
  p.gain = 5000;
  MotorPlant plant(p);
  run(plant, {.phaseA = 100, .enabled = true}, 0.1);
  const double t = std::lround(0.1 / kServoS) * kServoS;
  EXPECT_NEAR(plant.velocity(), 5000 * 100 * t, 1e-6);
  EXPECT_NEAR(plant.position(), 0.5 * 5000 * 100 * t * t, 1e-3);
}

TEST(MotorPlant, VelocityModeReachesGainTimesInputWithItsTimeConstant) {
  PlantParams p;
  p.ampMode = AmpMode::Velocity;
  p.gain = 30;
  p.velocityTimeConstantS = 0.01;
  MotorPlant plant(p);
  run(plant, {.phaseA = 1000, .enabled = true}, 0.01);
  EXPECT_NEAR(plant.velocity() / 30000, 1 - std::exp(-1.0), 0.03);
  run(plant, {.phaseA = 1000, .enabled = true}, 0.2);
  EXPECT_NEAR(plant.velocity(), 30000, 1);
}

TEST(MotorPlant, DisabledFaultedOrBelowFrictionItDoesNotMove) {
  PlantParams p;
  p.coulombOutput = 50;
  struct Case {
    const char* name;
    AmpInput in;
    bool fault;
  };
  const Case cases[] = {
      {"disabled", {.phaseA = 1000, .enabled = false}, false},
      {"amplifier fault", {.phaseA = 1000, .enabled = true}, true},
      {"below Coulomb friction", {.phaseA = 49, .enabled = true}, false},
      {"below Coulomb friction, negative", {.phaseA = -49, .enabled = true}, false},
  };
  for (const auto& c : cases) {
    p.ampFault = c.fault;
    MotorPlant plant(p);
    run(plant, c.in, 0.2);
    EXPECT_EQ(plant.position(), 0) << c.name;
  }
}

TEST(MotorPlant, InputOffsetAndOutputSignActOnTheAmplifierInput) {
  struct Case {
    double offset;
    int sign;
    double input;
    double direction;  // expected sign of the motion, 0 = stays
  };
  const Case cases[] = {{0, 1, 100, 1}, {0, -1, 100, -1}, {-100, 1, 100, 0}, {300, 1, -100, 1}};
  for (const auto& c : cases) {
    PlantParams p;
    p.inputOffsetOutput = c.offset;
    p.outputSign = c.sign;
    MotorPlant plant(p);
    run(plant, {.phaseA = c.input, .enabled = true}, 0.05);
    const double moved = plant.position();
    EXPECT_EQ((moved > 0) - (moved < 0), c.direction) << c.offset << " " << c.sign << " " << c.input;
  }
}

TEST(MotorPlant, CoulombFrictionStopsACoastingMotorWithoutReversing) {
  PlantParams p;
  p.coulombOutput = 10;
  MotorPlant plant(p);
  run(plant, {.phaseA = 1000, .enabled = true}, 0.005);
  ASSERT_GT(plant.velocity(), 0);
  run(plant, {.enabled = true}, 2.0);
  EXPECT_EQ(plant.velocity(), 0);
  const double stopped = plant.position();
  run(plant, {.enabled = true}, 0.1);
  EXPECT_EQ(plant.position(), stopped);
}

// With Coulomb and viscous friction together, a held drive runs the motor at K(|u| - c)/f: the running
// friction is c whatever the step and the damping (a half-explicit step made it c.fT/(1 - e^(-fT)), 4.6 % too
// much at f = 200/s).
TEST(MotorPlant, SteadySpeedUnderCoulombAndViscousFrictionIsExact) {
  struct Case {
    double viscousPerS, coulombOutput, input, stepS;
  };
  const Case cases[] = {
      {200, 50, 1000, kServoS}, {200, 50, -1000, kServoS},    {20, 10, 300, kServoS},
      {1000, 20, 500, kServoS}, {200, 50, 1000, 4 * kServoS}, {5, 30, 60, kServoS},
      {200, 0, 1000, kServoS},
  };
  for (const Case& c : cases) {
    PlantParams p;
    p.gain = 20000;
    p.viscousPerS = c.viscousPerS;
    p.coulombOutput = c.coulombOutput;
    MotorPlant plant(p);
    const int steps = static_cast<int>(std::ceil(12.0 / c.viscousPerS / c.stepS));
    for (int k = 0; k < steps; ++k) plant.step({.phaseA = c.input, .enabled = true}, c.stepS);
    const double expected =
        std::copysign(p.gain * (std::abs(c.input) - c.coulombOutput) / c.viscousPerS, c.input);
    EXPECT_NEAR(plant.velocity(), expected, 1e-3 * std::abs(expected))
        << "f " << c.viscousPerS << " c " << c.coulombOutput << " u " << c.input << " dt " << c.stepS;
  }
}

// Coasting under both frictions, the motor stops where the exact solution says and stays there.
TEST(MotorPlant, CoastingUnderBothFrictionsStopsAtTheExactDistance) {
  PlantParams p;
  p.gain = 20000;
  p.viscousPerS = 50;
  p.coulombOutput = 10;
  MotorPlant plant(p);
  // Bring it to speed, then let it coast from a known state.
  run(plant, {.phaseA = 500, .enabled = true}, 0.2);
  const double x0 = plant.position(), v0 = plant.velocity();
  ASSERT_GT(v0, 0);
  run(plant, {.enabled = true}, 1.0);
  // v' = -c - f v from v0: stops after ln(1 + f v0 / c)/f, having run (v0 - c t)/f.
  const double c = p.gain * p.coulombOutput, f = p.viscousPerS;
  const double tStop = std::log1p(f * v0 / c) / f;
  EXPECT_EQ(plant.velocity(), 0);
  EXPECT_NEAR(plant.position() - x0, (v0 - c * tStop) / f, 1e-6 * v0 / f);
}

// A held current vector pulls the rotor to the vector's electrical angle; rotating the vector by 60 degrees
// moves the rotor a sixth of a commutation cycle, in a direction set by the phase order.
TEST(MotorPlant, BrushlessRotorFollowsAHeldCurrentVector) {
  for (int order : {1, -1}) {
    PlantParams p;
    p.kind = MotorKind::Brushless;
    p.poles = 8;
    p.countsPerRev = 8000;  // 2000 per commutation cycle
    p.viscousPerS = 60;
    p.coulombOutput = 5;
    p.phaseOrder = order;
    MotorPlant plant(p);
    double last = 0;
    for (int k = 0; k <= 6; ++k) {
      const double angle = k * std::numbers::pi / 3;
      const AmpInput in{.phaseA = 3000 * std::cos(angle),
                        .phaseB = 3000 * std::cos(angle - 2 * std::numbers::pi / 3),
                        .enabled = true};
      run(plant, in, 1.0);
      if (k > 0) {
        EXPECT_NEAR(plant.position() - last, order * 2000.0 / 6, 15) << "order " << order << " step " << k;
      }
      last = plant.position();
    }
  }
}

TEST(MotorPlant, IndexPulseOncePerRevolutionAtItsPosition) {
  PlantParams p;
  p.indexPositionCts = 100;
  p.countsPerRev = 1000;
  p.encoderDirection = -1;
  MotorPlant plant(p);
  int seen = 0;
  double at = 0;
  for (int k = 0; k < 4000; ++k) {
    plant.step({.phaseA = 10, .enabled = true}, kServoS);
    if (plant.indexSeen()) {
      if (seen == 0) at = plant.indexEdges();
      ++seen;
    }
    if (plant.position() > 2500) break;
  }
  EXPECT_EQ(seen, 3);   // at 100, 1100 and 2100
  EXPECT_EQ(at, -100);  // reported in encoder edges, which count down here
}

TEST(MotorPlant, SwitchesAndFaultLine) {
  PlantParams p;
  p.positiveLimitCts = 500;
  p.negativeLimitCts = -500;
  p.homeFlagCts = 200;
  MotorPlant plant(p);
  EXPECT_FALSE(plant.positiveLimit() || plant.negativeLimit() || plant.homeFlag());
  EXPECT_TRUE(plant.faultLineHigh());  // low-true fault line, no fault
  plant.setPosition(300);
  EXPECT_TRUE(plant.homeFlag());
  plant.setPosition(500);
  EXPECT_TRUE(plant.positiveLimit());
  plant.setPosition(-600);
  EXPECT_TRUE(plant.negativeLimit());
  plant.params().ampFault = true;
  EXPECT_FALSE(plant.faultLineHigh());
}

TEST(MotorPlant, ResolverReadsTheAbsoluteShaftAngle) {
  PlantParams p;
  p.resolver = true;
  p.countsPerRev = 4000;
  p.resolverCountsPerRev = 4096;
  MotorPlant plant(p);
  plant.setPosition(1000);
  EXPECT_EQ(plant.resolverReading(), 1024);
  plant.setPosition(-1000);
  EXPECT_EQ(plant.resolverReading(), 3072);
}

// The discrete loop on a pure inertia: the torque-mode design formulas for 10 Hz and damping 0.7 give an
// overshoot near the continuous design's 4.6 % and a peak near pi / (wn sqrt(1 - zeta^2)) = 70 ms.
TEST(MotorPlant, TorqueModeDesignGivesItsStepResponseOnAPureInertia) {
  for (double k : {500.0, 20000.0}) {
    const double bw = 10, zeta = 0.7, t_ms = kServoS * 1000;
    const double s = 4 * std::numbers::pi * std::numbers::pi * bw * bw;
    ServoGains g;
    g.ix30 = s * 524288 / (96 * k);
    g.ix31 = 4 * std::numbers::pi * zeta * bw * 128 * 96 / (0.001 * 96 * s * t_ms);
    PlantParams p;
    p.gain = k;
    p.viscousPerS = 0;
    p.coulombOutput = 0;
    MotorPlant plant(p);
    ServoLaw law;
    const double step = 10000;
    double previous = 0, peak = 0, peakTime = 0;
    for (int c = 1; c < 1000; ++c) {
      const double measured = std::floor(plant.position());
      const double u =
          law.update(g, {.followingError = step - measured, .actualVelocity = measured - previous});
      previous = measured;
      plant.step({.phaseA = u, .enabled = true}, kServoS);
      if (plant.position() > peak) {
        peak = plant.position();
        peakTime = c * kServoS;
      }
    }
    const double overshoot = (peak - step) / step * 100;
    const double expectedPeak = std::numbers::pi / (2 * std::numbers::pi * bw * std::sqrt(1 - zeta * zeta));
    EXPECT_NEAR(overshoot, 4.6, 1.5) << "K " << k;
    EXPECT_NEAR(peakTime, expectedPeak, 0.1 * expectedPeak) << "K " << k;
  }
}

TEST(MotorPlant, TwoMassPlantRingsAtItsResonance) {
  PlantParams p;
  p.loadInertiaRatio = 1;
  p.resonanceHz = 50;
  p.resonanceDamping = 0.01;
  MotorPlant plant(p);
  // A short push, then count the zero crossings of the spring's stretch over 0.2 s.
  run(plant, {.phaseA = 1000, .enabled = true}, 0.002);
  int crossings = 0;
  double last = plant.position() - plant.loadPosition();
  for (int k = 0; k < std::lround(0.2 / kServoS); ++k) {
    plant.step({.enabled = true}, kServoS);
    const double stretch = plant.position() - plant.loadPosition();
    if ((stretch > 0) != (last > 0)) ++crossings;
    last = stretch;
  }
  EXPECT_NEAR(crossings / 2.0 / 0.2, 50, 3);
}

}  // namespace
}  // namespace kelvane::sim
