/*
 * Turns a position record into velocities in place. The positions are first copied to doubles.
 * Each velocity is the difference to its neighbours divided by the sample period, one-sided at the
 * ends. It is then rounded and clamped to int32, and the extremes are tracked as it goes.
 */
#include "differentiate.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace kelvane::driver {
namespace {

std::int32_t roundToInt32(double value) {
  constexpr double lo = std::numeric_limits<std::int32_t>::min();
  constexpr double hi = std::numeric_limits<std::int32_t>::max();
  // The value is rounded half away from zero, then clamped so an oversized velocity cannot
  // overflow the conversion.
  return static_cast<std::int32_t>(std::clamp(std::round(value), lo, hi));
}

}  // namespace

VelocityRange differentiateInPlace(std::span<std::int32_t> data, double samplePeriodMs) {
  const std::size_t n = data.size();
  if (n == 0) return {};
  // A single sample, or a period that is not positive (NaN included), zeroes the data and reports
  // 0 for both extremes.
  if (n == 1 || !(samplePeriodMs > 0)) {
    std::fill(data.begin(), data.end(), 0);
    return {};
  }
  // Positions are copied first: differences need the original neighbours of every sample.
  const std::vector<double> p(data.begin(), data.end());
  auto velocity = [&](std::size_t k) {
    if (k == 0) return (p[1] - p[0]) / samplePeriodMs;
    if (k == n - 1) return (p[n - 1] - p[n - 2]) / samplePeriodMs;
    // For positions 0, 10, 30 at 0.5 ms: k=0 gives 20, k=1 gives 30/1.0 = 30, k=2 gives 40.
    return (p[k + 1] - p[k - 1]) / (2.0 * samplePeriodMs);
  };
  // Starting at the opposite limits lets the first sample set both extremes.
  VelocityRange range{std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min()};
  for (std::size_t k = 0; k < n; ++k) {
    data[k] = roundToInt32(velocity(k));
    range.smallest = std::min(range.smallest, data[k]);
    range.largest = std::max(range.largest, data[k]);
  }
  return range;
}

}  // namespace kelvane::driver
