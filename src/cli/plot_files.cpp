/*
 * Writes the CSV first and then the PNG, each only when its option is set; a failed CSV returns
 * before any picture is drawn, and each file written is named in the results under "csv" or "png".
 */
#include "cli/plot_files.h"

#include "cli/plot_picture.h"
#include "commissioning/plot_csv.h"

namespace kelvane::cli {

bool savePlotFiles(CommandContext& context, const commissioning::PlotModel& model, double samplePeriodMs) {
  const std::string& csv = context.options.csvFile;
  if (!csv.empty()) {
    if (!commissioning::savePlotCsv(csv, model.chart, samplePeriodMs)) {
      context.error = "cannot write " + csv;
      return false;
    }
    context.results["csv"] = csv;
  }
  const std::string& png = context.options.pngFile;
  if (!png.empty()) {
    if (!savePlotPicture(model.chart, png, context.error)) return false;
    context.results["png"] = png;
  }
  return true;
}

}  // namespace kelvane::cli
