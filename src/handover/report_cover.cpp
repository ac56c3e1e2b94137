/*
 * Fills a report's cover page from the user's entries and the given date, and adds the controller
 * type and firmware date and version when a controller link is open.
 */
#include "handover/report_cover.h"

#include <chrono>

#include "history/history_records.h"

namespace kelvane::handover {

ReportCover reportCover(link::ControllerLink& link, const ReportUserEntry& entry, const std::string& date) {
  ReportCover cover;
  cover.machine = entry.machine;
  cover.preparedBy = entry.preparedBy;
  cover.notes = entry.notes;
  cover.date = date;
  // Without a link there is nothing to query, and both firmware fields stay empty.
  if (!link.isOpen()) {
    cover.controllerType = "none (simulation mode)";
    return cover;
  }
  const int32_t type = link.driver().VexaGetVexaType(link.DeviceNumber());
  cover.controllerType = type == 1 ? "VEXA1" : "type " + std::to_string(type);
  // A query that gives no reply line leaves its field empty instead of failing the cover.
  if (link.SendCommand("date") >= 1) cover.firmwareDate = link.replyLine();
  if (link.SendCommand("ver") >= 1) cover.firmwareVersion = link.replyLine();
  return cover;
}

// Local time to the minute, as year-month-day hours:minutes.
std::string reportDateNow() {
  return history::localTimeText(std::chrono::system_clock::now(), "%Y-%m-%d %H:%M");
}

}  // namespace kelvane::handover
