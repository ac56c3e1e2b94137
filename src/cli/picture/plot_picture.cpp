// The one file of kelvane-cli that draws: the program's chart adapter on the offscreen platform, so a picture
// can be made over a remote shell with no display.
#include "cli/plot_picture.h"

#include <qcustomplot.h>

#include <QWidget>

#include "app/plot/chart_adapter.h"
#include "app/plot/chart_binding.h"
#include "cli/picture/offscreen_application.h"

namespace kelvane::cli {

namespace {
constexpr int kWidth = 1000;  // [px] about the size of the plot window's chart
constexpr int kHeight = 600;  // [px]
}  // namespace

bool savePlotPicture(const commissioning::ChartModel& chart, const std::string& path, std::string& error) {
  // Nothing is shown: the picture is drawn in memory whatever display the shell has (or has not).
  const OffscreenApplication application;
  QWidget host;
  host.resize(kWidth, kHeight);
  app::ChartAdapter adapter(&host);
  adapter.widget()->resize(kWidth, kHeight);
  app::drawChart(adapter, chart);
  if (!adapter.savePng(QString::fromStdString(path), kWidth, kHeight)) {
    error = "cannot write the picture " + path;
    return false;
  }
  return true;
}

}  // namespace kelvane::cli
