#include "app/backup/motor_backup.h"

#include <QSaveFile>
#include <QString>

#include "link/command_text.h"

namespace kelvane::app {

std::string motorHeader(int motor) {
  return "; *** Motor #" + std::to_string(motor) + " I-variables ***";
}

namespace {
std::string notWritten(const std::string& path, const std::string& why) {
  return "The motor settings were not saved: " + why + "\r" + "The file " + path + " has not been changed.";
}
}  // namespace

BackupResult MotorBackup::write(const std::vector<int>& motors, const std::string& path) {
  BackupResult result;
  QSaveFile file(QString::fromStdString(path));
  // Written beside the old file and put in its place only when whole.
  if (!file.open(QIODevice::WriteOnly)) {
    result.problem = notWritten(path, file.errorString().toStdString() + ".");
    return result;
  }
  std::string problem;
  const auto line = [&file](const std::string& text) { file.write((text + "\r\n").c_str()); };
  const auto reply = [&](const std::string& command) {
    if (!problem.empty()) return;
    if (m_link.SendCommand(command) < 1) {
      problem = "VEXA did not answer \"" + command + "\".";
      return;
    }
    line(m_link.replyLine());
  };
  m_link.SendCommand("I9=3");
  line(kGeneralHeader);
  reply("I10");
  for (const int motor : motors) {
    if (!problem.empty()) break;
    line(motorHeader(motor));
    for (int n = 0; n < 100; ++n) reply(link::IVariableName(motor * 100 + n));
  }
  m_link.SendCommand("I9=2");
  if (problem.empty() && file.error() != QFileDevice::NoError)
    problem = file.errorString().toStdString() + ".";
  if (!problem.empty()) {
    file.cancelWriting();
    result.problem = notWritten(path, problem);
    return result;
  }
  if (!file.commit()) {
    result.problem = notWritten(path, file.errorString().toStdString() + ".");
    return result;
  }
  result.written = true;
  return result;
}

BackupResult MotorBackup::saveWithDialog(const std::vector<int>& motors, const char* title,
                                         const char* defaultName) {
  link::Dialogs& dialogs = m_link.dialogs();
  const auto path = dialogs.askSaveFileName(title, kBackupFilter, defaultName);
  if (!path) return {};
  if (!m_link.isOpen()) {
    BackupResult result;
    result.problem = notWritten(*path, "no controller is connected (simulation mode).");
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
