#pragma once
// Choosing the excitation from what a probe found: the output, the time and the push travel that give each
// direction enough samples (and, for a velocity amplifier, a settled speed) inside the travel the user
// allows; and how slowly the way back must go for the loop in place to follow it.

#include <string>

#include "tuning/gain_design.h"

namespace kelvane::tuning {

// What is known of the motor so far (a probe or an earlier run).
struct PlantEstimate {
  AmplifierMode mode = AmplifierMode::Torque;
  double gain = 0;          // torque [cts/s^2 per output unit], velocity [cts/s per output unit]
  double coulomb = 0;       // [output units]
  double viscous = 0;       // [1/s]
  double timeConstant = 0;  // [s] velocity mode
};

// The user's settings, which the plan never exceeds.
struct ExcitationLimits {
  double maxOutput = 1638;  // [output units] the excitation magnitude
  double maxTravel = 4000;  // [cts] the whole excursion from the start, either way
  double minTravel = 400;   // [cts]
  double sampleS = 0.000442;
};

struct ExcitationPlan {
  bool ok = false;
  double excitation = 0;    // E [output units]
  double timeMs = 0;        // the longest push [ms]
  double pushTravel = 0;    // [cts] the push ends here; braking adds at most as much again
  double pushSamples = 0;   // expected samples of the push
  double travelNeeded = 0;  // [cts] when not ok: the travel limit that would do
  std::string reason;       // when not ok
};

inline constexpr double kPushShareOfTravel = 0.45;  // the push's share of the allowed excursion
inline constexpr double kTargetPushSamples = 150;
inline constexpr double kMinPushSamples = 50;

ExcitationPlan planExcitation(const PlantEstimate& plant, const ExcitationLimits& limits);

// The loop in place (Ix30, Ix31, Ix08, Ix09, Ix60, I10, Ix11 as read) and the time [s] a smooth move over
// `distance` counts must take so that the following error stays within a quarter of the fatal limit.
struct LoopInPlace {
  double ix30 = 0, ix31 = 0, ix08 = 96, ix09 = 96, ix60 = 0, i10 = 3713707, ix11 = 32000;
};
double followableMoveTime(const PlantEstimate& plant, const LoopInPlace& loop, double distance);

}  // namespace kelvane::tuning
