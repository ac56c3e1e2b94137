/*
 * Turns doubles into the controller's reply text and addresses into "$" plus hexadecimal. Whole
 * values under 1e15 print as integers, other values print with up to ten decimals and trailing
 * zeros trimmed, and non-finite values print as "0".
 */
#include "number_format.h"

#include <cmath>
#include <cstdio>

namespace kelvane::sim {

std::string formatNumber(double value) {
  if (!std::isfinite(value)) return "0";
  char buffer[400];
  if (std::fabs(value) < 1e15 && value == std::trunc(value)) {
    // The conditional maps -0.0 to +0.0, so a negative zero prints "0" rather than "-0".
    std::snprintf(buffer, sizeof buffer, "%.0f", value == 0.0 ? 0.0 : value);
    return buffer;
  }
  // Ten decimals are more than any register holds; trailing zeros go.
  std::snprintf(buffer, sizeof buffer, "%.10f", value);
  std::string text = buffer;
  while (!text.empty() && text.back() == '0') text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
  // A tiny negative such as -1e-12 prints as "-0.0000000000", which trimming reduces to "-0".
  if (text == "-0") text = "0";
  return text;
}

std::string hexAddress(std::int64_t value) {
  char buffer[32];
  // A negative value keeps only its low 24 bits, so -1 is written "$FFFFFF".
  const auto word =
      value < 0 ? static_cast<std::uint64_t>(value) & 0xFFFFFF : static_cast<std::uint64_t>(value);
  std::snprintf(buffer, sizeof buffer, "$%llX", static_cast<unsigned long long>(word));
  return buffer;
}

}  // namespace kelvane::sim
