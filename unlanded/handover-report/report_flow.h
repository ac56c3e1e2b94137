// "Commissioning report...", free of widgets: the user's entry (who, what, which motors) comes from a
// caller-given window, the file name from the dialogs, the document is written by a caller-given writer.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "handover/commissioning_report.h"
#include "handover/report_cover.h"
#include "history/history_store.h"
#include "link/controller_link.h"

namespace kelvane::handover {

inline constexpr const char* kReportFilter = "PDF document (*.pdf);;Web page (*.html)";
inline constexpr const char* kReportDefaultName = "CommissioningReport.pdf";

struct ReportRequest {
  ReportUserEntry entry;
  std::vector<int> motors;  // increasing
};

using AskReportRequest = std::function<std::optional<ReportRequest>(const std::vector<int>& testedMotors)>;
using WriteReport = std::function<bool(const ReportContent& content, const std::string& path, std::string& error)>;

// The motors the store holds any record of, increasing.
std::vector<int> testedMotors(const history::HistoryStore& store);

// The settings of a motor for the report: as the controller holds them when one is open.
std::vector<ReportRow> settingRowsFromController(link::ControllerLink& link, int motor);

class ReportFlow {
 public:
  ReportFlow(link::ControllerLink& link, const history::HistoryStore& store, SettingsOfMotor settingsOf,
             AskReportRequest ask, WriteReport write)
      : m_link(link),
        m_store(store),
        m_settingsOf(std::move(settingsOf)),
        m_ask(std::move(ask)),
        m_write(std::move(write)) {}

  // The path written, or nullopt (cancelled, or the user was told why it failed).
  std::optional<std::string> make();

 private:
  link::ControllerLink& m_link;
  const history::HistoryStore& m_store;
  SettingsOfMotor m_settingsOf;
  AskReportRequest m_ask;
  WriteReport m_write;
};

}  // namespace kelvane::handover
