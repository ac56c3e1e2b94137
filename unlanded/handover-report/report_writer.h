// The commissioning report written to a file: PDF through Qt's own text document and PDF writer, or HTML
// with the plots as PNG pictures in a folder beside it. The plots are drawn by the program's chart, as the
// plot window draws them. Needs a QGuiApplication (offscreen is enough).
#pragma once

#include <string>

#include "handover/commissioning_report.h"

namespace kelvane::app {

// Writes content at path: ".pdf" or ".html"/".htm" by the name's ending. False, with the reason in error,
// when it could not be written.
bool writeReport(const handover::ReportContent& content, const std::string& path, std::string& error);

}  // namespace kelvane::app
