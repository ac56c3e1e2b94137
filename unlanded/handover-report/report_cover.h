// The cover of a commissioning report: what the controller says it is, and what the user entered.
#pragma once

#include <string>

#include "handover/commissioning_report.h"
#include "link/controller_link.h"

namespace kelvane::handover {

struct ReportUserEntry {
  std::string machine;     // what was commissioned
  std::string preparedBy;  // who
  std::string notes;
};

// Reads type, firmware date and version from the open controller (nothing is written); without one the
// cover says so. date is the report's date as it is to be printed.
ReportCover reportCover(link::ControllerLink& link, const ReportUserEntry& entry, const std::string& date);

// The local date and time now, "2026-12-13 14:05".
std::string reportDateNow();

}  // namespace kelvane::handover
