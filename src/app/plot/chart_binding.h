#pragma once
// Draws a plot model of the gathered-data plots on the chart adapter.

#include "app/plot/chart_adapter.h"
#include "commissioning/plot_model.h"

namespace kelvane::app {

QColor colourOf(commissioning::SeriesColour colour);
void drawChart(ChartAdapter& chart, const commissioning::ChartModel& model);

}  // namespace kelvane::app
