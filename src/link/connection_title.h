// The texts that name the program and its connection: the main window title, and the version line of the
// splash and about windows.
#pragma once

#include <string>

namespace kelvane::link {

// What the program knows about itself: its version numbers, the modification date of its own program file and
// the folder it runs from (where Mvar.VXA and the driver library lie).
struct ProgramInfo {
  int major = 1;
  int minor = 0;
  int revision = 0;
  std::string fileDate;  // date part of the program file's modification time, e.g. "12/12/2026"
  std::string folder;    // without a trailing separator
};

// "Kelvane Version 1.0.0 12/12/2026 " (the date is followed by one blank).
std::string titlePrefix(const ProgramInfo& info);
// "12/12/2026  Version 1.0.0" (date, its blank, then " Version ...").
std::string versionLine(const ProgramInfo& info);
// Location code of the driver to the kind shown in the title: 2 " Serial Communication" ... 5 " USB ...".
std::string locationKind(int location);

inline constexpr const char* kUnverifiedKind = " Un-verified Communication";

// Simulation: prefix + " - Simulation mode"; connected: prefix + " -VEXA1 (" + device + ")" + kind.
std::string simulationTitle(const ProgramInfo& info);
std::string connectedTitle(const ProgramInfo& info, int device, const std::string& kind);

}  // namespace kelvane::link
