#include "app/backup/motor_backup.h"

namespace kelvane::app {

BackupResult MotorBackup::saveWithDialog(const std::vector<int>& motors, const char* title,
                                         const char* defaultName) {
  link::Dialogs& dialogs = m_link.dialogs();
  const auto path = dialogs.askSaveFileName(title, kBackupFilter, defaultName);
  if (!path) return {};
  if (!m_link.isOpen()) {
    BackupResult result;
    result.problem = link::backupNotWritten(*path, "no controller is connected (simulation mode).");
    dialogs.ShowMessage(result.problem, "Notice", link::style::kInformation);
    return result;
  }
  dialogs.setCursor(link::MouseCursor::Busy);
  BackupResult result = write(motors, *path);
  dialogs.setCursor(link::MouseCursor::Default);
  if (!result.written) dialogs.ShowMessage(result.problem, "Failure", link::style::kStop);
  return result;
}

BackupResult MotorBackup::saveMotorSettings() {
  const auto chosen = m_chooseMotors(m_link.CurrentMotor());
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
