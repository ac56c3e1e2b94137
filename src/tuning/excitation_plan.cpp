#include "tuning/excitation_plan.h"

#include <algorithm>
#include <cmath>

#include "tuning/tuning_common.h"

namespace kelvane::tuning {

namespace {

constexpr double kLongestPushS = 3.0;

// Time [s] a torque motor takes to cover `distance` from rest under a net acceleration `net` [cts/s^2] with
// viscous friction `viscous` [1/s] (no longer than the longest push).
double pushTime(double net, double viscous, double distance) {
  if (viscous <= 0) return std::min(kLongestPushS, std::sqrt(2 * distance / net));
  const double finalSpeed = net / viscous;
  auto covered = [&](double t) { return finalSpeed * (t - (1 - std::exp(-viscous * t)) / viscous); };
  if (covered(kLongestPushS) < distance) return kLongestPushS;
  double low = 0, high = kLongestPushS;
  for (int i = 0; i < 60; ++i) {
    const double mid = (low + high) / 2;
    (covered(mid) < distance ? low : high) = mid;
  }
  return high;
}

ExcitationPlan refuse(double travelNeeded, std::string reason) {
  ExcitationPlan plan;
  plan.travelNeeded = std::ceil(travelNeeded);
  plan.reason = std::move(reason);
  return plan;
}

std::string tooShort(double needed) {
  return "The allowed motor travel is too short for enough samples of this motor's motion. Allow at least " +
         plainNumber(std::ceil(needed)) + " counts of travel (Max allowed motor travel) and try again.";
}

ExcitationPlan planTorque(const PlantEstimate& p, const ExcitationLimits& l) {
  const double budget = kPushShareOfTravel * l.maxTravel;
  const double friction = std::max(0.0, p.coulomb);
  if (l.maxOutput <= 1.1 * friction) {
    return refuse(0, "The excitation magnitude allowed barely overcomes this motor's dry friction (about " +
                         plainNumber(std::round(friction)) +
                         " output units). Raise the excitation magnitude and try again.");
  }
  const double target = kTargetPushSamples * l.sampleS;
  double e = friction + 2 * budget / (p.gain * target * target);
  // Well beyond dry friction, so the drive and not the friction sets the motion.
  e = std::clamp(e, std::min(l.maxOutput, 2 * friction + 5), l.maxOutput);
  const double net = p.gain * (e - friction);
  const double time = pushTime(net, p.viscous, budget);
  ExcitationPlan plan;
  plan.excitation = std::round(e);
  plan.pushSamples = time / l.sampleS;
  if (plan.pushSamples < kMinPushSamples) {
    const double least = kMinPushSamples * l.sampleS;
    return refuse(net * least * least / 2 / kPushShareOfTravel,
                  tooShort(net * least * least / 2 / kPushShareOfTravel));
  }
  plan.ok = true;
  plan.pushTravel = budget;
  plan.timeMs =
      std::round(1000 * std::min(kLongestPushS, std::max(1.5 * time, 2 * kMinPushSamples * l.sampleS)));
  return plan;
}

ExcitationPlan planVelocity(const PlantEstimate& p, const ExcitationLimits& l) {
  const double budget = kPushShareOfTravel * l.maxTravel;
  const double tau = std::max(p.timeConstant, 2 * l.sampleS);
  // Long enough for the speed to settle: the last quarter of the push lies beyond six time constants.
  const double time = std::min(kLongestPushS, std::max(8 * tau, 2 * kMinPushSamples * l.sampleS));
  double e = std::min(l.maxOutput, budget / (p.gain * (time - tau)));
  // At least two counts per sample at full speed, or the speed is lost in the counts.
  const double least = 2 / (p.gain * l.sampleS);
  if (e < least) {
    const double needed = p.gain * least * (time - tau) / kPushShareOfTravel;
    return refuse(needed, tooShort(needed));
  }
  ExcitationPlan plan;
  plan.ok = true;
  plan.excitation = std::round(e);
  plan.timeMs = std::round(1000 * time);
  plan.pushTravel = budget;
  plan.pushSamples = time / l.sampleS;
  return plan;
}

}  // namespace

ExcitationPlan planExcitation(const PlantEstimate& plant, const ExcitationLimits& limits) {
  if (!(plant.gain > 0) || limits.sampleS <= 0) return refuse(0, "No usable motion was measured.");
  return plant.mode == AmplifierMode::Torque ? planTorque(plant, limits) : planVelocity(plant, limits);
}

double followableMoveTime(const PlantEstimate& plant, const LoopInPlace& loop, double distance) {
  constexpr double kLongest = 20.0;
  const double kp = loop.ix30 * loop.ix08 / 524288.0;  // [output units per count]
  if (kp <= 0 || !(plant.gain > 0)) return kLongest;
  const double updateS = (loop.ix60 + 1) * loop.i10 / 8388608.0 / 1000.0;
  const double kd = loop.ix30 * loop.ix09 * loop.ix31 / (524288.0 * 128.0) * updateS;  // [units per cts/s]
  const double allowed = loop.ix11 > 0 ? 0.25 * loop.ix11 / 16 : 500;
  for (double t = 0.1; t < kLongest; t *= 1.2) {
    const double v = 1.5 * distance / t;  // the smooth path's top speed and acceleration
    const double a = 5.8 * distance / (t * t);
    const double drive = plant.mode == AmplifierMode::Torque ? (a + plant.viscous * v) / plant.gain
                                                             : (v + plant.timeConstant * a) / plant.gain;
    if ((drive + kd * v) / kp <= allowed) return t;
  }
  return kLongest;
}

}  // namespace kelvane::tuning
