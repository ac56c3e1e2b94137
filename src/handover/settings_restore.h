// Settings put back from a file onto the controller. The file is read and checked before anything is sent;
// the differences are shown and confirmed by the caller; then, with every motor killed (and the kill seen in
// the status words), each differing variable is written and read back. Nothing but "I<n>=<value>" built from
// the parsed numbers is ever sent from a file.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "handover/settings_diff.h"
#include "handover/settings_file.h"
#include "link/controller_link.h"

namespace kelvane::handover {

inline constexpr const char* kRestoreTitle = "Restore Motor Settings";
inline constexpr const char* kRestoreFilter = "Motor Backup Files (*.dat);;All Files(*.*)";
inline constexpr const char* kSaveQuestion =
    "The settings are in the controller now.\rSave them in the controller (SAVE), so that they survive a "
    "reset?";
inline constexpr const char* kNothingToRestore = "The controller already holds every setting of the file.";

struct RestorePlan {
  SettingsFile file;                    // what will be compared and written
  std::vector<Difference> differences;  // file value against the controller's
  std::optional<ParseProblem> problem;  // the file is refused: nothing was written
  bool linkLost = false;                // the controller stopped answering while it was read
};

// Reads and checks the file (a bad line: nothing sent at all), keeps the chosen motors' variables (all of
// the file without a choice), checks them against the motors the controller has, reads the controller's
// values and compares.
RestorePlan planRestore(link::ControllerLink& link, const std::string& path,
                        const std::optional<std::vector<int>>& motors);

// Kills every motor (Ctrl+K) and reads the amplifiers back until none is enabled. The motors still
// enabled when the time is up (empty: all killed); nullopt when the controller stopped answering.
std::optional<std::vector<int>> killAllAndConfirm(link::ControllerLink& link);

struct Refusal {
  int number = 0;
  SettingValue wanted;
  std::string held;  // what the controller holds after the write ("" when it refused the line)
  std::string why;   // "ERR005", "holds 1000"
};

struct RestoreReport {
  enum class Outcome { Restored, NotAllTaken, KillNotConfirmed, LinkLost, NothingToDo };
  Outcome outcome = Outcome::Restored;
  std::vector<int> written;       // written and read back as the file has it
  std::vector<Refusal> refused;   // written, not taken
  std::vector<int> notWritten;    // never written (the link was lost first, or the kill was not seen)
  std::vector<int> stillEnabled;  // motors whose amplifier stayed on
  std::string summary() const;    // what the user is told
};

// Writes the plan's differing variables (in the file's order) once every motor is seen killed, reading each
// back. Stops at the first write that gets no answer.
RestoreReport applyRestore(link::ControllerLink& link, const RestorePlan& plan);

// SAVE through the driver's own save; false when the controller did not confirm it.
bool saveInController(link::ControllerLink& link);

}  // namespace kelvane::handover
