/*
 * Saves I-variable backups of motors to a file. saveMotorSettings asks the injected chooser for
 * motors, starting from the current one, and rejects an empty choice. saveAllMotorSettings goes
 * straight on with motors 1 to 8. Both then use saveWithDialog: it asks for a file name and adds
 * ".dat" where it is needed. With no open link it gives a notice and writes nothing. Otherwise it
 * writes under a busy cursor and then reports either the failure or the motors saved.
 */
#include "app/backup/motor_backup.h"

#include <optional>
#include <string>

namespace kelvane::app {

BackupResult MotorBackup::saveWithDialog(const std::vector<int>& motors, const char* title,
                                         const char* defaultName) {
  link::Dialogs& dialogs = m_link.dialogs();
  const auto chosen = dialogs.askSaveFileName(title, kBackupFilter, defaultName);
  // A cancelled file dialog gives an empty result and no message.
  if (!chosen) return {};
  const std::optional<std::string> path = backupFileName(*chosen);
  // In simulation mode nothing is written; the notice still names the file that would have been
  // used.
  if (!m_link.isOpen()) {
    BackupResult result;
    result.problem = link::backupNotWritten(*path, "no controller is connected (simulation mode).");
    dialogs.ShowMessage(result.problem, "Notice", link::style::kInformation);
    return result;
  }
  // The cursor is put back before either message, so it never stays busy behind a dialog.
  dialogs.setCursor(link::MouseCursor::Busy);
  BackupResult result = write(motors, *path);
  dialogs.setCursor(link::MouseCursor::Default);
  if (!result.written) {
    dialogs.ShowMessage(result.problem, "Failure", link::style::kStop);
    return result;
  }
  std::string which;
  // Motors {2, 5} give "#2, #5".
  for (int motor : motors) which += (which.empty() ? "#" : ", #") + std::to_string(motor);
  dialogs.ShowMessage("The I-variables of motor " + which + " were saved to " + *path + ".", "Notice",
                      link::style::kInformation);
  return result;
}

std::string backupFileName(const std::string& chosen) {
  const auto nameStart = chosen.find_last_of('/');
  // The dot is searched only after the last '/', so a dot in a folder name does not count:
  // "/data.v1/Ivar" becomes "/data.v1/Ivar.dat", while "Ivar.bak" is kept.
  const bool hasExtension =
      chosen.find('.', nameStart == std::string::npos ? 0 : nameStart + 1) != std::string::npos;
  return hasExtension ? chosen : chosen + ".dat";
}

BackupResult MotorBackup::saveMotorSettings() {
  const auto chosen = m_chooseMotors(m_link.CurrentMotor());
  // nullopt means Cancel and is silent; an empty list means OK with nothing ticked, which gets the
  // notice.
  if (!chosen) return {};
  if (chosen->empty()) {
    m_link.dialogs().ShowMessage(kSelectAtLeastOne, "Notice", link::style::kStop);
    return {};
  }
  return saveWithDialog(*chosen, kSaveMotorSettingsTitle, kBackupDefaultName);
}

BackupResult MotorBackup::saveAllMotorSettings() {
  return saveWithDialog({1, 2, 3, 4, 5, 6, 7, 8}, kSaveAllMotorSettingsTitle, kBackupAllDefaultName);
}

}  // namespace kelvane::app
