/*
 * Turns a cutoff, or a notch's zero and pole frequencies, into the controller's filter
 * coefficients at the loop's sample period. It scales the proportional gain so that Kp times the
 * filter's gain at zero frequency stays at the unfiltered Kp; removeFilter divides that scaling
 * back out.
 */
#include "tuning/filter_design.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kelvane::tuning {

namespace {
constexpr double kPi = std::numbers::pi;
constexpr double kSqrt2 = 1.414;  // the second-order filter's damping is 1.414 / 2
constexpr double kGainLimit = 8388607.0;
constexpr double kConservativeGain = 50000.0;
}  // namespace

double loopSamplePeriodS(double ix60, int servoInterruptTime) {
  // I10 divided by 8388608 is the servo cycle in milliseconds: 3713707 gives about 0.443 ms, so
  // Ix60 = 0 gives a Ts of about 0.000443 s.
  const double servoS = servoInterruptTime / 8388608.0 / 1000.0;
  return (ix60 + 1.0) * servoS;
}

FilterCoefficients firstOrderLowPass(double kp, double cutoffHz, double ts) {
  FilterCoefficients f;
  const double tau = 1.0 / (2 * kPi * cutoffHz);
  f.d1 = -tau / (tau + ts);
  // Kp is multiplied by 1 + D1, which keeps the DC gain: at 100 Hz and a Ts of 0.000443 s, tau is
  // about 0.00159 s, D1 is about -0.782 and Kp is multiplied by about 0.218.
  f.kp = kp * ts / (tau + ts);
  return f;
}

FilterCoefficients secondOrderLowPass(double kp, double cutoffHz, double ts) {
  FilterCoefficients f;
  const double w = 2 * kPi * cutoffHz;
  const double den = 1 + kSqrt2 * w * ts + w * w * ts * ts;
  f.d1 = -(2 + kSqrt2 * w * ts) / den;
  f.d2 = 1 / den;
  f.kp = kp * w * w * ts * ts / den;
  return f;
}

NotchFrequencies automaticNotch(double resonanceHz) {
  return {std::nearbyint(0.9 * resonanceHz), 0.1, std::nearbyint(1.45 * resonanceHz), 0.8};
}

FilterCoefficients notchFilter(double kp, const NotchFrequencies& n, double ts) {
  FilterCoefficients f;
  const double wz = 2 * kPi * n.zeroHz;
  const double wp = 2 * kPi * n.poleHz;
  const double nz = 1 + wz * wz * ts * ts + 2 * n.zeroDamping * wz * ts;
  f.n1 = -(2 + 2 * n.zeroDamping * wz * ts) / nz;
  f.n2 = 1 / nz;
  const double dp = 1 + wp * wp * ts * ts + 2 * n.poleDamping * wp * ts;
  f.d1 = -(2 + 2 * n.poleDamping * wp * ts) / dp;
  f.d2 = 1 / dp;
  f.kp = kp * (n.poleHz * n.poleHz) / (n.zeroHz * n.zeroHz) * nz / dp;
  return f;
}

Removal removeFilter(double kp, double n1, double n2, double d1, double d2) {
  Removal r;
  if (d1 == 0 && d2 == 0) return r;
  r.needed = true;
  r.kp = kp;
  if (kp > 0) {
    // The ratio undoes the DC scaling the design functions applied; the floor keeps a zero or
    // negative denominator from dividing.
    const double ratio = std::max((1 + d1 + d2) / (1 + n1 + n2), 1e-9);
    r.kp = std::nearbyint(kp / ratio);
  }
  if (std::fabs(r.kp) > kGainLimit) {
    r.kp = kConservativeGain;
    r.replacedTooHigh = true;
  }
  return r;
}

}  // namespace kelvane::tuning
