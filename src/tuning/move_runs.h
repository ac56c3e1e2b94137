#pragma once
// Step and parabolic moves as kept runs: the gathered response as traces in the units the plot states, the
// statistics as named figures, and the comparison of two to four runs of one kind (an overlay and a table of
// their figures with the differences).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commissioning/plot_model.h"
#include "history/history_records.h"

namespace kelvane::commissioning {
struct GatheredData;
}

namespace kelvane::tuning {

// Names of the figures a kept run carries, with their units.
namespace figure {
inline constexpr const char* kRiseTime = "rise time";                       // [ms]
inline constexpr const char* kPeakTime = "peak time";                       // [ms]
inline constexpr const char* kNaturalFrequency = "natural frequency";       // [Hz]
inline constexpr const char* kOvershoot = "overshoot";                      // [%]
inline constexpr const char* kDampingRatio = "damping ratio";               //
inline constexpr const char* kSettlingTime = "settling time";               // [ms]
inline constexpr const char* kFinalError = "final error";                   // [cts] command minus actual
inline constexpr const char* kPeakFollowingError = "peak following error";  // [cts]
inline constexpr const char* kRmsFollowingError = "RMS following error";    // [cts]
}  // namespace figure

// The six statistics texts of the driver (rise, peak, natural frequency, overshoot, damping, settling) as
// figures; a text without a number ("not settled", "n/a ...") gives no figure, "none" overshoot gives 0 %.
std::vector<history::Figure> stepStatisticFigures(const std::array<std::string, 6>& texts);

// [cts] command minus actual over the last tenth of the outward move (the first half of an out-and-back
// step).
double stepFinalError(const commissioning::GatheredData& data, bool outAndBack);
// Peak and RMS following error [cts] of a parabolic move.
std::vector<history::Figure> parabolicFigures(const commissioning::GatheredData& data);

// The record of a move as gathered (sources 1 and 2 commanded and actual position [cts], against time [ms]);
// statistics and gains are filled in by the caller.
history::MoveRecord moveRecordOf(const commissioning::GatheredData& data, history::MoveKind kind);

// The figures compared, in the table's order, for a kind of move.
std::vector<std::string> comparedFigures(history::MoveKind kind);

// "12:03:41 Ix30=2000 Ix31=1500": how a run is named in a legend and a table heading.
std::string runLabel(const history::MoveRecord& run);

struct ComparisonRow {
  std::string name;
  std::string unit;
  std::vector<std::optional<double>> values;       // one per run
  std::vector<std::optional<double>> differences;  // run minus the first run; none for the first
};

struct RunComparison {
  std::vector<std::string> labels;  // one per run
  std::vector<ComparisonRow> rows;
  commissioning::ChartModel chart;  // the actual positions of every run, from where each started [cts]
};

// Two to four runs of one kind. nullopt (and why in error) otherwise.
std::optional<RunComparison> compareRuns(const std::vector<const history::MoveRecord*>& runs,
                                         std::string& error);
// The table as text: a column per run, then the differences from the first.
std::string comparisonText(const RunComparison& comparison);

}  // namespace kelvane::tuning
