// Motor settings backup: the I-variables of chosen motors as the controller's own command text, one item a
// line ended by CR LF, so the file can be sent back to a controller. Free of widgets: the motor choice window
// and the file dialog come in as functions and through the dialogs interface.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "link/controller_link.h"
#include "link/motor_backup_file.h"

namespace kelvane::app {

using link::BackupResult;
using link::kGeneralHeader;
using link::motorHeader;

inline constexpr const char* kSelectAtLeastOne = "You must select at least one motor!";
inline constexpr const char* kBackupFilter = "Motor Backup Files (*.dat);;All Files(*.*)";
inline constexpr const char* kSaveMotorSettingsTitle = "Save Motor Settings";
inline constexpr const char* kSaveAllMotorSettingsTitle = "Save ALL Motor Settings";
inline constexpr const char* kBackupDefaultName = "Ivar";
inline constexpr const char* kBackupAllDefaultName = "IVarAll";

// The motors ticked in the choice window (increasing), or nullopt when it was cancelled.
using MotorChoice = std::function<std::optional<std::vector<int>>(int currentMotor)>;

class MotorBackup {
 public:
  MotorBackup(link::ControllerLink& link, MotorChoice chooseMotors)
      : m_link(link), m_chooseMotors(std::move(chooseMotors)) {}

  // "Save motor settings...": the choice window, the file dialog, the file.
  BackupResult saveMotorSettings();
  // "Save ALL motor settings...": motors 1 to 8.
  BackupResult saveAllMotorSettings();

  // The file for motors (increasing) at path (see link::writeMotorBackup).
  BackupResult write(const std::vector<int>& motors, const std::string& path) {
    return link::writeMotorBackup(m_link, motors, path);
  }

 private:
  BackupResult saveWithDialog(const std::vector<int>& motors, const char* title, const char* defaultName);

  link::ControllerLink& m_link;
  MotorChoice m_chooseMotors;
};

// The file a backup goes to: the name chosen, with ".dat" added when it has no extension.
std::string backupFileName(const std::string& chosen);

}  // namespace kelvane::app
