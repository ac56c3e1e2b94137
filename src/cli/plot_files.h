#pragma once
// What --csv and --png ask of a command that plotted gathered data: the plotted data with units in its
// header, and a picture of the chart.

#include "cli/command.h"
#include "commissioning/plot_model.h"

namespace kelvane::cli {

// Writes the files the command line asked for and names them in the results. False (error set) when one
// could not be written.
bool savePlotFiles(CommandContext& context, const commissioning::PlotModel& model, double samplePeriodMs);

}  // namespace kelvane::cli
