#include "tuning/gain_ranges.h"

#include <array>
#include <cmath>
#include <sstream>

#include "link/command_text.h"
#include "tuning/tuning_common.h"

namespace kelvane::tuning {

namespace {
constexpr double kLargestGain = 8388607;     // 24-bit gains
constexpr double kLargestOutput = 32767;     // 16-bit output units
constexpr double kLargestCoefficient = 2.0;  // the filter's coefficients

constexpr std::array<GainRange, 14> kRanges = {{
    {29, -kLargestOutput - 1, kLargestOutput, true},  // output offset
    {30, 0, kLargestGain, true},                      // proportional: a negative gain is positive feedback
    {31, 0, kLargestGain, true},                      // derivative: a negative one undamps the loop
    {32, 0, kLargestGain, true},                      // velocity feed forward
    {33, 0, kLargestGain, true},                      // integral
    {34, 0, 1, true},                                 // integration mode
    {35, 0, kLargestGain, true},                      // acceleration feed forward
    {36, -kLargestCoefficient, kLargestCoefficient, false},
    {37, -kLargestCoefficient, kLargestCoefficient, false},
    {38, -kLargestCoefficient, kLargestCoefficient, false},
    {39, -kLargestCoefficient, kLargestCoefficient, false},
    {60, 0, 255, true},             // servo cycle extension
    {68, 0, kLargestOutput, true},  // friction feed forward
    {69, 0, kLargestOutput, true},  // output limit
}};

std::string plain(double value) {
  std::ostringstream out;
  out.precision(10);  // 8388607, not 8.38861e+06
  out << value;
  return out.str();
}
}  // namespace

std::optional<GainRange> gainRange(int suffix) {
  for (const GainRange& range : kRanges)
    if (range.suffix == suffix) return range;
  return std::nullopt;
}

std::string gainRangeProblem(int motor, int suffix, std::string_view text) {
  const auto range = gainRange(suffix);
  const auto value = parseNumber(text);
  const std::string name = link::IVariableName(motor, suffix);
  if (!value) return name + " takes a number, not \"" + std::string(text) + "\". Nothing was sent.";
  if (!range) return "";
  // The grid writes the whole number the field holds: that is what must lie in the range.
  const double written = range->wholeNumber ? std::round(*value) : *value;
  if (written >= range->low && written <= range->high) return "";
  return name + " must be " + (range->wholeNumber ? "a whole number " : "") + "from " + plain(range->low) +
         " to " + plain(range->high) + " (" + std::string(text) + " was given). Nothing was sent.";
}

}  // namespace kelvane::tuning
