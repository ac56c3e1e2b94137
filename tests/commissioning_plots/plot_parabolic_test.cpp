/*
 * Tests how PlotBuilder turns a parabolic move into a chart model for kind 2048, the velocity
 * view, and kinds 4096 and 8192, the position views. Each test builds a record from fixed
 * commanded positions minus a lag. It runs the record through a builder with FakeCalculations, a
 * fresh ScriptedDialogs and a date function that returns "now", then checks series, legends,
 * colours, axes, titles and panels. The velocity view is expected to give per-sample differences
 * of position, while the position views must call no differentiation. The last test builds twice
 * from one record and checks that the uploaded source is left as it was.
 */
#include <gtest/gtest.h>

#include "commissioning/plot_builder.h"
#include "commissioning/plot_texts.h"
#include "plot_fixtures.h"
#include "scripted_dialogs.h"

namespace kelvane::testing {
namespace {

using namespace commissioning;

// makeRecord also gets 1 as its last argument, so samples are one millisecond apart and a
// difference of counts between neighbours reads directly as cts/msec.
constexpr int32_t kOneMs = 8388608;  // I10 of a 1 ms servo period

// Steps of 10, 20, 30, 40, 50, 50, 40, 30, 20 and 10 counts: the move accelerates and then
// decelerates from 0 to 300 over 11 samples.
const std::vector<double> kCommanded{0, 10, 30, 60, 100, 150, 200, 240, 270, 290, 300};
// Zero at both ends and 5 counts at its peak; the test expects these exact numbers back as the
// following error series.
const std::vector<double> kLag{0, 2, 3, 4, 5, 5, 4, 3, 2, 1, 0};

// The lag is a parameter so that a test can change one sample of it and keep the rest.
GatheredData parabolicRecord(std::vector<double> lag = kLag) {
  std::vector<double> actual(kCommanded.size());
  // Actual is commanded minus lag, so commanded minus actual gives the lag back exactly; for
  // example, sample 5 is 150 - 5 = 145.
  for (size_t k = 0; k < actual.size(); ++k) actual[k] = kCommanded[k] - lag[k];
  return makeRecord(kCommanded, actual, std::vector<double>(kCommanded.size()), kOneMs, 1);
}

// Each call makes its own ScriptedDialogs with nothing scripted, so these builds are expected to
// run without asking the user anything.
std::optional<PlotModel> plot(const GatheredData& data, int32_t kind, FakeCalculations& calculations) {
  ScriptedDialogs dialogs;
  return PlotBuilder(calculations, dialogs, [] { return std::string("now"); }).build(data, kind);
}

TEST(ParabolicPlotTest, VelocityViewShowsBothVelocitiesAndTheFollowingError) {
  FakeCalculations calculations;
  const auto model = plot(parabolicRecord(), 2048, calculations);
  ASSERT_TRUE(model.has_value());
  const auto& series = model->chart.series;
  ASSERT_EQ(series.size(), 3u);
  EXPECT_EQ(series[0].legend, "Cmd. Velocity (cts/msec)");
  // Neighbour differences of kCommanded are 10, 20, 30, 40, 50, 50, 40, 30, 20 and 10. That is ten
  // values for eleven samples, so the first value repeats to make 11.
  EXPECT_EQ(series[0].values, (std::vector<double>{10, 10, 20, 30, 40, 50, 50, 40, 30, 20, 10}));
  EXPECT_EQ(series[1].legend, "Act. Velocity (cts/msec)");
  // Actual positions are 0, 8, 27, 56, 95, 145, 196, 237, 268, 289 and 300, and their differences
  // are 8, 19, 29, 39, 50, 51, 41, 31, 21 and 11, with the first repeated.
  EXPECT_EQ(series[1].values, (std::vector<double>{8, 8, 19, 29, 39, 50, 51, 41, 31, 21, 11}));
  EXPECT_EQ(series[2].legend, "Following Error (Cts.)");
  EXPECT_EQ(series[2].values, kLag);
  EXPECT_EQ(series[2].colour, SeriesColour::Yellow);
  EXPECT_EQ(model->legendLabel, "Cmd. Velocity (cts/msec)");
  EXPECT_EQ(model->chart.titles[kMainTitle], " Velocity (cts/msec.) Vs. Time(msec.)");
  // Both velocities (largest 51) and the error (largest 5) share the left axis, which runs 0..60
  // in steps of 10, so no right axis is set.
  EXPECT_EQ(model->chart.leftAxis, (ValueAxis{0, 60, 10}));
  EXPECT_FALSE(model->chart.rightAxis.has_value());
}

TEST(ParabolicPlotTest, EveryViewCarriesTheAdviceAndTheDate) {
  for (int32_t kind : {2048, 4096, 8192}) {
    FakeCalculations calculations;
    const auto model = plot(parabolicRecord(), kind, calculations);
    ASSERT_TRUE(model.has_value()) << kind;
    EXPECT_EQ(model->chart.titles[kBottomTitle], texts::kParabolicAdvice) << kind;
    EXPECT_EQ(model->panelText, texts::kParabolicAdvice) << kind;
    EXPECT_EQ(model->chart.titles[kDateStampTitle], "Kelvane Plot Date Stamp: now") << kind;
    EXPECT_EQ(model->panels, (PanelVisibility{.parabolic = true})) << kind;
    // One chart point for each of the 11 samples, in every view.
    EXPECT_EQ(model->chart.pointCount, 11) << kind;
  }
}

TEST(ParabolicPlotTest, ASlowMoveKeepsItsFractionsOfACountPerMillisecond) {
  FakeCalculations calculations;
  // A straight ramp rising 0.25 counts per sample, so every velocity value should be 0.25.
  const auto slow = samples(40, [](int k) { return 0.25 * k; });  // 0.25 cts/ms
  ScriptedDialogs dialogs;
  // With so little motion the builder may warn; answering Cancel to the "Warning!" question lets
  // the plot go ahead.
  dialogs.answerStandard(QuestionKind::OkCancel, StandardAnswer::Cancel, "Warning!");
  const auto model = PlotBuilder(calculations, dialogs, [] {
                       return std::string("now");
                     }).build(makeRecord(slow, slow, std::vector<double>(40), kOneMs, 1), 2048);
  ASSERT_TRUE(model.has_value());
  for (double v : model->chart.series[0].values) EXPECT_NEAR(v, 0.25, 1e-9);
  EXPECT_LE(model->chart.leftAxis->maximum - 0.25, 0.5);  // the axis fits the slow curve, not 0..1
}

TEST(ParabolicPlotTest, AnErrorBelowZeroStaysOnTheVelocityAxis) {
  FakeCalculations calculations;
  std::vector<double> lag = kLag;
  lag[9] = -7;  // overshoot while still moving forward
  // Sample 9 now has an actual position of 290 + 7 = 297, ahead of the command.
  const auto model = plot(parabolicRecord(lag), 2048, calculations);
  ASSERT_TRUE(model && model->chart.leftAxis);
  // The axis minimum must reach -7 so that the negative error is not drawn below the chart.
  EXPECT_LE(model->chart.leftAxis->minimum, -7);
}

TEST(ParabolicPlotTest, PositionViewsPutTheErrorOnItsOwnAxis) {
  for (int32_t kind : {4096, 8192}) {
    FakeCalculations calculations;
    const auto model = plot(parabolicRecord(), kind, calculations);
    ASSERT_TRUE(model.has_value()) << kind;
    const auto& series = model->chart.series;
    ASSERT_EQ(series.size(), 3u);
    EXPECT_EQ(series[0].legend, "Cmd Position(cts)");
    EXPECT_EQ(series[0].values, kCommanded);
    EXPECT_EQ(series[1].colour, SeriesColour::Red);
    EXPECT_EQ(series[2].values, kLag);
    // The error gets its own right axis of 0..5 by 0.5, because on the position axis of 0..300 by
    // 50 its few counts would be flat.
    EXPECT_EQ(series[2].axis, ValueAxisSide::Right);
    EXPECT_EQ(model->legendLabel, "--- Position (cts)");
    EXPECT_EQ(model->chart.leftAxis, (ValueAxis{0, 300, 50})) << kind;
    EXPECT_EQ(model->chart.rightAxis, (ValueAxis{0, 5, 0.5})) << kind;
    // Position views plot the gathered positions as they are and must never ask the calculations
    // to differentiate.
    EXPECT_EQ(calculations.differentiations, 0);
  }
}

TEST(ParabolicPlotTest, PlottingLeavesTheRecordAsUploaded) {
  FakeCalculations calculations;
  const GatheredData data = parabolicRecord();
  const auto first = plot(data, 2048, calculations);
  const auto second = plot(data, 2048, calculations);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->chart.series[0].values, second->chart.series[0].values);
  // Both builds use the same record, and afterwards its scaled commanded source still holds the
  // original positions, with copy still equal to scaled.
  EXPECT_EQ(data.source(1).scaled, std::vector<float>(kCommanded.begin(), kCommanded.end()));
  EXPECT_EQ(data.source(1).copy, data.source(1).scaled);
}

}  // namespace
}  // namespace kelvane::testing
