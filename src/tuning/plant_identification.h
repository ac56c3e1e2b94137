#pragma once
// Identifying the plant from one open-loop excitation: the gathered position of a motor driven by a constant
// output E. Torque mode fits the acceleration of the first half of the speed rise; velocity mode takes the
// final speed and the time the speed needs to reach 63 % of it.

#include <vector>

#include "tuning/gain_design.h"

namespace kelvane::tuning {

struct ExcitationRecord {
  std::vector<float> position;  // p(1..N) [cts], one sample every gatherPeriod servo cycles
  double excitation = 0;        // E [output units], as commanded (its sign is ignored)
  int gatherPeriod = 1;         // I19 [servo cycles per sample]
  int servoInterruptTime = 0;   // I10 [1/8388608 ms]
};

struct Identified {
  double gain = 0;          // torque: [cts/s^2 per output unit]; velocity: [cts/s per output unit]
  double timeConstant = 0;  // [s]; 0 in torque mode
};

// At least two samples are needed; fewer (or a zero excitation) give a gain that is not finite.
Identified identifyPlant(AmplifierMode mode, const ExcitationRecord& record);

// |p(N) - p(1)| [cts]
double travelOf(const std::vector<float>& position);

}  // namespace kelvane::tuning
