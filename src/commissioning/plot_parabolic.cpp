// The parabolic move: commanded and actual velocity (or position) with the following error, and the advice
// on the velocity feed-forward gain that the shape of the following error suggests.

#include <cmath>

#include "commissioning/plot_builder.h"
#include "commissioning/plot_series.h"
#include "commissioning/plot_texts.h"

namespace kelvane::commissioning {

namespace {

std::vector<int32_t> wholeCounts(const std::vector<float>& positions) {
  std::vector<int32_t> counts(positions.size());
  for (size_t k = 0; k < positions.size(); ++k)
    counts[k] = static_cast<int32_t>(std::nearbyint(positions[k]));
  return counts;
}

std::vector<double> toValues(const std::vector<int32_t>& values) {
  return std::vector<double>(values.begin(), values.end());
}

}  // namespace

std::optional<PlotModel> PlotBuilder::buildParabolic(const GatheredData& data, PlotKind kind) {
  const GatheredSource& commanded = data.source(1);
  const GatheredSource& actual = data.source(2);
  std::vector<double> followingError(static_cast<size_t>(data.sampleCount));  // [cts]
  for (size_t k = 0; k < followingError.size(); ++k) {
    followingError[k] = double(commanded.scaled[k]) - double(actual.scaled[k]);
  }
  const detail::Range errorRange = detail::rangeOf(followingError);

  PlotModel model;
  model.panels.parabolic = true;
  model.panelText = texts::kParabolicAdvice;
  ChartModel& chart = model.chart;
  chart = detail::chartFor(data);
  chart.titles[kDateStampTitle] = dateStamp();
  chart.titles[kBottomTitle] = texts::kParabolicAdvice;

  if (kind == PlotKind::ParabolicVelocity) {
    std::vector<int32_t> commandedVelocity = wholeCounts(commanded.scaled);
    std::vector<int32_t> actualVelocity = wholeCounts(actual.scaled);
    const auto c =
        m_calculations.differentiate(commandedVelocity, data.servoInterruptTime, data.gatherPeriod);
    const auto a = m_calculations.differentiate(actualVelocity, data.servoInterruptTime, data.gatherPeriod);
    chart.titles[kMainTitle] = texts::kParabolicVelocityTitle;
    model.legendLabel = texts::kCmdVelocityLegend;
    chart.series.push_back({texts::kCmdVelocityLegend, toValues(commandedVelocity), SeriesColour::White});
    chart.series.push_back({texts::kActVelocityLegend, toValues(actualVelocity), SeriesColour::Red});
    chart.series.push_back({texts::kFollowingErrorLegend, followingError, SeriesColour::Yellow});
    // The advice compares the shapes of the error and the velocity, so all three share one axis that none
    // of them leaves (an error below zero while the velocity stays positive would otherwise be cut off).
    const detail::Range range = detail::rangeOf(
        {{double(c.smallest), double(c.largest)}, {double(a.smallest), double(a.largest)}, errorRange});
    chart.leftAxis = valueAxisFor(range.maximum, range.minimum, m_dialogs);
    if (!chart.leftAxis) return std::nullopt;
    return model;
  }

  // Position views. The acceleration option shows the positions too: differentiating encoder counts twice
  // per sample leaves mostly quantisation noise.
  chart.titles[kMainTitle] = texts::kParabolicPositionTitle;
  model.legendLabel = texts::kPositionLegendLabel;
  chart.series.push_back(
      {texts::kCmdPositionLegend, detail::toValues(commanded.scaled), SeriesColour::White});
  chart.series.push_back({texts::kActPositionLegend, detail::toValues(actual.scaled), SeriesColour::Red});
  // A following error of a few counts is flat on an axis of thousands: it gets its own axis on the right.
  chart.series.push_back(
      {texts::kFollowingErrorLegend, followingError, SeriesColour::Yellow, ValueAxisSide::Right});
  const detail::Range range =
      detail::rangeOf({{commanded.minimum, commanded.maximum}, {actual.minimum, actual.maximum}});
  chart.leftAxis = valueAxisFor(range.maximum, range.minimum, m_dialogs);
  if (!chart.leftAxis) return std::nullopt;
  // The error axis never asks: a following error of less than a count is the good case, not missing data.
  chart.rightAxis = valueAxisBounds(errorRange.maximum, errorRange.minimum);
  return model;
}

}  // namespace kelvane::commissioning
