#pragma once
// The commissioning report as a file (PDF or HTML), drawn with the program's own chart and text document on
// Qt's offscreen platform. Only the file behind this header needs the widget toolkit.

#include <string>

#include "handover/commissioning_report.h"

namespace kelvane::cli {

bool writeReportFile(const handover::ReportContent& content, const std::string& path, std::string& error);

}  // namespace kelvane::cli
