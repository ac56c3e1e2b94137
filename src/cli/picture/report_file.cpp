// kelvane-cli's report writer: the program's own, on the offscreen platform (no display needed).
#include "cli/report_file.h"

#include "app/handover/report_writer.h"
#include "cli/picture/offscreen_application.h"

namespace kelvane::cli {

bool writeReportFile(const handover::ReportContent& content, const std::string& path, std::string& error) {
  const OffscreenApplication application;
  return app::writeReport(content, path, error);
}

}  // namespace kelvane::cli
