/*
 * Runs the three settings-file menu entries through the link's dialogs, the given open-file
 * question and the given difference window. A restore checks for an open link, asks for a file,
 * plans with a busy cursor, shows the differences for confirmation, applies them under a busy
 * notice, reports the outcome and then offers SAVE. The two comparisons read their file or files,
 * and the controller's values for the first one, and then show the differences with restore set to
 * false.
 */
#include "handover/settings_flows.h"

namespace kelvane::handover {

namespace {
constexpr const char* kErrorTitle = "Error";
}  // namespace

// Every error goes out in stop style under the title "Error".
void SettingsFlows::problem(const std::string& text) {
  m_link.dialogs().ShowMessage(text, kErrorTitle, link::style::kStop);
}

std::optional<RestoreReport> SettingsFlows::restore() {
  link::Dialogs& dialogs = m_link.dialogs();
  if (!m_link.isOpen()) {
    dialogs.ShowMessage(kNoControllerForSettings, "Notice", link::style::kInformation);
    return std::nullopt;
  }
  const auto path = m_askFile(kRestoreTitle, kRestoreFilter);
  if (!path) return std::nullopt;
  dialogs.setCursor(link::MouseCursor::Busy);
  // nullopt chooses every motor the file holds.
  const RestorePlan plan = planRestore(m_link, *path, std::nullopt);
  // The cursor is reset before any message below is shown.
  dialogs.setCursor(link::MouseCursor::Default);
  if (plan.problem) {
    problem("The settings were not restored; nothing was written.\r" + plan.problem->message());
    return std::nullopt;
  }
  if (plan.linkLost) {
    problem("VEXA stopped answering while its settings were read; nothing was written.");
    return std::nullopt;
  }
  if (plan.differences.empty()) {
    dialogs.ShowMessage(kNothingToRestore, "Notice", link::style::kInformation);
    return std::nullopt;
  }
  // The window's answer decides the restore: false cancels it, and nothing is written.
  if (!m_show({*path, "", plan.differences, true})) return std::nullopt;
  dialogs.ShowBusyNotice(kRestoreTitle, "Killing every motor and writing the settings...");
  const RestoreReport report = applyRestore(m_link, plan);
  dialogs.HideBusyNotice();
  using Outcome = RestoreReport::Outcome;
  if (report.outcome == Outcome::Restored)
    dialogs.ShowMessage(report.summary(), "Success", link::style::kHappy);
  else
    problem(report.summary());
  // SAVE is offered only when something was written and the link did not drop; the && order means
  // the question is asked only then. Answering No leaves the values in the controller only until a
  // reset.
  if (!report.written.empty() && report.outcome != Outcome::LinkLost &&
      dialogs.ShowMessage(kSaveQuestion, kRestoreTitle, link::style::kYesNo) == link::answer::kYes &&
      !saveInController(m_link))
    problem("VEXA did not confirm SAVE: the settings are in the controller, but a reset would lose them.");
  return report;
}

void SettingsFlows::compareWithController() {
  link::Dialogs& dialogs = m_link.dialogs();
  if (!m_link.isOpen()) {
    dialogs.ShowMessage(kNoControllerForSettings, "Notice", link::style::kInformation);
    return;
  }
  const auto path = m_askFile(kCompareTitle, kRestoreFilter);
  if (!path) return;
  const ParseResult file = readSettingsFile(*path);
  // problem returns void, so returning its call ends the flow after the message.
  if (file.problem) return problem(file.problem->message());
  const ControllerValues held = readControllerValues(m_link, file.file);
  if (!held.answered) return problem("VEXA stopped answering while its settings were read.");
  // The namespace-qualified name calls the free comparison and not this member; "" marks the
  // controller side.
  m_show({*path, "", handover::compareWithController(file.file, held.values), false});
}

// No controller is needed here; both sides come from files.
void SettingsFlows::compareFiles() {
  link::Dialogs& dialogs = m_link.dialogs();
  const auto path = m_askFile(kCompareTitle, kRestoreFilter);
  if (!path) return;
  const ParseResult file = readSettingsFile(*path);
  // The path prefix tells the user which of the two files failed.
  if (file.problem) return problem(*path + ": " + file.problem->message());
  const auto otherPath = m_askFile(kCompareTitle + std::string(": the other file"), kRestoreFilter);
  if (!otherPath) return;
  const ParseResult other = readSettingsFile(*otherPath);
  if (other.problem) return problem(*otherPath + ": " + other.problem->message());
  m_show({*path, *otherPath, handover::compareFiles(file.file, other.file), false});
}

}  // namespace kelvane::handover
