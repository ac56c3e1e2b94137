// The step response: commanded and actual position with the statistics of the response.

#include <algorithm>
#include <cmath>

#include "commissioning/plot_builder.h"
#include "commissioning/plot_series.h"
#include "commissioning/plot_texts.h"
#include "commissioning/step_statistics.h"

namespace kelvane::commissioning {

namespace {

// [V] of a gathered output register (the output word x 256).
std::vector<double> outputVolts(const GatheredSource& output) {
  std::vector<double> volts;
  volts.reserve(output.raw.size());
  for (double raw : output.raw) volts.push_back(raw / kGatheredOutputPerOutputUnit * kVoltsPerOutputUnit);
  return volts;
}

}  // namespace

StepStatisticTexts measureStepStatistics(ResponseCalculations& calculations, const GatheredData& data) {
  const GatheredSource& actual = data.source(2);
  // The statistics measure the move from where the motor stood when gathering began. [cts]
  std::vector<int32_t> relative(
      std::min(static_cast<size_t>(std::max(0, data.sampleCount)), actual.scaled.size()));
  for (size_t k = 0; k < relative.size(); ++k) {
    relative[k] = static_cast<int32_t>(std::nearbyint(actual.scaled[k] - actual.scaled[0]));
  }
  StepStatisticTexts texts;
  const DriverStatisticTexts driverTexts =
      calculations.stepStatistics(relative, data.stepSize, data.servoInterruptTime, data.gatherPeriod);
  std::copy(driverTexts.begin(), driverTexts.end(), texts.begin());
  // Figures listed after the driver's six are computed here, from `relative`.
  return texts;
}

std::optional<PlotModel> PlotBuilder::buildStep(const GatheredData& data, bool withEffort) {
  const GatheredSource& commanded = data.source(1);
  const GatheredSource& actual = data.source(2);

  PlotModel model;
  model.statistics = measureStepStatistics(m_calculations, data);
  model.panels.step = true;

  ChartModel& chart = model.chart;
  chart = detail::chartFor(data);
  chart.titles[kDateStampTitle] = dateStamp();
  chart.titles[kMainTitle] = texts::kStepTitle;
  chart.titles[kBottomTitle] = statisticsLine(model.statistics);
  chart.series.push_back({texts::kCommandedLegend, detail::toValues(commanded.scaled), SeriesColour::White,
                          ValueAxisSide::Left, texts::kUnitCounts});
  chart.series.push_back({texts::kActualLegend, detail::toValues(actual.scaled), SeriesColour::Red,
                          ValueAxisSide::Left, texts::kUnitCounts});
  chart.leftAxisLabel = texts::kPositionAxis;
  if (withEffort) {
    // The control effort is on another scale than counts: it gets the right axis, and the chart fits both
    // axes to their curves itself. Drawn in volts from the gathered output word, whatever scale factor the
    // caller gave the record.
    chart.series.push_back(
        {"", outputVolts(data.source(3)), SeriesColour::Yellow, ValueAxisSide::Right, texts::kUnitVolts});
    chart.rightAxisLabel = texts::kOutputAxis;
    return model;
  }
  // Both positions must fit: a response that falls short of the command would otherwise cut the command off.
  const detail::Range range =
      detail::rangeOf({{actual.minimum, actual.maximum}, {commanded.minimum, commanded.maximum}});
  chart.leftAxis = valueAxisFor(range.maximum, range.minimum, m_dialogs);
  if (!chart.leftAxis) return std::nullopt;
  return model;
}

}  // namespace kelvane::commissioning
