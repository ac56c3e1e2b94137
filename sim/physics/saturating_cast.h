#pragma once
// Turning a variable's value (a double that a user may set to anything) into an integer: out-of-range values
// stop at the type's limits and NaN reads 0, where a plain cast would be undefined.

#include <cmath>
#include <concepts>
#include <limits>

namespace kelvane::sim {

template <std::integral T>
T saturatingCast(double value) {
  if (std::isnan(value)) return 0;
  // Compared as doubles: the largest 64-bit value rounds up to 2^63, which is already out of range.
  if (value <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
  if (value >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  return static_cast<T>(value);
}

// Rounded to the nearest integer (halves away from zero), saturating like saturatingCast.
template <std::integral T>
T saturatingRound(double value) {
  return saturatingCast<T>(std::round(value));
}

}  // namespace kelvane::sim
