#pragma once
// Step and parabolic moves as kept runs: the gathered response as traces in the units the plot states, the
// statistics as named figures, and the comparison of two to four runs of one kind (an overlay and a table of
// their figures with the differences).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "commissioning/plot_model.h"
#include "commissioning/step_statistics.h"
#include "history/history_records.h"

namespace kelvane::commissioning {
struct GatheredData;
}

namespace kelvane::history {
class HistoryStore;
}

namespace kelvane::tuning {

// Names of the figures a kept run carries, with their units. A step's statistics are the rows of the one
// list of step statistics, named and in the units as the plot shows them.
namespace figure {
inline constexpr const char* kRiseTime = commissioning::kStepStatistics[0].name;          // [ms]
inline constexpr const char* kPeakTime = commissioning::kStepStatistics[1].name;          // [ms]
inline constexpr const char* kNaturalFrequency = commissioning::kStepStatistics[2].name;  // [Hz]
inline constexpr const char* kOvershoot = commissioning::kStepStatistics[3].name;         // [%]
inline constexpr const char* kDampingRatio = commissioning::kStepStatistics[4].name;      //
inline constexpr const char* kSettlingTime = commissioning::kStepStatistics[5].name;      // [ms]
inline constexpr const char* kFinalError = "Final Error";                   // [cts] command minus actual
inline constexpr const char* kPeakFollowingError = "Peak Following Error";  // [cts]
inline constexpr const char* kRmsFollowingError = "RMS Following Error";    // [cts]
}  // namespace figure

// Every step statistic that states a number, as a figure with the statistic's name and unit; a text
// without one ("not settled", "n/a ...") gives no figure, and an overshoot of "none" is 0 %.
std::vector<history::Figure> stepStatisticFigures(const commissioning::StepStatisticTexts& texts);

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
// "Compare with before tuning": the last run of a kind before the latest implemented gain set and the
// latest run (their sequences), when there is a run after that set; nothing otherwise.
std::optional<std::array<int64_t, 2>> runsAroundLatestTuning(const history::HistoryStore& store, int motor,
                                                             history::MoveKind kind);

// "Compare Runs": the kind of move made last (a step when none was) and its latest two runs' sequences, which
// the window ticks to begin with.
std::pair<history::MoveKind, std::vector<int64_t>> latestRuns(const history::HistoryStore& store, int motor);

// One value of the table as shown: four significant digits, "-" where the run has no such figure.
std::string comparisonCell(const std::optional<double>& value);

}  // namespace kelvane::tuning
