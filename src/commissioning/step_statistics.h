#pragma once
// The statistics of a step response: the one list from which the plot's statistics line, the plot window's
// rows, kelvane-cli's text and its JSON keys are made. A figure is added here and nowhere else in those.
//
// Why the driver's interface stays at six texts: CalculateStepStatistics is the driver library's C entry
// point, and programs written against the library pass it exactly six caller-owned 20-character buffers in
// a fixed order. A seventh buffer would break every one of them, so the first kDriverStatisticCount rows
// below are the driver's six texts in its order, and that count never changes. A new figure gets a row
// after them and is computed in the program from the same relative positions the driver gets
// (PlotBuilder::buildStep, where the driver's six are copied in); its text follows the driver's form, a
// number then its unit, so its JSON value is read the same way.

#include <array>
#include <cstddef>
#include <optional>
#include <string>

namespace kelvane::commissioning {

struct StepStatistic {
  const char* name;     // on the plot's statistics line: "Rise Time"
  const char* caption;  // beside its row in the plot window: "Rise time:"
  const char* key;      // kelvane-cli's JSON key, with the unit in it: "rise_time_ms"
  const char* unit;     // what follows the number in the text ("ms"); "" for a plain number
};

inline constexpr std::array<StepStatistic, 6> kStepStatistics{{
    {"Rise Time", "Rise time:", "rise_time_ms", "ms"},
    {"Peak Time", "Peak time:", "peak_time_ms", "ms"},
    {"Natural Freq.", "Natural freq.:", "natural_frequency_hz", "Hz"},
    {"Overshoot", "Overshoot:", "overshoot_percent", "%"},
    {"Damping Ratio", "Damping ratio:", "damping_ratio", ""},
    {"Settling Time", "Settling time:", "settling_time_ms", "ms"},
}};
inline constexpr std::size_t kStepStatisticCount = kStepStatistics.size();
// The texts CalculateStepStatistics fills, the first rows of the list.
inline constexpr std::size_t kDriverStatisticCount = 6;
static_assert(kStepStatisticCount >= kDriverStatisticCount);

using StepStatisticTexts = std::array<std::string, kStepStatisticCount>;
using DriverStatisticTexts = std::array<std::string, kDriverStatisticCount>;
using StepStatisticValues = std::array<std::optional<double>, kStepStatisticCount>;

// The text without the blanks that pad it to the driver's width.
std::string trimmedStatistic(const std::string& text);

// The number a statistic's text states in the statistic's unit ("22.2 ms" -> 22.2), or empty when the text
// states none ("not reached", "n/a: no overshoot", "too few samples", a number in another unit).
std::optional<double> statisticValue(const StepStatistic& statistic, const std::string& text);
StepStatisticValues statisticValues(const StepStatisticTexts& texts);

// The plot's statistics line: two statistics to a line, " Rise Time: <text>     Peak Time: <text>" ...
std::string statisticsLine(const StepStatisticTexts& texts);

}  // namespace kelvane::commissioning
