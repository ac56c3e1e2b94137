// Kept runs: the driver's statistics texts as figures, and the comparison of runs (table, differences,
// overlay, refusals).

#include "tuning/move_runs.h"

#include <gtest/gtest.h>

namespace kelvane::tuning {
namespace {

using history::MoveKind;
using history::MoveRecord;

// The texts are padded to a fixed width. Only a text that holds a number gives a figure, except
// "no overshoot", which counts as 0 %; the other texts in the first list give none. In the full
// list, the third, fifth and sixth texts become natural frequency, damping ratio and settling
// time.
TEST(MoveRuns, StatisticsTextsBecomeFiguresAndTextsWithoutANumberNone) {
  const auto figures =
      stepStatisticFigures({"12.5 ms             ", "no overshoot        ", "n/a: no overshoot   ",
                            "none                ", "n/a: not a step resp", "not settled         "});
  ASSERT_EQ(figures.size(), 2u);
  EXPECT_EQ(figures[0], (history::Figure{figure::kRiseTime, 12.5, "ms"}));
  EXPECT_EQ(figures[1], (history::Figure{figure::kOvershoot, 0, "%"}));
  const auto full = stepStatisticFigures({"9.0 ms", "23.5 ms", "22.00 Hz", "44.7 %", "0.248", "92.3 ms"});
  EXPECT_EQ(history::figureValue(full, figure::kNaturalFrequency), 22.0);
  EXPECT_EQ(history::figureValue(full, figure::kDampingRatio), 0.248);
  EXPECT_EQ(history::figureValue(full, figure::kSettlingTime), 92.3);
}

// Builds a completed run with fixed gains, a 10 ms rise time and a final error of 2 counts. A
// settling time of 0 or less leaves that figure out, as for an unsettled run. Samples are 0.5 ms
// apart and the command is held at 1100.
MoveRecord run(MoveKind kind, double overshoot, double settling, std::vector<double> actual) {
  MoveRecord r;
  r.kind = kind;
  r.gains = {{30, "2000"}, {31, "1280"}};
  r.statistics = {
      {figure::kRiseTime, 10, "ms"}, {figure::kOvershoot, overshoot, "%"}, {figure::kFinalError, 2, "cts"}};
  if (settling > 0) r.statistics.push_back({figure::kSettlingTime, settling, "ms"});
  for (size_t k = 0; k < actual.size(); ++k) r.xAxis.values.push_back(0.5 * double(k));
  r.traces = {{"Commanded", "cts", std::vector<double>(actual.size(), 1100)}, {"Actual", "cts", actual}};
  return r;
}

TEST(MoveRuns, TheTableHoldsEachRunsOwnFiguresAndTheirDifferencesFromTheFirst) {
  // The runs start at different positions (100 and 5000) and have different lengths (3 and 4
  // samples).
  const MoveRecord a = run(MoveKind::Step, 4.0, 80, {100, 600, 1100});
  const MoveRecord b = run(MoveKind::Step, 10.5, 0, {5000, 5600, 6100, 6000});
  std::string error;
  const auto comparison = compareRuns({&a, &b}, error);
  ASSERT_TRUE(comparison) << error;
  EXPECT_EQ(comparison->labels[0], history::clockText(a.time) + " Ix30=2000 Ix31=1280");
  std::map<std::string, ComparisonRow> rows;
  for (const auto& row : comparison->rows) rows[row.name] = row;
  EXPECT_EQ(rows.at(figure::kOvershoot).values, (std::vector<std::optional<double>>{4.0, 10.5}));
  // Differences are taken from the first run: 10.5 - 4.0 = 6.5.
  EXPECT_EQ(rows.at(figure::kOvershoot).differences[1], 6.5);
  EXPECT_EQ(rows.at(figure::kOvershoot).unit, "%");
  // The second run did not settle: no figure, and no difference.
  EXPECT_EQ(rows.at(figure::kSettlingTime).values[1], std::nullopt);
  // A missing value in either run gives no difference.
  EXPECT_EQ(rows.at(figure::kSettlingTime).differences[1], std::nullopt);
  EXPECT_EQ(rows.at(figure::kFinalError).unit, "cts");
  EXPECT_NE(comparisonText(*comparison).find("Overshoot [%]"), std::string::npos);

  // The overlay: each run from where it started, the command of the first, each run its own colour.
  const auto& series = comparison->chart.series;
  // Series 0 is the first run's command, followed by one series per run.
  ASSERT_EQ(series.size(), 3u);
  // Each run has its first sample subtracted: {100, 600, 1100} - 100 = {0, 500, 1000}, and b's
  // {5000, 5600, 6100, 6000} - 5000 = {0, 600, 1100, 1000}.
  EXPECT_EQ(series[1].values, (std::vector<double>{0, 500, 1000}));
  EXPECT_EQ(series[2].values, (std::vector<double>{0, 600, 1100, 1000}));
  EXPECT_NE(series[1].colour, series[2].colour);
  EXPECT_EQ(series[2].legend, comparison->labels[1]);
  EXPECT_EQ(series[2].unit, "cts");
}

// Both ends of the range are checked: one run and five runs fail, while four runs succeed even
// when they are the same record.
TEST(MoveRuns, OnlyTwoToFourCompletedRunsOfOneKindCompare) {
  const MoveRecord step = run(MoveKind::Step, 4, 80, {0, 1});
  const MoveRecord parabolic = run(MoveKind::Parabolic, 4, 80, {0, 1});
  MoveRecord killed = run(MoveKind::Step, 4, 80, {0, 1});
  killed.outcome = history::MoveOutcome::Killed;
  struct Case {
    const char* name;
    std::vector<const MoveRecord*> runs;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"one run", {&step}, "two to four"},
      {"five runs", {&step, &step, &step, &step, &step}, "two to four"},
      {"two kinds", {&step, &parabolic}, "one kind"},
      {"a killed run", {&step, &killed}, "killed"},
  };
  // Each refusal returns an empty result, and `error` holds text that names the reason.
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(compareRuns(c.runs, error)) << c.name;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
  }
  std::string error;
  EXPECT_TRUE(compareRuns({&step, &step, &step, &step}, error)) << error;
}

}  // namespace
}  // namespace kelvane::tuning
