// The motor settings backup file: the I-variables of chosen motors as the controller's own command text, one
// item a line ended by CR LF, so the file can be sent back to a controller. Shared by the program's menu
// entries and kelvane-cli.
#pragma once

#include <string>
#include <vector>

#include "link/controller_link.h"

namespace kelvane::link {

inline constexpr const char* kGeneralHeader = "; *** General I-variables ***";

// "; *** Motor #2 I-variables ***"
std::string motorHeader(int motor);

// "The motor settings were not saved: " + why, and that the file at path is as it was.
std::string backupNotWritten(const std::string& path, const std::string& why);

// Where a file written at path lands: a symbolic link's target (followed as far as it leads), so the link
// stays a link. Empty (why says why) when that place holds something other than a regular file: a device
// such as /dev/null or /dev/full, a FIFO, a folder. Nothing is opened on the way, so a FIFO cannot block.
std::string regularFileTarget(const std::string& path, std::string& why);

struct BackupResult {
  bool written = false;
  std::string problem;    // why nothing was written ("" when written or when the user stopped)
  bool noAnswer = false;  // the controller stopped answering half-way, or answered with other than the value
};

// The file for motors (increasing) at path: written whole or not at all, so a failure half-way leaves an
// earlier file at path as it was. The reply format is switched for the file ("I9=3") and set back to "I9=2"
// afterwards, whatever happened; when no file can be made nothing is sent.
BackupResult writeMotorBackup(ControllerLink& link, const std::vector<int>& motors, const std::string& path);

}  // namespace kelvane::link
