#pragma once
// The gathered-data plot as a picture file, drawn by the program's own chart without a display. Only the file
// behind this header needs the widget toolkit.

#include <string>

#include "commissioning/plot_model.h"

namespace kelvane::cli {

// Draws the chart offscreen and writes it as a PNG at path. False (with the reason in error) when it could
// not be written.
bool savePlotPicture(const commissioning::ChartModel& chart, const std::string& path, std::string& error);

}  // namespace kelvane::cli
