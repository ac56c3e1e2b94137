// The report as files: a PDF through the text document, an HTML page with each plot as a PNG beside it;
// a name that is neither is refused.
#include "app/handover/report_writer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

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

}  // namespace
}  // namespace kelvane::app
