#pragma once
// Velocities of a gathered position record: central differences inside, one-sided at the two ends, rounded to
// whole counts per millisecond (the unit the plots show).

#include <cstdint>
#include <span>

namespace kelvane::driver {

struct VelocityRange {
  std::int32_t smallest = 0;  // [cts/ms]
  std::int32_t largest = 0;   // [cts/ms]
};

// Replaces the positions [cts] in place by velocities [cts/ms]; samplePeriodMs above 0. A single sample has
// velocity 0.
VelocityRange differentiateInPlace(std::span<std::int32_t> data, double samplePeriodMs);

}  // namespace kelvane::driver
