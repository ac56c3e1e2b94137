/*
 * Turns a gathered step or parabolic move into a kept run record with named figures, and compares
 * two to four kept runs. Sources 1 and 2 of the gathered data are read as commanded and actual
 * position [cts] throughout. moveRecordOf copies them against a millisecond axis, and the figure
 * functions give the statistics stored with the record. compareRuns checks the selection, builds
 * one row per compared figure with each run's value and its difference from the first run, and
 * builds an overlay of each run's actual position from its own start, resampled to the first run's
 * period. comparisonText lays the table out as fixed-width text, and the two store helpers pick
 * which run sequences to preselect.
 */
#include "tuning/move_runs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "commissioning/gathered_data.h"
#include "commissioning/plot_texts.h"
#include "history/history_store.h"

namespace kelvane::tuning {

using history::Figure;
using history::MoveKind;

namespace {

// Series colours indexed by run position; compareRuns refuses more than four runs, so
// kRunColours[i] stays in range.
constexpr std::array<commissioning::SeriesColour, 4> kRunColours = {
    commissioning::SeriesColour::Red, commissioning::SeriesColour::Yellow, commissioning::SeriesColour::Green,
    commissioning::SeriesColour::Cyan};

// Every parabolic figure and the final error are in counts; any other name takes the unit of the
// step statistic of that name, and an unknown name gets an empty unit.
std::string unitOf(MoveKind kind, const std::string& name) {
  if (kind == MoveKind::Parabolic || name == figure::kFinalError) return commissioning::texts::kUnitCounts;
  for (const auto& statistic : commissioning::kStepStatistics)
    if (name == statistic.name) return statistic.unit;
  return "";
}

std::string number(double value) {
  char text[32];
  // Four significant digits: 1234.56 gives "1235", 0.000123456 gives "0.0001235", and 123456
  // switches to "1.235e+05".
  std::snprintf(text, sizeof text, "%.4g", value);
  return text;
}

}  // namespace

std::vector<Figure> stepStatisticFigures(const commissioning::StepStatisticTexts& texts) {
  std::vector<Figure> figures;
  // Walks texts and kStepStatistics together by index, so texts must not be longer than
  // kStepStatistics and must keep its order.
  for (size_t k = 0; k < texts.size(); ++k) {
    const auto& statistic = commissioning::kStepStatistics[k];
    auto value = commissioning::statisticValue(statistic, texts[k]);
    // The driver's "none": the response did not overshoot, which compares as 0 %.
    if (!value && std::string_view(statistic.name) == figure::kOvershoot &&
        commissioning::trimmedStatistic(texts[k]) == "none")
      value = 0.0;
    // A statistic without a number is dropped, so figures can be shorter than texts and its
    // positions need not match k.
    if (value) figures.push_back({statistic.name, *value, statistic.unit});
  }
  return figures;
}

double stepFinalError(const commissioning::GatheredData& data, bool outAndBack) {
  const auto& commanded = data.source(1).scaled;
  const auto& actual = data.source(2).scaled;
  const size_t n = std::min(commanded.size(), actual.size());
  // Example: 200 common samples of an out-and-back step give end = 100 and tail = 10, so samples
  // 90..99 are averaged. Fewer than 20 samples in the range leave a tail of one sample, and no
  // samples give 0.
  const size_t end = outAndBack ? n / 2 : n;
  if (end == 0) return 0;
  const size_t tail = std::max<size_t>(1, end / 10);
  double sum = 0;
  for (size_t k = end - tail; k < end; ++k) sum += double(commanded[k]) - double(actual[k]);
  return sum / double(tail);
}

std::vector<Figure> parabolicFigures(const commissioning::GatheredData& data) {
  const auto& commanded = data.source(1).scaled;
  const auto& actual = data.source(2).scaled;
  const size_t n = std::min(commanded.size(), actual.size());
  if (n == 0) return {};
  double peak = 0, squares = 0;
  for (size_t k = 0; k < n; ++k) {
    const double e = double(commanded[k]) - double(actual[k]);
    // Example: errors 3 and -4 give a peak of 4 and an RMS of sqrt(12.5), about 3.54.
    peak = std::max(peak, std::abs(e));
    squares += e * e;
  }
  return {{figure::kPeakFollowingError, peak, commissioning::texts::kUnitCounts},
          {figure::kRmsFollowingError, std::sqrt(squares / double(n)), commissioning::texts::kUnitCounts}};
}

history::MoveRecord moveRecordOf(const commissioning::GatheredData& data, MoveKind kind) {
  history::MoveRecord record;
  record.kind = kind;
  // A negative sampleCount is treated as no samples.
  const size_t n = static_cast<size_t>(std::max(0, data.sampleCount));
  record.xAxis = {"time", "ms", {}};
  record.xAxis.values.reserve(n);
  for (size_t k = 0; k < n; ++k) record.xAxis.values.push_back(double(k) * data.samplePeriodMs());
  auto trace = [&](int source, const char* name) {
    const auto& scaled = data.source(source).scaled;
    return history::Trace{name, commissioning::texts::kUnitCounts,
                          std::vector<double>(scaled.begin(), scaled.begin() + std::min(n, scaled.size()))};
  };
  record.traces = {trace(1, commissioning::texts::kCommandedLegend),
                   trace(2, commissioning::texts::kActualLegend)};
  return record;
}

std::vector<std::string> comparedFigures(MoveKind kind) {
  if (kind == MoveKind::Parabolic) return {figure::kPeakFollowingError, figure::kRmsFollowingError};
  // Natural frequency and damping ratio are stored with a step but not compared; the final error
  // comes last.
  return {figure::kRiseTime, figure::kPeakTime, figure::kOvershoot, figure::kSettlingTime,
          figure::kFinalError};
}

std::string runLabel(const history::MoveRecord& run) {
  std::string label = history::clockText(run.time);
  // Gains are looked up by their number, in order 30 to 33. An absent gain is left out of the
  // label.
  for (int suffix : {30, 31, 32, 33}) {
    const auto found = run.gains.find(suffix);
    if (found != run.gains.end()) label += " Ix" + std::to_string(suffix) + "=" + found->second;
  }
  return label;
}

std::optional<RunComparison> compareRuns(const std::vector<const history::MoveRecord*>& runs,
                                         std::string& error) {
  if (runs.size() < 2 || runs.size() > 4) {
    error = "choose two to four runs to compare";
    return std::nullopt;
  }
  // The first run that fails either check sets error, and no comparison is made.
  for (const auto* run : runs) {
    if (run->kind != runs.front()->kind) {
      error =
          "only runs of one kind can be compared (steps with steps, parabolic moves with parabolic moves)";
      return std::nullopt;
    }
    if (run->outcome != history::MoveOutcome::Completed) {
      error = std::string("a run that was ") + history::moveOutcomeName(run->outcome) + " has no statistics";
      return std::nullopt;
    }
  }
  const MoveKind kind = runs.front()->kind;
  RunComparison comparison;
  for (const auto* run : runs) comparison.labels.push_back(runLabel(*run));
  for (const auto& name : comparedFigures(kind)) {
    ComparisonRow row{name, unitOf(kind, name), {}, {}};
    for (const auto* run : runs) {
      row.values.push_back(history::figureValue(run->statistics, name));
      const auto& first = row.values.front();
      const auto& value = row.values.back();
      // The first run's difference is always empty, because only one value exists when it is
      // pushed. A later run gets its value minus the first run's value when both exist; for
      // example, rise times 12 and 9 give -3.
      row.differences.push_back(row.values.size() > 1 && first && value ? std::optional(*value - *first)
                                                                        : std::nullopt);
    }
    comparison.rows.push_back(std::move(row));
  }

  // Every run from where it started, so runs made at different places lie on one another.
  auto& chart = comparison.chart;
  chart.titles[commissioning::kMainTitle] = std::string(kind == MoveKind::Step ? "Step" : "Parabolic move") +
                                            " runs compared: actual position (cts) vs. time (ms)";
  chart.leftAxisLabel = commissioning::texts::kPositionAxis;
  size_t longest = 0;
  // The first run's second time value equals its sample period when its axis starts at 0, as
  // moveRecordOf builds it.
  const double period = runs.front()->xAxis.values.size() > 1 ? runs.front()->xAxis.values[1] : 0;
  for (size_t i = 0; i < runs.size(); ++i) {
    const auto* run = runs[i];
    // A run without an actual trace gets no series, but colours and labels still follow its
    // position i.
    if (run->traces.size() < 2 || run->traces[1].values.empty()) continue;
    const auto& actual = run->traces[1].values;
    // Runs gathered at another sample period are resampled onto the first run's time axis.
    const auto& x = run->xAxis.values;
    std::vector<double> values;
    const double start = actual.front();
    const size_t points =
        period > 0 && !x.empty() ? static_cast<size_t>(x.back() / period) + 1 : actual.size();
    for (size_t k = 0; k < points; ++k) {
      const double t = double(k) * period;
      const auto at = std::lower_bound(x.begin(), x.end(), t);
      // lower_bound takes the first sample at or after t, not the nearest one. The index is
      // clamped because the time axis and trace may differ in length.
      const size_t j = std::min<size_t>(static_cast<size_t>(at - x.begin()), actual.size() - 1);
      values.push_back(actual[j] - start);
    }
    longest = std::max(longest, values.size());
    chart.series.push_back({comparison.labels[i], std::move(values), kRunColours[i],
                            commissioning::ValueAxisSide::Left, commissioning::texts::kUnitCounts});
  }
  if (!runs.front()->traces.empty() && !runs.front()->traces[0].values.empty()) {
    const auto& commanded = runs.front()->traces[0].values;
    std::vector<double> values;
    for (double v : commanded) values.push_back(v - commanded.front());
    // Only the first run's command is drawn, shifted to start at 0 and not resampled. It is
    // inserted at the front so it comes before the runs, and its length is not counted in longest.
    chart.series.insert(
        chart.series.begin(),
        {commissioning::texts::kCommandedLegend, std::move(values), commissioning::SeriesColour::White,
         commissioning::ValueAxisSide::Left, commissioning::texts::kUnitCounts});
  }
  chart.pointCount = static_cast<int>(longest);
  if (period > 0 && chart.pointCount > 1) {
    // About ten labels at round times (1, 2 or 5 times a power of ten ms), each at its nearest sample.
    const double span = double(chart.pointCount - 1) * period;
    // Example: a 1 ms period and 501 points give a span of 500 ms and a power of 10. Steps 10 and
    // 20 still give more than 12 labels, so the step becomes 50, and labels are placed at 0, 50,
    // ... 500 ms (sample indices 0, 50, ... 500).
    const double power = std::pow(10.0, std::floor(std::log10(span / 10)));
    double step = power;
    for (double factor : {2.0, 5.0, 10.0})
      if (span / step > 12) step = factor * power;
    for (int i = 0; double(i) * step <= span; ++i)
      chart.timeLabels.push_back(
          {static_cast<int>(std::lround(double(i) * step / period)), number(double(i) * step)});
  }
  return comparison;
}

std::string comparisonText(const RunComparison& comparison) {
  const size_t runs = comparison.labels.size();
  std::string text;
  for (size_t i = 0; i < runs; ++i)
    text += "run " + std::to_string(i + 1) + ": " + comparison.labels[i] + "\n";
  char cell[64];
  std::snprintf(cell, sizeof cell, "%-26s", "");
  text += cell;
  for (size_t i = 0; i < runs; ++i) {
    std::snprintf(cell, sizeof cell, "%12s", ("run " + std::to_string(i + 1)).c_str());
    text += cell;
  }
  // Difference columns start at run 2, matching the rows, which skip the first run's empty
  // difference.
  for (size_t i = 1; i < runs; ++i) {
    std::snprintf(cell, sizeof cell, "%12s", ("run " + std::to_string(i + 1) + " - 1").c_str());
    text += cell;
  }
  text += "\n";
  auto value = [&](const std::optional<double>& v) {
    std::snprintf(cell, sizeof cell, "%12s", comparisonCell(v).c_str());
    return std::string(cell);
  };
  for (const auto& row : comparison.rows) {
    // A row name reads "name [unit]", or just the name when it has no unit.
    const std::string name = row.name + (row.unit.empty() ? "" : " [" + row.unit + "]");
    std::snprintf(cell, sizeof cell, "%-26s", name.c_str());
    text += cell;
    for (const auto& v : row.values) text += value(v);
    for (size_t i = 1; i < row.differences.size(); ++i) text += value(row.differences[i]);
    text += "\n";
  }
  return text;
}

std::optional<std::array<int64_t, 2>> runsAroundLatestTuning(const history::HistoryStore& store, int motor,
                                                             history::MoveKind kind) {
  const auto* before = store.lastMoveBeforeLatestGainSet(motor, kind);
  const auto runs = store.completedMoves(motor, kind);
  // There is nothing to compare when no run precedes the latest gain set, when there is no
  // completed run, or when the latest completed run is that same run, which means no run followed
  // the gains.
  if (before == nullptr || runs.empty() || runs.back() == before) return std::nullopt;
  return std::array<int64_t, 2>{before->sequence, runs.back()->sequence};
}

std::pair<history::MoveKind, std::vector<int64_t>> latestRuns(const history::HistoryStore& store, int motor) {
  const auto& moves = store.motor(motor).moves;
  // The kind comes from the last move of any outcome, but only completed moves of that kind are
  // listed.
  const auto kind = moves.empty() ? history::MoveKind::Step : moves.back().kind;
  const auto runs = store.completedMoves(motor, kind);
  std::vector<int64_t> latest;
  // These are the last two completed runs, oldest first, or fewer when fewer exist.
  for (size_t i = runs.size() >= 2 ? runs.size() - 2 : 0; i < runs.size(); ++i)
    latest.push_back(runs[i]->sequence);
  return {kind, latest};
}

std::string comparisonCell(const std::optional<double>& value) {
  return value ? number(*value) : "-";
}

}  // namespace kelvane::tuning
