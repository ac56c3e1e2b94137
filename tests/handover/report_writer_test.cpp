// The report as files: a PDF through the text document, an HTML page with each plot as a PNG beside it;
// a name that is neither is refused.
#include "app/handover/report_writer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>

#include "gui_application.h"

namespace kelvane::app {
namespace {

handover::ReportContent contentWithAStep() {
  history::HistoryStore store;
  history::MoveRecord step;
  step.sizeCts = 1000;
  step.timeMs = 500;
  step.statistics = {{"Overshoot", 4.3, "%"}};
  step.xAxis = {"Time", "ms", {0, 1, 2, 3}};
  step.traces = {{"Commanded", "cts", {0, 1000, 1000, 1000}}, {"Actual", "cts", {0, 700, 1040, 1000}}};
  store.addMove(1, step);
  return handover::reportContent(store, {}, {1, 2}, {});
}

TEST(ReportWriter, WritesPdfAndHtmlWithThePlotsAndRefusesOtherNames) {
  kelvane::testing::guiApplication();
  QTemporaryDir dir;
  const handover::ReportContent content = contentWithAStep();
  std::string error;

  const QString pdf = dir.filePath("report.pdf");
  ASSERT_TRUE(writeReport(content, pdf.toStdString(), error)) << error;
  QFile pdfFile(pdf);
  ASSERT_TRUE(pdfFile.open(QIODevice::ReadOnly));
  EXPECT_TRUE(pdfFile.read(5).startsWith("%PDF-"));

  const QString html = dir.filePath("report.html");
  ASSERT_TRUE(writeReport(content, html.toStdString(), error)) << error;
  QFile htmlFile(html);
  ASSERT_TRUE(htmlFile.open(QIODevice::ReadOnly));
  const QString page = QString::fromUtf8(htmlFile.readAll());
  EXPECT_TRUE(page.contains("report_files/motor1_1.png"));
  EXPECT_TRUE(page.contains(QString::fromUtf8(handover::kNoTestsRecorded)));
  const QImage plot(dir.filePath("report_files/motor1_1.png"));
  EXPECT_FALSE(plot.isNull());

  EXPECT_FALSE(writeReport(content, dir.filePath("report.txt").toStdString(), error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("report.txt")));
}

// A plot is drawn whole and as wide as the page's text allows: the chart (1000 x 600, dark) keeps its shape
// on the page that holds it (a chart wider than the text is cut at the margin) and the right margin (15 mm of
// the A4 page's 210 mm) stays blank. Read back through poppler's renderer, as a person sees the page.
TEST(ReportWriter, APlotIsDrawnWholeInsideThePageMargins) {
  kelvane::testing::guiApplication();
  QTemporaryDir dir;
  std::string error;
  const QString pdf = dir.filePath("report.pdf");
  ASSERT_TRUE(writeReport(contentWithAStep(), pdf.toStdString(), error)) << error;
  const QString prefix = dir.filePath("page");
  const std::string render =
      "pdftoppm -r 50 -png -f 2 -l 2 '" + pdf.toStdString() + "' '" + prefix.toStdString() + "'";
  ASSERT_EQ(std::system(render.c_str()), 0) << render;
  const QImage page(prefix + "-2.png");
  ASSERT_FALSE(page.isNull());
  // The chart's rows are those mostly dark (text and table lines are thin).
  QRect chart;
  for (int y = 0; y < page.height(); ++y) {
    int dark = 0, first = page.width(), last = -1;
    for (int x = 0; x < page.width(); ++x)
      if (qGray(page.pixel(x, y)) < 64) {
        ++dark;
        first = std::min(first, x);
        last = std::max(last, x);
      }
    if (dark > page.width() / 4) chart |= QRect(first, y, last - first + 1, 1);
  }
  ASSERT_FALSE(chart.isEmpty());
  EXPECT_NEAR(double(chart.width()) / chart.height(), 1000.0 / 600.0, 0.05)
      << chart.width() << "x" << chart.height();
  EXPECT_LT(chart.right(), page.width() * (210 - 15) / 210);
  EXPECT_GT(chart.width(), page.width() * 150 / 210);  // about the text's width (180 mm), not a thumbnail
}

}  // namespace
}  // namespace kelvane::app
