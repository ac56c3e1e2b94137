/*
 * Builds the commissioning report in a fixed order: ask the caller-given window for the request,
 * refuse an empty motor selection, ask for a file name, build the content (whose cover reads the
 * controller), write it through the caller-given writer, then tell the user how it went. The busy
 * cursor spans building and writing and is reset before any message is shown.
 */
#include "handover/report_flow.h"

#include "handover/report_settings.h"

namespace kelvane::handover {

// Motors are scanned from 1 upward, so the list comes out increasing; a motor counts if it has any
// test, gain set or move on record.
std::vector<int> testedMotors(const history::HistoryStore& store) {
  std::vector<int> motors;
  for (int motor = 1; motor <= history::kMotors; ++motor) {
    const history::MotorHistory& h = store.motor(motor);
    if (!h.tests.empty() || !h.gainSets.empty() || !h.moves.empty()) motors.push_back(motor);
  }
  return motors;
}

std::vector<ReportRow> settingRowsFromController(link::ControllerLink& link, int motor) {
  std::vector<ReportRow> rows;
  // Variable, value and meaning carry over; the third field of each ReportRow is left empty.
  for (const SettingRow& row : controllerSettingRows(link, motor)) rows.push_back({row.variable, row.value, "", row.meaning});
  return rows;
}

std::optional<std::string> ReportFlow::make() {
  link::Dialogs& dialogs = m_link.dialogs();
  const auto request = m_ask(testedMotors(m_store));
  if (!request) return std::nullopt;
  // An empty selection is refused before the save dialog, so no file name is asked for.
  if (request->motors.empty()) {
    dialogs.ShowMessage("You must select at least one motor!", "Notice", link::style::kStop);
    return std::nullopt;
  }
  const auto path = dialogs.askSaveFileName(kReportTitle, kReportFilter, kReportDefaultName);
  if (!path) return std::nullopt;
  dialogs.setCursor(link::MouseCursor::Busy);
  const ReportContent content =
      reportContent(m_store, reportCover(m_link, request->entry, reportDateNow()), request->motors, m_settingsOf);
  std::string error;
  const bool written = m_write(content, *path, error);
  dialogs.setCursor(link::MouseCursor::Default);
  if (!written) {
    dialogs.ShowMessage(error, "Error", link::style::kStop);
    return std::nullopt;
  }
  dialogs.ShowMessage("The commissioning report was written to " + *path + ".", "Success", link::style::kInformation);
  return path;
}

}  // namespace kelvane::handover
