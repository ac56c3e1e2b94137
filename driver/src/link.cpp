/*
 * Holds the shared rules for turning a caller's command into bytes on the wire. A lone control
 * character goes out as it is; any other line may hold no control characters except tabs, and gets
 * a CR added.
 */
#include "link.h"

namespace kelvane::driver {

bool isControlCharacter(std::string_view command) {
  return command.size() == 1 && static_cast<unsigned char>(command[0]) < 0x20;
}

std::string_view withoutLineEnd(std::string_view command) {
  while (command.size() > 1 && (command.back() == '\r' || command.back() == '\n')) command.remove_suffix(1);
  return command;
}

bool isSendable(std::string_view command) {
  if (isControlCharacter(command)) return true;
  for (const char c : command) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 && c != '\t') return false;
  }
  return true;
}

std::string wireCommand(std::string_view command) {
  std::string bytes(command);
  // A line "ID" becomes "ID\r"; a lone Ctrl+X stays one byte.
  if (!isControlCharacter(command)) bytes.push_back('\r');
  return bytes;
}

}  // namespace kelvane::driver
