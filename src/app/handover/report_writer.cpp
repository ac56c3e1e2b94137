/*
 * Writes a handover report as PDF or HTML, chosen by the file's extension. Both ways first resolve
 * the target through link::regularFileTarget and render each entry's plot offscreen at 1000 by 600
 * pixels. Each also gives handover::reportHtml a function that names the pictures, so the links in
 * the generated HTML match where the pictures were put. The report file itself is written through
 * QSaveFile and committed last.
 */
#include "app/handover/report_writer.h"

#include <qcustomplot.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>
#include <QUrl>
#include <QWidget>
#include <optional>

#include "app/plot/chart_adapter.h"
#include "app/plot/chart_binding.h"
#include "link/motor_backup_file.h"

namespace kelvane::app {

namespace {

constexpr int kPlotWidth = 1000;  // [px] about the plot window's chart
constexpr int kPlotHeight = 600;  // [px]
constexpr int kLayoutDpi = 96;    // [px/inch] the document is laid out at, as on a screen

// Draws the chart on a host widget that is never shown and grabs it at a fixed size, so every
// picture has the same pixel size whatever the screen.
QImage drawPlot(const commissioning::ChartModel& model) {
  QWidget host;
  host.resize(kPlotWidth, kPlotHeight);
  ChartAdapter chart(&host);
  chart.widget()->resize(kPlotWidth, kPlotHeight);
  drawChart(chart, model);
  return chart.widget()->toPixmap(kPlotWidth, kPlotHeight).toImage();
}

// Entries are numbered from 1 in the name: motor 3's first entry gives "motor3_1.png".
std::string pictureName(int motor, std::size_t entry) {
  return "motor" + std::to_string(motor) + "_" + std::to_string(entry + 1) + ".png";
}

// The place the report goes: a regular file (or a new one), through a symbolic link as far as it leads. A
// device, FIFO or folder is refused before anything is drawn.
std::optional<QString> reportTarget(const QString& path, std::string& error) {
  std::string why;
  const std::string target = link::regularFileTarget(path.toStdString(), why);
  if (target.empty()) {
    error = "The report was not written to " + path.toStdString() + ": " + why;
    return std::nullopt;
  }
  return QString::fromStdString(target);
}

// Written beside its place and moved there only when whole, so a failure leaves an earlier report as it was.
bool commit(QSaveFile& file, const QString& path, std::string& error) {
  if (file.commit()) return true;
  error =
      "The report could not be written to " + path.toStdString() + ": " + file.errorString().toStdString();
  return false;
}

bool writePdf(const handover::ReportContent& content, const QString& path, std::string& error) {
  const auto target = reportTarget(path, error);
  if (!target) return false;
  QSaveFile file(*target);
  // If the file cannot be opened, commit fails too, and its error text is reported.
  if (!file.open(QIODevice::WriteOnly)) return commit(file, path, error);
  {
    QPdfWriter writer(&file);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    writer.setTitle(QString::fromUtf8(handover::kReportTitle));
    writer.setCreator(QStringLiteral("Kelvane"));
    QTextDocument document;
    // Laid out on the page's printable area, so a plot drawn as wide as the text stays inside the margins.
    const QSizeF page = writer.pageLayout().paintRectPixels(kLayoutDpi).size();
    document.setPageSize(page);
    const int textWidth = static_cast<int>(page.width() - 2 * document.documentMargin());
    // Each picture is registered under the same name that reportHtml receives, so the document
    // finds it when the HTML refers to it.
    for (const auto& motor : content.motors)
      for (std::size_t k = 0; k < motor.entries.size(); ++k)
        if (motor.entries[k].plot)
          document.addResource(QTextDocument::ImageResource,
                               QUrl(QString::fromStdString(pictureName(motor.motor, k))),
                               QVariant(drawPlot(*motor.entries[k].plot)));
    document.setHtml(QString::fromStdString(handover::reportHtml(
        content, [](int motor, std::size_t entry) { return pictureName(motor, entry); }, textWidth)));
    document.print(&writer);
  }
  return commit(file, path, error);
}

bool writeHtml(const handover::ReportContent& content, const QString& path, std::string& error) {
  const auto target = reportTarget(path, error);
  if (!target) return false;
  const QFileInfo info(path);
  // Pictures go in a folder beside the report, named after it. For example, "/out/run.html" gives
  // "/out/run_files" and links such as "run_files/motor2_1.png", relative to the report.
  const QString folderName = info.completeBaseName() + "_files";
  QDir folder(info.absoluteDir().filePath(folderName));
  bool plots = false;
  for (const auto& motor : content.motors)
    for (const auto& entry : motor.entries) plots = plots || entry.plot.has_value();
  if (plots && !folder.exists() && !info.absoluteDir().mkdir(folderName)) {
    error = "The folder " + folder.path().toStdString() + " for the report's pictures cannot be made.";
    return false;
  }
  // All pictures are written before the HTML; if one fails, the function returns here and the
  // report file is not touched.
  for (const auto& motor : content.motors)
    for (std::size_t k = 0; k < motor.entries.size(); ++k)
      if (motor.entries[k].plot) {
        const QString picture = folder.filePath(QString::fromStdString(pictureName(motor.motor, k)));
        if (!drawPlot(*motor.entries[k].plot).save(picture, "PNG")) {
          error = "The picture " + picture.toStdString() + " cannot be written.";
          return false;
        }
      }
  const std::string html = handover::reportHtml(content, [&](int motor, std::size_t entry) {
    return folderName.toStdString() + "/" + pictureName(motor, entry);
  });
  QSaveFile file(*target);
  if (file.open(QIODevice::WriteOnly)) file.write(html.data(), static_cast<qint64>(html.size()));
  return commit(file, path, error);
}

}  // namespace

bool writeReport(const handover::ReportContent& content, const std::string& path, std::string& error) {
  const QString name = QString::fromStdString(path);
  // The extension is compared without regard to case: "Run.PDF" writes a PDF, "run.htm" writes
  // HTML, and anything else is refused with an error.
  const QString suffix = QFileInfo(name).suffix().toLower();
  if (suffix == "pdf") return writePdf(content, name, error);
  if (suffix == "html" || suffix == "htm") return writeHtml(content, name, error);
  error = "A report is written as .pdf or .html, not \"" + path + "\".";
  return false;
}

}  // namespace kelvane::app
