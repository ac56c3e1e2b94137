/*
 * Turns a DesignRequest into controller gains. designGains picks the bandwidth (typed or
 * automatic) and derives the integral rate from it, then the sample extension and sample period,
 * and only then runs the torque or velocity formulas, since each step reads what the one before
 * wrote into g. An optional low-pass filter sets D1 and scales Ix30. The result is checked for
 * non-finite values, and the gains are capped and rounded to single precision before
 * recommendedTexts formats the ten values.
 */
#include "tuning/gain_design.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace kelvane::tuning {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kServoUnitsPerMs = 8388608.0;  // I10 counts this many per ms of servo period

// Servo period in ms from Ix60 and I10: with I10 = 4194304 and extension 0 this is 0.5 ms, and
// extension 1 doubles it to 1 ms.
double samplePeriodMs(double extension, int servoInterruptTime) {
  return (extension + 1.0) * servoInterruptTime / kServoUnitsPerMs;
}

// The share is indexed by the IntegralAction's value (None, Soft, Hard give 0, 1, 2). Torque mode,
// Soft and 10 Hz give 0.3 x 62.83 = 18.85 rad/s, and None always gives 0.
double integralRate(const DesignRequest& r, double bandwidthHz) {
  static constexpr double kTorque[] = {0.0, 0.3, 0.75};
  static constexpr double kVelocity[] = {0.0, 0.25, 0.5};
  const auto index = static_cast<size_t>(r.integral);
  const double share = r.mode == AmplifierMode::Torque ? kTorque[index] : kVelocity[index];
  return share * 2.0 * kPi * bandwidthHz;
}

// Caps only from above, so a negative gain passes unchanged.
double limited(double gain) {
  return std::min(gain, kGainLimit);
}

// The gains are kept in single precision, as the controller's settings are typed.
double single(double value) {
  return static_cast<float>(value);
}

// Reads bandwidth, damping, integral rate and sample period from g, so designGains must fill those
// first. A feed-forward not asked for is left at 0.
void designTorque(const DesignRequest& r, DesignedGains& g) {
  const double bw = g.bandwidthHz;
  const double zeta = g.damping;
  const double wi = g.integralRadPerS;
  const double t = g.samplePeriodMs;
  const double k = r.plantGain;
  const double s = 4 * kPi * zeta * bw * wi + 4 * kPi * kPi * bw * bw;
  g.ix30 = s * 524288.0 / (r.positionScale * k);
  g.ix31 = (4 * kPi * zeta * bw + wi) * 128.0 * r.positionScale / (0.001 * r.velocityScale * s * t);
  g.ix33 = 4 * kPi * kPi * bw * bw * (0.001 * t * 8388607.0) * wi / s;
  g.ix32 = r.velocityFeedForward ? r.velocityScale * g.ix31 / r.positionScale : 0.0;
  g.ix35 = r.accelFeedForward ? (67108864.0 / (r.positionScale * g.ix30 * k)) * 1000000.0 / (t * t) : 0.0;
}

void designVelocity(const DesignRequest& r, DesignedGains& g) {
  const double bw = g.bandwidthHz;
  const double zeta = g.damping;
  const double wi = g.integralRadPerS;
  const double t = g.samplePeriodMs;
  const double k = r.plantGain;
  const double tau = r.timeConstant;
  const double p = 4 * kPi * zeta * bw * wi + 4 * kPi * kPi * bw * bw;
  const double gain = tau * p / k;
  const double c1 = ((2 * zeta * 2 * kPi * bw + wi) * tau - 1.0) / (k * gain);
  const double c2 = 4 * kPi * kPi * bw * bw * wi * tau / (k * gain);
  g.ix30 = gain * 524288.0 / r.positionScale;
  g.ix31 = r.positionScale * 128.0 * c1 / (r.velocityScale * 0.001 * t);
  g.ix33 = 0.001 * t * 8388608.0 * c2;
  g.ix32 = r.velocityFeedForward ? (gain * c1 * k + 1.0) * 128.0 / (k * gain * 0.001 * t) : 0.0;
  g.ix35 = r.accelFeedForward ? tau * 128.0 * 1000000.0 / (k * gain * t * t) : 0.0;
}

bool allFinite(const DesignedGains& g) {
  for (double v : {g.bandwidthHz, g.samplePeriodMs, g.ix30, g.ix31, g.ix32, g.ix33, g.ix35, g.ix60, g.d1}) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

// A value such as -0.4 rounds to -0, which prints as "0" rather than "-0".
std::string wholeNumber(double value) {
  const double rounded = std::nearbyint(value);  // halves to even, as the controller's settings round
  char text[32];
  std::snprintf(text, sizeof text, "%.0f", rounded == 0 ? 0.0 : rounded);
  return text;
}

// A tiny negative such as -1e-10 would print as -0.00000000 and is shown as zero instead.
std::string coefficient(double value) {
  char text[48];
  std::snprintf(text, sizeof text, "%.8f", value);
  std::string s = text;
  if (s == "-0.00000000") s = "0.00000000";
  return s;
}

}  // namespace

double automaticTorqueBandwidth(double plantGain) {
  return std::max(1.5 * std::sqrt(plantGain) / (2 * kPi), 1.0);
}

double automaticVelocityBandwidth(double timeConstant) {
  return std::max(1.0 / (2.5 * 2 * kPi * timeConstant), 1.0);
}

double automaticTorqueExtension(double bandwidthHz, int servoInterruptTime) {
  // At 10 Hz with I10 = 4194304: 1.5 / (18 x 62.83) s is 1.326 ms, times 2 servo periods per ms,
  // less 1, gives n = 1.65, which the steps below round down to 1.
  double n = 1.5 / (18 * 2 * kPi * bandwidthHz) * 1000.0 * kServoUnitsPerMs / servoInterruptTime - 1.0;
  if (n < 0) return 0;
  if (n < 1) return n;  // between 0 and 1 the extension stays as computed
  if (n < 3) return 1;
  if (n < 7) return 3;
  if (n < 15) return 7;
  if (n < 31) return 15;
  return n;
}

double automaticVelocityExtension(double bandwidthHz, double timeConstant, int servoInterruptTime) {
  const double desired = std::min(1.0 / (8 * 2 * kPi * bandwidthHz), timeConstant / 2.0);  // [s]
  const double n = desired * 1000.0 * kServoUnitsPerMs / servoInterruptTime - 1.0;
  return std::clamp(n, 0.0, 31.0);
}

DesignOutcome designGains(const DesignRequest& r) {
  DesignOutcome outcome;
  DesignedGains& g = outcome.gains;
  const bool torque = r.mode == AmplifierMode::Torque;
  g.bandwidthHz = r.bandwidthHz;
  g.damping = r.damping;
  if (r.autoBandwidth) {
    // Velocity mode keeps one decimal: tau = 0.01 s gives 6.366 Hz, designed as 6.4 Hz.
    g.bandwidthHz =
        torque ? automaticTorqueBandwidth(r.plantGain) : automaticVelocityBandwidth(r.timeConstant);
    // The design goes on from the bandwidth field, which shows velocity mode's choice with one decimal.
    g.bandwidthHz = torque ? single(g.bandwidthHz) : std::round(g.bandwidthHz * 10.0) / 10.0;
    // The automatic bandwidth always designs for critical damping, whatever r.damping holds.
    g.damping = 1.0;
  }
  g.integralRadPerS = integralRate(r, g.bandwidthHz);
  g.ix60 = r.sampleExtension;
  if (r.autoSamplePeriod) {
    g.ix60 = torque ? automaticTorqueExtension(g.bandwidthHz, r.servoInterruptTime)
                    : automaticVelocityExtension(g.bandwidthHz, r.timeConstant, r.servoInterruptTime);
  }
  g.samplePeriodMs = samplePeriodMs(g.ix60, r.servoInterruptTime);
  // Checked after bandwidth and sample period are filled, so the failed outcome still carries
  // them. In velocity mode a zero K or tau shows up instead as non-finite gains, caught below.
  if (torque && r.plantGain == 0) {
    outcome.failure = DesignFailure::ZeroPlantGain;
    return outcome;
  }
  if (torque) {
    designTorque(r, g);
  } else {
    designVelocity(r, g);
  }
  if (r.lowPass) {
    // At 10 Hz x is 2.274 ms. With T = 0.5 ms, D1 = -2.274 / 2.774 = -0.820, and Ix30 is scaled by
    // 1 + D1 = 0.180.
    const double x = 1.0 / (7 * 2 * kPi * g.bandwidthHz);  // [s]
    g.d1 = -x / (g.samplePeriodMs / 1000.0 + x);
    g.ix30 *= 1.0 + g.d1;
  }
  // A failed outcome returns its gains neither capped nor rounded.
  if (!allFinite(g)) {
    outcome.failure = DesignFailure::Arithmetic;
    return outcome;
  }
  for (double* gain : {&g.ix30, &g.ix31, &g.ix32, &g.ix33, &g.ix35}) *gain = single(limited(*gain));
  g.ix60 = single(g.ix60);
  for (double* c : {&g.n1, &g.n2, &g.d1, &g.d2}) *c = single(*c);
  return outcome;
}

std::array<std::string, 10> recommendedTexts(const DesignedGains& g) {
  return {wholeNumber(g.ix30), wholeNumber(g.ix31), wholeNumber(g.ix32), wholeNumber(g.ix33),
          wholeNumber(g.ix35), wholeNumber(g.ix60), coefficient(g.n1),   coefficient(g.n2),
          coefficient(g.d1),   coefficient(g.d2)};
}

}  // namespace kelvane::tuning
