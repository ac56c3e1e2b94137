/*
 * Tests PlotBuilder on step plots (kinds 1 and 1024), its refusal of any other kind and of an
 * empty record, the date stamp line, and the reading of step statistic texts back into numbers.
 * The step tests build a six-sample record and use a FakeCalculations, which records what it was
 * passed and supplies the statistic texts, together with fixedDate. They check the positions sent
 * for statistics, the bottom title built from six texts, and the series, axes and panels. The last
 * two tests check statisticValue and the keys and units of kStepStatistics.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>

#include "commissioning/plot_builder.h"
#include "commissioning/plot_texts.h"
#include "commissioning/step_statistics.h"
#include "plot_fixtures.h"
#include "scripted_dialogs.h"

namespace kelvane::testing {
namespace {

using namespace commissioning;

// A fixed string so that the expected date stamp title can be written out in full.
std::string fixedDate() {
  return "12/12/26 22:00:00";
}

// [gathered output register] of v volts: the 16-bit output word (32767 = 10 V) x 256.
double outputRegister(double volts) {
  // For example, 5 V gives 5 × 3276.7 × 256 = 4194176.
  return volts * 32767.0 / 10.0 * 256.0;
}

// A step of 100 counts from 1000, answered with some overshoot; the output pushes 5 V at most.
GatheredData stepRecord() {
  // The command steps from 1000 to 1100 at sample 2, and the actual position overshoots to 1110.5
  // at sample 4 before it settles.
  GatheredData data =
      makeRecord({1000, 1000, 1100, 1100, 1100, 1100}, {1000.4, 1000.6, 1040, 1090, 1110.5, 1100},
                 {0, 0, outputRegister(5), outputRegister(1), outputRegister(-0.5), 0}, kI10Default, 1);
  data.stepSize = 100;
  return data;
}

TEST(StepPlotTest, StatisticsComeFromTheMoveRelativeToTheFirstSample) {
  FakeCalculations calculations;
  ScriptedDialogs dialogs;
  PlotBuilder builder(calculations, dialogs, fixedDate);
  const auto model = builder.build(stepRecord(), 1);
  ASSERT_TRUE(model.has_value());
  // Whole counts measured from the start of the move; for example, 1040 becomes 40 and 1110.5
  // becomes 110.
  EXPECT_EQ(calculations.lastRelative, (std::vector<int32_t>{0, 0, 40, 90, 110, 100}));
  EXPECT_EQ(calculations.lastStepSize, 100);
  EXPECT_EQ(calculations.lastI10, kI10Default);
  // The record's I10 and I19, the last two arguments of makeRecord, reach the calculations
  // unchanged.
  EXPECT_EQ(calculations.lastI19, 1);
  EXPECT_EQ(model->statistics, calculations.texts);
  const auto& t = calculations.texts;
  // Three lines with two statistics each: rise and peak time, natural frequency and overshoot,
  // then damping ratio and settling time.
  EXPECT_EQ(model->chart.titles[kBottomTitle],
            " Rise Time: " + t[0] + "     Peak Time: " + t[1] + "\n Natural Freq.: " + t[2] +
                "     Overshoot: " + t[3] + "\n Damping Ratio: " + t[4] + "     Settling Time: " + t[5]);
  EXPECT_EQ(model->chart.titles[kDateStampTitle], "Kelvane Plot Date Stamp: 12/12/26 22:00:00");
  EXPECT_EQ(model->chart.titles[kMainTitle], "Actual & Commanded Position (cts.) Vs. Time(msec.)");
  // Only the step panel is shown, and no warning is raised for a clean step.
  EXPECT_EQ(model->panels, (PanelVisibility{.step = true}));
  EXPECT_FALSE(model->showWarning);
}

TEST(StepPlotTest, KindsDifferInTheControlEffortCurveAndTheAxis) {
  struct Case {
    int32_t kind;
    size_t seriesCount;
    std::optional<ValueAxis> axis;
  };
  // Kind 1 gets a left axis of 1000..1120 by 20 around the 1000..1110.5 positions. Kind 1024 gets
  // none.
  const Case cases[] = {
      {1, 2, ValueAxis{1000, 1120, 20}},
      {1024, 3, std::nullopt},  // the chart fits positions and effort itself
  };
  for (const Case& c : cases) {
    FakeCalculations calculations;
    ScriptedDialogs dialogs;
    const GatheredData data = stepRecord();
    const auto model = PlotBuilder(calculations, dialogs, fixedDate).build(data, c.kind);
    ASSERT_TRUE(model.has_value()) << c.kind;
    const auto& series = model->chart.series;
    ASSERT_EQ(series.size(), c.seriesCount) << c.kind;
    EXPECT_EQ(series[0].legend, "Commanded");
    EXPECT_EQ(series[0].colour, SeriesColour::White);
    EXPECT_EQ(series[0].values, (std::vector<double>{1000, 1000, 1100, 1100, 1100, 1100}));
    EXPECT_EQ(series[1].legend, "Actual");
    EXPECT_EQ(series[1].colour, SeriesColour::Red);
    // The actual position keeps its fraction and is not rounded to whole counts.
    EXPECT_NEAR(series[1].values[4], 1110.5, 1e-4);
    if (c.seriesCount == 3) {
      EXPECT_EQ(series[2].legend, "");
      EXPECT_EQ(series[2].colour, SeriesColour::Yellow);
      EXPECT_EQ(series[2].axis, ValueAxisSide::Right);
      // Volts from the output word, whatever scale the record was uploaded with.
      const std::vector<double> volts{0, 0, 5, 1, -0.5, 0};
      // Each output register is turned back into volts, for example 4194176 back to 5 V.
      for (size_t k = 0; k < volts.size(); ++k) EXPECT_NEAR(series[2].values[k], volts[k], 1e-9) << k;
      EXPECT_EQ(series[2].unit, "V");
      EXPECT_EQ(model->chart.rightAxisLabel, "Output (V)");
    }
    EXPECT_EQ(model->chart.leftAxis, c.axis) << c.kind;
    EXPECT_EQ(model->chart.leftAxisLabel, "Position (cts)");
    EXPECT_EQ(model->chart.timeAxisLabel, "Time (ms)");
    EXPECT_EQ(model->chart.pointCount, 6);
    EXPECT_FALSE(model->chart.timeLabels.empty());
  }
}

TEST(StepPlotTest, AResponseThatFallsShortStillShowsTheWholeCommand) {
  FakeCalculations calculations;
  ScriptedDialogs dialogs;
  const GatheredData data = makeRecord({0, 2000, 2000, 2000}, {0, 500, 1200, 1500}, {0, 0, 0, 0});
  const auto model = PlotBuilder(calculations, dialogs, fixedDate).build(data, 1);
  ASSERT_TRUE(model && model->chart.leftAxis);
  // The response stops at 1500, yet the axis must still reach the 2000 commanded.
  EXPECT_GE(model->chart.leftAxis->maximum, 2000);
  EXPECT_LE(model->chart.leftAxis->minimum, 0);
}

TEST(StepPlotTest, NoMotionAsksAndOkAbandonsThePlot) {
  FakeCalculations calculations;
  ScriptedDialogs dialogs;
  // Positions that never change raise the "Warning!" question, and answering OK gives up the plot.
  dialogs.answerStandard(QuestionKind::OkCancel, StandardAnswer::Ok, "Warning!");
  const GatheredData data = makeRecord({5, 5, 5}, {5, 5, 5}, {0, 0, 0});
  EXPECT_FALSE(PlotBuilder(calculations, dialogs, fixedDate).build(data, 1).has_value());
}

TEST(PlotKindTest, OtherKindsDrawNothingAndAskNothing) {
  FakeCalculations calculations;
  ScriptedDialogs dialogs;  // fails on any question
  PlotBuilder builder(calculations, dialogs, fixedDate);
  // Includes neighbours of the accepted kinds 1, 48, 1024 and 2048, plus negative values. 1025 is
  // 1 plus 1024 and is still refused, so kinds do not combine.
  for (int32_t kind : {0, 2, 47, 49, 512, 2047, 16384, -1, 1025}) {
    EXPECT_FALSE(builder.build(stepRecord(), kind).has_value()) << kind;
  }
  // No refused kind got as far as the calculations.
  EXPECT_TRUE(calculations.lastRelative.empty());
  EXPECT_EQ(calculations.differentiations, 0);
}

TEST(PlotKindTest, AnEmptyRecordDrawsNothing) {
  FakeCalculations calculations;
  ScriptedDialogs dialogs;
  // A default-constructed record has no samples at all.
  EXPECT_FALSE(PlotBuilder(calculations, dialogs, fixedDate).build(GatheredData{}, 1).has_value());
}

TEST(DateStampTest, PrefixesTheDateAndTime) {
  EXPECT_EQ(dateStampLine("1/2/2026 3:04:05 PM"), "Kelvane Plot Date Stamp: 1/2/2026 3:04:05 PM");
  // The current date and time comes from the clock, so only that it is non-empty is checked.
  EXPECT_FALSE(currentDateAndTime().empty());
}

// A script reads each statistic as the number its text states in the unit its key names; a text that states
// none, or a number in another unit, reads as no value.
TEST(StepStatisticValues, ReadTheNumberInTheStatisticsUnitOrNothing) {
  // The same order as the bottom title: index 0 is rise time, 3 is overshoot and 4 is damping
  // ratio.
  const auto& rise = kStepStatistics[0];
  const auto& overshoot = kStepStatistics[3];
  const auto& damping = kStepStatistics[4];
  struct Case {
    const StepStatistic& statistic;
    std::string text;
    std::optional<double> value;
  };
  // Texts are padded to 20 characters, the same as the statistics a real run produces. A number
  // counts only with its statistic's own unit after it, so "22.2 Hz" is no rise time, and "-0.000"
  // reads as 0.
  const Case cases[] = {
      {rise, "22.2 ms             ", 22.2},
      {rise, "   12.3 ms          ", 12.3},
      {overshoot, "4.6 %               ", 4.6},
      {damping, "0.456               ", 0.456},
      {damping, "-0.000              ", 0.0},
      {rise, "not reached         ", std::nullopt},
      {damping, "n/a: no overshoot   ", std::nullopt},
      {overshoot, "none                ", std::nullopt},
      {rise, "too few samples     ", std::nullopt},
      {rise, "22.2 Hz             ", std::nullopt},
      {damping, "0.5 ms              ", std::nullopt},
      {rise, "", std::nullopt},
      {rise, "                    ", std::nullopt},
      {rise, "nan ms              ", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(statisticValue(c.statistic, c.text), c.value) << '"' << c.text << '"';
}

// Scripts find a figure by its key: two rows with one key would hide one, and a key without its unit would
// leave the reader guessing.
TEST(StepStatisticValues, EveryKeyIsUniqueAndNamesItsUnit) {
  // Each unit is paired with the suffix that its key must end with.
  const std::map<std::string, std::string> unitSuffix = {{"ms", "_ms"}, {"Hz", "_hz"}, {"%", "_percent"}};
  std::set<std::string> keys;
  for (const StepStatistic& statistic : kStepStatistics) {
    const std::string key = statistic.key;
    EXPECT_TRUE(keys.insert(key).second) << key;
    // Statistics with an empty unit, such as the damping ratio, need no suffix.
    if (*statistic.unit == '\0') continue;
    // A unit missing from the map stops the test, because at() on the next line would otherwise
    // throw.
    ASSERT_TRUE(unitSuffix.count(statistic.unit)) << statistic.unit;
    EXPECT_TRUE(key.ends_with(unitSuffix.at(statistic.unit))) << key;
  }
}

}  // namespace
}  // namespace kelvane::testing
