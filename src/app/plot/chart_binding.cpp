/*
 * Translates a commissioning chart model into calls on the chart adapter. Model colours become
 * fixed RGB values, and optional model axes become adapter bounds. Titles, axis captions, series,
 * point labels and value axes are then set in turn, ending with one replot.
 */
#include "app/plot/chart_binding.h"

namespace kelvane::app {

// Maps each of the five model colours to a fixed RGB value; any other value falls past the switch
// to white.
QColor colourOf(commissioning::SeriesColour colour) {
  switch (colour) {
    case commissioning::SeriesColour::White:
      return QColor(255, 255, 255);
    case commissioning::SeriesColour::Red:
      return QColor(255, 40, 40);
    case commissioning::SeriesColour::Yellow:
      return QColor(255, 255, 0);
    case commissioning::SeriesColour::Green:
      return QColor(60, 220, 90);
    case commissioning::SeriesColour::Cyan:
      return QColor(60, 200, 255);
  }
  return QColor(255, 255, 255);
}

namespace {

// An absent model axis becomes std::nullopt, which the adapter takes as fitting that axis to its
// series; otherwise minimum, maximum and step are copied field by field.
std::optional<ChartAdapter::Bounds> boundsOf(const std::optional<commissioning::ValueAxis>& axis) {
  if (!axis) return std::nullopt;
  return ChartAdapter::Bounds{axis->minimum, axis->maximum, axis->step};
}

}  // namespace

void drawChart(ChartAdapter& chart, const commissioning::ChartModel& model) {
  // Clearing first means nothing from the previous model survives, so a series or label the new
  // model lacks is gone.
  chart.clear();
  for (int i = 0; i < ChartAdapter::kTitlePositions; ++i) {
    chart.setTitle(i, QString::fromStdString(model.titles[static_cast<size_t>(i)]));
  }
  // Title place 1 is the left axis caption: the model's unit caption fills it when no title is given.
  if (model.titles[commissioning::kLeftTitle].empty()) {
    chart.setTitle(commissioning::kLeftTitle, QString::fromStdString(model.leftAxisLabel));
  }
  chart.setTimeAxisLabel(QString::fromStdString(model.timeAxisLabel));
  chart.setRightAxisLabel(QString::fromStdString(model.rightAxisLabel));
  for (const commissioning::PlotSeries& series : model.series) {
    const auto side = series.axis == commissioning::ValueAxisSide::Right ? ChartAdapter::Side::Right
                                                                         : ChartAdapter::Side::Left;
    chart.addSeries(QString::fromStdString(series.legend), series.values, colourOf(series.colour), side);
  }
  std::vector<std::pair<int, QString>> labels;
  for (const commissioning::AxisLabel& label : model.timeLabels) {
    labels.emplace_back(label.pointIndex, QString::fromStdString(label.text));
  }
  chart.setPointLabels(labels);
  // Set after all series are in place; std::nullopt here asks the adapter to fit the axis to the
  // series on that side.
  chart.setValueAxis(ChartAdapter::Side::Left, boundsOf(model.leftAxis));
  chart.setValueAxis(ChartAdapter::Side::Right, boundsOf(model.rightAxis));
  // One replot at the end draws everything set above.
  chart.replot();
}

}  // namespace kelvane::app
