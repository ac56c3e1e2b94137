#pragma once
// A drawn plot as comma-separated text, so a run can be kept and compared with later ones: the same numbers
// in the same units as the chart shows them.

#include <ostream>
#include <string>

#include "commissioning/plot_model.h"

namespace kelvane::commissioning {

// Header line "time [ms],<series> [<unit>],...", then one line per point: the time from the first sample
// [ms] and each series' value. A series without a legend is named by its quantity.
void writePlotCsv(std::ostream& out, const ChartModel& chart, double samplePeriodMs);
// Writes the file; false when it cannot be written.
bool savePlotCsv(const std::string& path, const ChartModel& chart, double samplePeriodMs);

}  // namespace kelvane::commissioning
