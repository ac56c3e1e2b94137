// The gain arithmetic: automatic choices, both modes' formulas against the closed loop they are designed for,
// the low-pass correction, the result texts and the failures.

#include "tuning/gain_design.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace kelvane::tuning {
namespace {

constexpr int kFactoryI10 = 3713707;  // the factory servo period, 0.4427 ms

TEST(AutomaticChoices, BandwidthAndSampleExtension) {
  EXPECT_NEAR(automaticTorqueBandwidth(100), 1.5 * 10 / (2 * std::numbers::pi), 1e-9);
  EXPECT_NEAR(automaticTorqueBandwidth(100), 2.39, 0.005);
  EXPECT_DOUBLE_EQ(automaticTorqueBandwidth(0.1), 1.0);
  EXPECT_NEAR(automaticVelocityBandwidth(0.01), 6.37, 0.01);
  EXPECT_DOUBLE_EQ(automaticVelocityBandwidth(10), 1.0);

  // n = 5.2 (torque: 1.5 / (18 x 2 pi BW) x 1000 x 8388608 / I10 - 1 = 5.2): rounded down to 3 in torque
  // mode; velocity mode keeps 5.2.
  const double bwTorque = 1.5 / (18 * 2 * std::numbers::pi * 6.2 / 1000 / 8388608 * kFactoryI10);
  EXPECT_DOUBLE_EQ(automaticTorqueExtension(bwTorque, kFactoryI10), 3);
  const double tau = 2 * 6.2 * kFactoryI10 / 8388608.0 / 1000;  // tau / 2 gives n = 5.2
  EXPECT_NEAR(automaticVelocityExtension(1, tau, kFactoryI10), 5.2, 1e-9);

  struct Bucket {
    double n;
    double chosen;
  };
  for (const Bucket& b :
       {Bucket{-3, 0}, Bucket{0.5, 0.5}, Bucket{1, 1}, Bucket{2.9, 1}, Bucket{6.99, 3}, Bucket{7, 7},
        Bucket{14.9, 7}, Bucket{15, 15}, Bucket{30.9, 15}, Bucket{40.5, 40.5}}) {
    const double bw = 1.5 / (18 * 2 * std::numbers::pi * (b.n + 1) / 1000 / 8388608 * kFactoryI10);
    EXPECT_NEAR(automaticTorqueExtension(bw, kFactoryI10), b.chosen, 1e-9) << b.n;
  }
  EXPECT_DOUBLE_EQ(automaticVelocityExtension(0.01, 10, kFactoryI10), 31);
  EXPECT_DOUBLE_EQ(automaticVelocityExtension(1000, 0.0001, kFactoryI10), 0);
}

DesignRequest torqueRequest(double k, double bw, double zeta) {
  DesignRequest r;
  r.mode = AmplifierMode::Torque;
  r.plantGain = k;
  r.bandwidthHz = bw;
  r.damping = zeta;
  r.servoInterruptTime = kFactoryI10;
  return r;
}

// The continuous loop the servo law makes of the gains on K/s^2: Kp = Ix30 Ix08 K / 2^19 per count and
// Kd = Ix30 Ix09 Ix31 K / (2^19 x 128 T) per count/ms, so wn^2 = Kp and 2 zeta wn = Kd.
TEST(TorqueDesign, ClosesTheRequestedSecondOrderLoop) {
  struct Case {
    double k, bw, zeta;
  };
  for (const Case& c : {Case{5000, 5, 0.5}, Case{20000, 15, 0.7}, Case{60000, 30, 1.0}, Case{100, 1, 2}}) {
    const auto outcome = designGains(torqueRequest(c.k, c.bw, c.zeta));
    ASSERT_EQ(outcome.failure, DesignFailure::None);
    const auto& g = outcome.gains;
    const double wn = 2 * std::numbers::pi * c.bw;
    const double kp = g.ix30 * 96 * c.k / 524288.0;                                             // [1/s^2]
    const double kd = g.ix30 * 96 * g.ix31 * c.k * g.samplePeriodMs / 1000 / (524288.0 * 128);  // [1/s]
    EXPECT_NEAR(kp, wn * wn, 1e-4 * wn * wn) << c.bw;
    EXPECT_NEAR(kd, 2 * c.zeta * wn, 1e-4 * wn) << c.bw;
    EXPECT_EQ(g.ix32, 0);
    EXPECT_EQ(g.ix33, 0);
    EXPECT_EQ(g.ix35, 0);
  }
}

TEST(TorqueDesign, IntegralFeedForwardAndLowPass) {
  auto r = torqueRequest(20000, 10, 0.7);
  r.integral = IntegralAction::Hard;
  r.velocityFeedForward = true;
  r.accelFeedForward = true;
  const auto plain = designGains(r).gains;
  EXPECT_NEAR(plain.integralRadPerS, 0.75 * 2 * std::numbers::pi * 10, 1e-9);
  EXPECT_GT(plain.ix33, 0);
  EXPECT_NEAR(plain.ix32, plain.ix31, 1e-3);  // Ix08 = Ix09
  EXPECT_GT(plain.ix35, 0);
  r.lowPass = true;
  const auto filtered = designGains(r).gains;
  const double x = 1 / (7 * 2 * std::numbers::pi * 10);
  const double d1 = -x / (plain.samplePeriodMs / 1000 + x);
  EXPECT_NEAR(filtered.d1, d1, 1e-6);
  EXPECT_NEAR(filtered.ix30, plain.ix30 * (1 + d1), 1e-2 * plain.ix30 * (1 + d1));
  EXPECT_EQ(filtered.n1, 0);
  EXPECT_EQ(filtered.n2, 0);
  EXPECT_EQ(filtered.d2, 0);
}

TEST(TorqueDesign, AutomaticBandwidthSetsDampingOneAndGainsAreLimited) {
  auto r = torqueRequest(100, 50, 0.5);
  r.autoBandwidth = true;
  const auto g = designGains(r).gains;
  EXPECT_NEAR(g.bandwidthHz, 2.387, 0.001);
  EXPECT_EQ(g.damping, 1.0);
  // A plant that barely moves asks for a gain beyond the controller's range: it stops at 8388607.
  const auto huge = designGains(torqueRequest(0.001, 100, 1)).gains;
  EXPECT_EQ(huge.ix30, kGainLimit);
}

TEST(DesignFailures, ZeroGainAndArithmetic) {
  EXPECT_EQ(designGains(torqueRequest(0, 10, 0.7)).failure, DesignFailure::ZeroPlantGain);
  DesignRequest v;
  v.mode = AmplifierMode::Velocity;
  v.plantGain = 30;
  v.timeConstant = 0;  // no time constant: the design divides by zero
  v.servoInterruptTime = kFactoryI10;
  EXPECT_EQ(designGains(v).failure, DesignFailure::Arithmetic);
  v.timeConstant = 0.01;
  v.plantGain = 0;
  EXPECT_EQ(designGains(v).failure, DesignFailure::Arithmetic);
}

TEST(VelocityDesign, AutomaticChoicesAndTheFormulas) {
  DesignRequest r;
  r.mode = AmplifierMode::Velocity;
  r.plantGain = 30;
  r.timeConstant = 0.01;
  r.servoInterruptTime = kFactoryI10;
  r.autoBandwidth = true;
  r.autoSamplePeriod = true;
  r.integral = IntegralAction::Soft;
  const auto g = designGains(r).gains;
  EXPECT_DOUBLE_EQ(g.bandwidthHz, 6.4);  // one decimal, as the field shows it
  EXPECT_EQ(g.damping, 1.0);
  EXPECT_NEAR(g.integralRadPerS, 0.25 * 2 * std::numbers::pi * 6.4, 1e-9);
  const double wn = 2 * std::numbers::pi * 6.4;
  const double p = 2 * wn * g.integralRadPerS + wn * wn;
  const double gain = 0.01 * p / 30;
  EXPECT_NEAR(g.ix30, gain * 524288 / 96, 1e-3 * g.ix30);
  const double n = std::min(1 / (8 * wn), 0.005) * 1000 * 8388608 / kFactoryI10 - 1;
  EXPECT_NEAR(g.ix60, n, 1e-4);
  EXPECT_NEAR(g.samplePeriodMs, (n + 1) * kFactoryI10 / 8388608.0, 1e-6);
}

TEST(RecommendedTexts, WholeNumbersThenEightDecimals) {
  DesignedGains g;
  g.ix30 = 2430.4;
  g.ix31 = -7697.5;  // halves go to the even neighbour
  g.ix32 = 0;
  g.ix33 = 12.5;
  g.ix35 = 8388607;
  g.ix60 = 5.2;
  g.d1 = -0.782654321;
  g.n1 = -0.0;
  const auto t = recommendedTexts(g);
  EXPECT_EQ(t, (std::array<std::string, 10>{"2430", "-7698", "0", "12", "8388607", "5", "0.00000000",
                                            "0.00000000", "-0.78265432", "0.00000000"}));
}

}  // namespace
}  // namespace kelvane::tuning
