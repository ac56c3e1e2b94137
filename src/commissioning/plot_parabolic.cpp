// The parabolic move: commanded and actual velocity (or position) with the following error, and the advice
// on the velocity feed-forward gain that the shape of the following error suggests.

#include <algorithm>
#include <cmath>

#include "commissioning/plot_builder.h"
#include "commissioning/plot_series.h"
#include "commissioning/plot_texts.h"

namespace kelvane::commissioning {

namespace {

// The driver differentiates whole numbers into whole counts per millisecond, which leaves a slow move's
// velocity in steps of a full count per millisecond. Positions go in as fixed point (up to 1/1000 count, as
// far as 32 bits allow) and the velocities are scaled back.
double fixedPointFactor(const std::vector<float>& a, const std::vector<float>& b) {
  double largest = 1.0;
  for (const auto* v : {&a, &b}) {
    for (float x : *v) largest = std::max(largest, std::fabs(double(x)));
  }
  double factor = 1000.0;
  while (factor > 1.0 && largest * factor > 1e9) factor /= 10.0;
  return factor;
}

struct Velocities {
  std::vector<double> values;  // [cts/ms]
  double smallest = 0.0;
  double largest = 0.0;
};

Velocities velocitiesOf(const std::vector<float>& positions, double factor, const GatheredData& data,
                        ResponseCalculations& calculations) {
  std::vector<int32_t> fixed(positions.size());
  for (size_t k = 0; k < positions.size(); ++k) {
    fixed[k] = static_cast<int32_t>(std::nearbyint(positions[k] * factor));
  }
  const auto extremes = calculations.differentiate(fixed, data.servoInterruptTime, data.gatherPeriod);
  Velocities v;
  v.values.reserve(fixed.size());
  for (int32_t x : fixed) v.values.push_back(x / factor);
  v.smallest = extremes.smallest / factor;
  v.largest = extremes.largest / factor;
  return v;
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
    const double factor = fixedPointFactor(commanded.scaled, actual.scaled);
    const Velocities c = velocitiesOf(commanded.scaled, factor, data, m_calculations);
    const Velocities a = velocitiesOf(actual.scaled, factor, data, m_calculations);
    chart.titles[kMainTitle] = texts::kParabolicVelocityTitle;
    model.legendLabel = texts::kCmdVelocityLegend;
    chart.series.push_back({texts::kCmdVelocityLegend, c.values, SeriesColour::White, ValueAxisSide::Left,
                            texts::kUnitVelocity});
    chart.series.push_back(
        {texts::kActVelocityLegend, a.values, SeriesColour::Red, ValueAxisSide::Left, texts::kUnitVelocity});
    chart.series.push_back({texts::kFollowingErrorLegend, followingError, SeriesColour::Yellow,
                            ValueAxisSide::Left, texts::kUnitCounts});
    chart.leftAxisLabel = texts::kVelocityAndErrorAxis;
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
  chart.series.push_back({texts::kCmdPositionLegend, detail::toValues(commanded.scaled), SeriesColour::White,
                          ValueAxisSide::Left, texts::kUnitCounts});
  chart.series.push_back({texts::kActPositionLegend, detail::toValues(actual.scaled), SeriesColour::Red,
                          ValueAxisSide::Left, texts::kUnitCounts});
  chart.leftAxisLabel = texts::kPositionAxis;
  chart.rightAxisLabel = texts::kFollowingErrorAxis;
  // A following error of a few counts is flat on an axis of thousands: it gets its own axis on the right.
  chart.series.push_back({texts::kFollowingErrorLegend, followingError, SeriesColour::Yellow,
                          ValueAxisSide::Right, texts::kUnitCounts});
  const detail::Range range =
      detail::rangeOf({{commanded.minimum, commanded.maximum}, {actual.minimum, actual.maximum}});
  chart.leftAxis = valueAxisFor(range.maximum, range.minimum, m_dialogs);
  if (!chart.leftAxis) return std::nullopt;
  // The error axis never asks: a following error of less than a count is the good case, not missing data.
  chart.rightAxis = valueAxisBounds(errorRange.maximum, errorRange.minimum);
  return model;
}

}  // namespace kelvane::commissioning
