#pragma once
// What a step of the closed loop did, read from the gathered commanded and actual positions.

#include <cmath>
#include <cstdint>
#include <vector>

#include "commissioning/gathered_data.h"
#include "step_statistics.h"

namespace kelvane::testing {

// What a step of the closed loop did, from its gathered commanded and actual positions.
struct StepResponse {
  double overshootPercent = 0;  // of the final value; 0 when the response does not pass it
  double peakTimeMs = 0;        // from the command's jump to the largest excursion towards the step
  double finalValue = 0;        // [cts] travelled: the step statistics' final value
};

// Analyses the first leg of a step: from the sample where the command jumps to the end of the record. The
// final value and the overshoot are the driver's step statistics; the peak is the largest excursion even
// when friction holds the motor there (the statistics count a peak only beyond the final value).
inline StepResponse analyseStep(const commissioning::GatheredData& d) {
  StepResponse r;
  const auto& cmd = d.source(1).scaled;
  const auto& act = d.source(2).scaled;
  const size_t n = static_cast<size_t>(d.sampleCount);
  size_t start = 0;
  while (start + 1 < n && std::fabs(cmd[start + 1] - cmd[0]) < 0.5) ++start;
  std::vector<int32_t> positions;
  for (size_t k = start; k < n; ++k) positions.push_back(static_cast<int32_t>(std::lround(act[k])));
  const auto statistics = driver::analyseStep(
      positions, static_cast<int32_t>(std::lround(cmd[n - 1] - cmd[start])), d.samplePeriodMs());
  r.finalValue = statistics.finalValue;
  r.overshootPercent = statistics.overshootPercent.value_or(0);
  const double direction = r.finalValue < 0 ? -1 : 1;
  size_t peakAt = 0;
  for (size_t k = 0; k < positions.size(); ++k)
    if (positions[k] * direction > positions[peakAt] * direction) peakAt = k;
  r.peakTimeMs = double(peakAt) * d.samplePeriodMs();
  return r;
}

}  // namespace kelvane::testing
