/*
 * Turns a step response's padded statistic texts into numbers and into the plot's statistics line,
 * walking kStepStatistics by index so that text k always goes with row k.
 */
#include "commissioning/step_statistics.h"

#include <charconv>
#include <cmath>

namespace kelvane::commissioning {

std::string trimmedStatistic(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  // first found a non-blank, so find_last_not_of cannot miss here: "  22.2 ms  " gives first 2 and
  // keeps "22.2 ms".
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::optional<double> statisticValue(const StepStatistic& statistic, const std::string& text) {
  const std::string trimmed = trimmedStatistic(text);
  double value = 0;
  // from_chars reads the point the driver writes whatever the process's locale says.
  const auto [end, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
  if (error != std::errc() || !std::isfinite(value)) return std::nullopt;
  // What follows the number, trimmed, must equal the unit exactly: "22.2 ms" passes for "ms",
  // "22.2 s" fails, and a plain number must have nothing after it.
  if (trimmedStatistic(std::string(end, trimmed.data() + trimmed.size())) != statistic.unit)
    return std::nullopt;
  return value;
}

StepStatisticValues statisticValues(const StepStatisticTexts& texts) {
  StepStatisticValues values;
  for (std::size_t k = 0; k < kStepStatisticCount; ++k)
    values[k] = statisticValue(kStepStatistics[k], texts[k]);
  return values;
}

std::string statisticsLine(const StepStatisticTexts& texts) {
  std::string line;
  for (std::size_t k = 0; k < kStepStatisticCount; ++k) {
    // Row 0 opens with one blank, odd rows follow on the same line after five blanks, and the
    // other even rows start a new line, so statistics come two to a line.
    line += k == 0 ? " " : k % 2 == 1 ? "     " : "\n ";
    line += std::string(kStepStatistics[k].name) + ": " + texts[k];
  }
  return line;
}

}  // namespace kelvane::commissioning
