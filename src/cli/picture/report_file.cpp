// kelvane-cli's report writer: the program's own, on the offscreen platform (no display needed).
#include "cli/report_file.h"

#include <QApplication>
#include <cstdlib>

#include "app/handover/report_writer.h"

namespace kelvane::cli {

bool writeReportFile(const handover::ReportContent& content, const std::string& path, std::string& error) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int argc = 1;
  char name[] = "kelvane-cli";
  char* argv[] = {name, nullptr};
  QApplication application(argc, argv);
  return app::writeReport(content, path, error);
}

}  // namespace kelvane::cli
