/*
 * Builds the main window title and the version line from ProgramInfo. simulationTitle and
 * connectedTitle both start with titlePrefix, whose trailing blank leaves two blanks before the
 * mode text, e.g. "...12/12/2026  - Simulation mode".
 */
#include "link/connection_title.h"

namespace kelvane::link {

namespace {
std::string versionNumbers(const ProgramInfo& info) {
  return std::to_string(info.major) + "." + std::to_string(info.minor) + "." + std::to_string(info.revision);
}
}  // namespace

std::string titlePrefix(const ProgramInfo& info) {
  return "Kelvane Version " + versionNumbers(info) + " " + info.fileDate + " ";
}

std::string versionLine(const ProgramInfo& info) {
  return info.fileDate + " " + " Version " + versionNumbers(info);
}

std::string locationKind(int location) {
  // Codes outside 2..5 give an empty kind, so the connected title then ends at the device number.
  switch (location) {
    case 2:
      return " Serial Communication";
    case 3:
      return " Ethernet Communication";
    case 4:
      return " PCI Communication";
    case 5:
      return " USB Communication";
    default:
      return "";
  }
}

std::string simulationTitle(const ProgramInfo& info) {
  return titlePrefix(info) + " - Simulation mode";
}

// For device 0 with kind " USB Communication" the title ends "...12/12/2026  -VEXA1 (0) USB
// Communication".
std::string connectedTitle(const ProgramInfo& info, int device, const std::string& kind) {
  return titlePrefix(info) + " -VEXA1 " + "(" + std::to_string(device) + ")" + kind;
}

}  // namespace kelvane::link
