// Identification from synthetic excitation records whose plant is known exactly.

#include "tuning/plant_identification.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kelvane::tuning {
namespace {

constexpr int kI10 = 3713707;
const double kServoS = kI10 / 8388608.0 / 1000.0;

// Position of a pure inertia K/s^2 under output e, sampled every servo cycle from rest.
ExcitationRecord inertiaRecord(double k, double e, int samples) {
  ExcitationRecord r;
  r.excitation = e;
  r.servoInterruptTime = kI10;
  for (int i = 0; i < samples; ++i) {
    const double t = i * kServoS;
    r.position.push_back(static_cast<float>(0.5 * k * e * t * t));
  }
  return r;
}

// Position of a velocity amplifier K/(s(tau s + 1)).
ExcitationRecord velocityRecord(double k, double tau, double e, int samples) {
  ExcitationRecord r;
  r.excitation = e;
  r.servoInterruptTime = kI10;
  for (int i = 0; i < samples; ++i) {
    const double t = i * kServoS;
    r.position.push_back(static_cast<float>(k * e * (t - tau * (1 - std::exp(-t / tau)))));
  }
  return r;
}

TEST(Identification, TorqueModeFindsTheAccelerationPerOutputUnit) {
  for (double k : {5000.0, 20000.0, 60000.0}) {
    for (double e : {327.0, -1638.0}) {
      const auto id = identifyPlant(AmplifierMode::Torque, inertiaRecord(k, e, 120));
      EXPECT_NEAR(id.gain, k, 0.02 * k) << k << " " << e;
      EXPECT_EQ(id.timeConstant, 0);
    }
  }
}

TEST(Identification, VelocityModeFindsFinalSpeedAndTimeConstant) {
  for (double tau : {0.005, 0.01, 0.03}) {
    const int samples = static_cast<int>(8 * tau / kServoS);
    const auto id = identifyPlant(AmplifierMode::Velocity, velocityRecord(30, tau, 1638, samples));
    EXPECT_NEAR(id.gain, 30, 0.3) << tau;
    // The first sample whose step passes 63 % of the largest: about one time constant and a sample in.
    EXPECT_NEAR(id.timeConstant, tau, 2.5 * kServoS) << tau;
  }
}

TEST(Identification, TooShortARecordGivesNoGain) {
  ExcitationRecord r;
  r.position = {1.0f};
  r.excitation = 100;
  r.servoInterruptTime = kI10;
  EXPECT_FALSE(std::isfinite(identifyPlant(AmplifierMode::Torque, r).gain));
  EXPECT_DOUBLE_EQ(travelOf({10.0f, 4.0f, -30.0f}), 40.0);
}

}  // namespace
}  // namespace kelvane::tuning
