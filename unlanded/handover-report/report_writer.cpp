/*
 * Writes a ReportContent to a file, picking PDF or HTML by the path's ending. Both routes draw
 * each entry's plot into an image with the program's chart and name it by motor and entry. The
 * HTML generator gets a callback that turns (motor, entry) into that same name, so pictures and
 * links agree. PDF keeps the images in memory as document resources and prints the document; HTML
 * saves them as PNG files in a folder beside the page.
 */
#include "app/handover/report_writer.h"

#include <qcustomplot.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>
#include <QUrl>
#include <QWidget>

#include "app/plot/chart_adapter.h"
#include "app/plot/chart_binding.h"

namespace kelvane::app {

namespace {

constexpr int kPlotWidth = 1000;  // [px] about the plot window's chart
constexpr int kPlotHeight = 600;  // [px]

QImage drawPlot(const commissioning::ChartModel& model) {
  // The chart lives in a stack-local host widget that is never shown; only the drawn image
  // outlives the call.
  QWidget host;
  host.resize(kPlotWidth, kPlotHeight);
  ChartAdapter chart(&host);
  chart.widget()->resize(kPlotWidth, kPlotHeight);
  drawChart(chart, model);
  return chart.widget()->toPixmap(kPlotWidth, kPlotHeight).toImage();
}

// Entries are counted from 0 but named from 1: motor 2, entry 0 gives "motor2_1.png".
std::string pictureName(int motor, std::size_t entry) {
  return "motor" + std::to_string(motor) + "_" + std::to_string(entry + 1) + ".png";
}

bool writePdf(const handover::ReportContent& content, const QString& path, std::string& error) {
  QTextDocument document;
  // Images are added under the names the HTML's image links use, so the document finds them in
  // memory rather than on disk.
  for (const auto& motor : content.motors)
    for (std::size_t k = 0; k < motor.entries.size(); ++k)
      if (motor.entries[k].plot)
        document.addResource(QTextDocument::ImageResource,
                              QUrl(QString::fromStdString(pictureName(motor.motor, k))),
                              QVariant(drawPlot(*motor.entries[k].plot)));
  document.setHtml(QString::fromStdString(
      handover::reportHtml(content, [](int motor, std::size_t entry) { return pictureName(motor, entry); })));
  QPdfWriter writer(path);
  writer.setPageSize(QPageSize(QPageSize::A4));
  writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
  writer.setTitle(QString::fromUtf8(handover::kReportTitle));
  writer.setCreator(QStringLiteral("Kelvane"));
  document.print(&writer);
  // Printing returns no result, so success is judged afterwards: the file must exist and be
  // non-empty.
  if (!QFileInfo(path).isFile() || QFileInfo(path).size() == 0) {
    error = "The report could not be written to " + path.toStdString() + ".";
    return false;
  }
  return true;
}

bool writeHtml(const handover::ReportContent& content, const QString& path, std::string& error) {
  const QFileInfo info(path);
  // "report.html" gets the folder "report_files" in the same directory; completeBaseName keeps
  // inner dots, so "a.b.html" gives "a.b_files".
  const QString folderName = info.completeBaseName() + "_files";
  QDir folder(info.absoluteDir().filePath(folderName));
  bool plots = false;
  for (const auto& motor : content.motors)
    for (const auto& entry : motor.entries) plots = plots || entry.plot.has_value();
  // The folder is made only when at least one plot exists and it is not already there; an existing
  // folder is reused.
  if (plots && !folder.exists() && !info.absoluteDir().mkdir(folderName)) {
    error = "The folder " + folder.path().toStdString() + " for the report's pictures cannot be made.";
    return false;
  }
  for (const auto& motor : content.motors)
    for (std::size_t k = 0; k < motor.entries.size(); ++k)
      if (motor.entries[k].plot) {
        const QString picture = folder.filePath(QString::fromStdString(pictureName(motor.motor, k)));
        // The first picture that cannot be saved ends the write; pictures saved before it stay on
        // disk.
        if (!drawPlot(*motor.entries[k].plot).save(picture, "PNG")) {
          error = "The picture " + picture.toStdString() + " cannot be written.";
          return false;
        }
      }
  // Links are relative to the page, such as "report_files/motor1_1.png", so the page and its
  // folder move together.
  const std::string html = handover::reportHtml(content, [&](int motor, std::size_t entry) {
    return folderName.toStdString() + "/" + pictureName(motor, entry);
  });
  QFile file(path);
  // A failed open, a short write or a failed flush all count as failure, with Qt's error text in
  // the message.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      file.write(html.data(), static_cast<qint64>(html.size())) != static_cast<qint64>(html.size()) ||
      !file.flush()) {
    error = "The report could not be written to " + path.toStdString() + ": " + file.errorString().toStdString();
    return false;
  }
  return true;
}

}  // namespace

bool writeReport(const handover::ReportContent& content, const std::string& path, std::string& error) {
  const QString name = QString::fromStdString(path);
  // The ending is compared in lower case, so "Report.PDF" gives a PDF; any other ending is refused
  // before a file is made.
  const QString suffix = QFileInfo(name).suffix().toLower();
  if (suffix == "pdf") return writePdf(content, name, error);
  if (suffix == "html" || suffix == "htm") return writeHtml(content, name, error);
  error = "A report is written as .pdf or .html, not \"" + path + "\".";
  return false;
}

}  // namespace kelvane::app
