// The exported C functions: thin wrappers that find the device, hold its lock and translate between C buffers
// and the library's classes.

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "device_table.h"
#include "reply_values.h"
#include "status_flags.h"
#include "vexalink.h"

using kelvane::driver::Device;
using kelvane::driver::deviceTable;
using kelvane::driver::LinkReply;

namespace {

// Sent on its own without waiting for a reply, unlike every other character.
constexpr char kClearOutput = 24;  // Ctrl+X

// Copies as much of text as fits, always terminated; the count placed.
int32_t copyText(char* buffer, int32_t capacity, std::string_view text) {
  // usable guarantees capacity is at least 1, so capacity - 1 never wraps. With capacity 4,
  // "ABCDEF" is stored as "ABC" and 3 is returned.
  const auto count = std::min<std::size_t>(text.size(), static_cast<std::size_t>(capacity) - 1);
  std::memcpy(buffer, text.data(), count);
  buffer[count] = '\0';
  return static_cast<int32_t>(count);
}

// The buffer is emptied first, so a function that fails after this check still hands back an empty
// string.
bool usable(char* buffer, int32_t capacity) {
  if (buffer == nullptr || capacity < 1) return false;
  buffer[0] = '\0';
  return true;
}

// Lines of a definition or program file, as commands: ';' starts a comment, blank lines are skipped.
bool readCommandFile(const char* path, std::vector<std::string>& lines) {
  // Only a file (or a link to one) is read: a folder opens as an empty stream and would pass for an empty
  // file.
  auto isFile = [](const std::string& name) {
    std::error_code ignored;
    // The error_code overload makes a missing or unreadable path yield false instead of throwing.
    return std::filesystem::is_regular_file(name, ignored);
  };
  std::string name(path);
  if (!isFile(name)) {
    // Programs written for another platform name files with backslashes.
    std::replace(name.begin(), name.end(), '\\', '/');
    if (!isFile(name)) return false;
  }
  std::ifstream file(name);
  if (!file) return false;
  std::string line;
  while (std::getline(file, line)) {
    // Everything from the first ';' is dropped, so "I130=100 ; gain" becomes "I130=100".
    if (const auto comment = line.find(';'); comment != std::string::npos) line.erase(comment);
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    const auto start = line.find_first_not_of(" \t");
    if (start == std::string::npos) continue;
    lines.push_back(line.substr(start));
  }
  // A file holding only comments and blank lines still counts as read, and gives no lines.
  return true;
}

// Returns std::nullopt when the controller refuses, does not answer, replies with no lines, or its
// first line holds no number.
std::optional<double> queryNumber(Device& device, int32_t number) {
  const LinkReply reply = device.command("I" + std::to_string(number));
  if (reply.status != LinkReply::Status::Accepted || reply.lines.empty()) return std::nullopt;
  return kelvane::driver::parseControllerNumber(reply.lines.front());
}

// SAVE and $$$ keep the controller busy for a while; they get the device's longer time-out.
int32_t sendSlowCommand(int32_t device, const char* line, const char* standard) {
  Device* found = deviceTable().findOpen(device);
  if (!found) return 0;
  std::lock_guard lock(found->mutex());
  // Lines left from an earlier VexaSendLineA or VexaSendCharA are dropped so they are not read as
  // this command's output.
  found->pendingLines().clear();
  // A null or empty line sends the standard command ("SAVE" or "$$$").
  const char* text = line != nullptr && *line != '\0' ? line : standard;
  const auto answer = found->command(text, std::chrono::milliseconds{found->entry().saveTimeoutMs});
  return answer.status == LinkReply::Status::Accepted ? 1 : 0;
}

}  // namespace

extern "C" {

VEXALINK_API int32_t DrvNumberOfDevices(void) {
  return static_cast<int32_t>(deviceTable().size());
}

VEXALINK_API int32_t DrvDeviceNumber(int32_t index) {
  // A negative index is rejected before the cast, which would otherwise turn it into a huge
  // size_t.
  const Device* device = index < 0 ? nullptr : deviceTable().at(static_cast<std::size_t>(index));
  return device ? device->entry().number : -1;
}

VEXALINK_API int32_t DrvDeviceDescription(int32_t index, char* buffer, int32_t capacity) {
  if (!usable(buffer, capacity)) return -1;
  const Device* device = index < 0 ? nullptr : deviceTable().at(static_cast<std::size_t>(index));
  if (!device) return -1;
  return copyText(buffer, capacity, device->entry().description);
}

VEXALINK_API int32_t DrvConfigurationProblems(char* buffer, int32_t capacity) {
  if (!usable(buffer, capacity)) return -1;
  std::string text;
  // Each problem ends with a newline; a text longer than the buffer is cut, with the returned
  // count showing how much was placed.
  for (const auto& problem : deviceTable().problems()) text += problem + "\n";
  return copyText(buffer, capacity, text);
}

VEXALINK_API int32_t OpenVexaDevice(int32_t device) {
  // find, not findOpen: a device must be found while still closed to be opened.
  Device* found = deviceTable().find(device);
  return found && found->open() ? 1 : 0;
}

VEXALINK_API int32_t CloseVexaDevice(int32_t device) {
  Device* found = deviceTable().find(device);
  // 1 for any known device, whether or not it was open.
  if (!found) return 0;
  found->close();
  return 1;
}

VEXALINK_API int32_t VexaGetVexaType(int32_t device) {
  // The model is reported only while the device is open; 0 otherwise.
  const Device* found = deviceTable().findOpen(device);
  return found ? found->entry().model : 0;
}

VEXALINK_API int32_t VexaGetLocation(int32_t device) {
  const Device* found = deviceTable().find(device);
  if (!found) return 0;
  // A location set in the device entry takes precedence over the one implied by the link kind.
  if (found->entry().location != 0) return found->entry().location;
  switch (found->entry().kind) {
    case kelvane::driver::DeviceKind::Serial:
      return VEXA_LOCATION_SERIAL;
    case kelvane::driver::DeviceKind::Tcp:
      return VEXA_LOCATION_ETHERNET;
    case kelvane::driver::DeviceKind::Sim:
      // In the program's own process and without a wire, the simulator behaves like a bus card.
      return VEXA_LOCATION_PCI;
  }
  return 0;
}

VEXALINK_API int32_t VexaLastError(int32_t device) {
  const Device* found = deviceTable().find(device);
  return found ? found->lastError() : -1;
}

VEXALINK_API int32_t VexaLinkError(int32_t device, char* buffer, int32_t capacity) {
  if (!usable(buffer, capacity)) return -1;
  const Device* found = deviceTable().find(device);
  if (!found) return -1;
  return copyText(buffer, capacity, found->linkError());
}

VEXALINK_API int32_t VexaGetResponseA(int32_t device, char* reply, int32_t capacity, const char* command) {
  // A buffer without room for one character would report every reply as "accepted, nothing to say".
  if (!usable(reply, capacity) || capacity < 2 || command == nullptr) return -1;
  Device* found = deviceTable().findOpen(device);
  if (!found) return -1;
  std::lock_guard lock(found->mutex());
  // Lines left from earlier calls are dropped; this call returns its reply directly instead.
  found->pendingLines().clear();
  const LinkReply answer = found->command(command);
  if (answer.status == LinkReply::Status::NoAnswer) return -1;
  if (answer.status == LinkReply::Status::Refused) return -2;
  std::string text;
  // Every line, the last included, is followed by '\r': lines "1" and "2" give "1\r2\r" and return
  // 4, or less when the buffer cuts it.
  for (const auto& line : answer.lines) (text += line) += '\r';
  return copyText(reply, capacity, text);
}

VEXALINK_API int32_t VexaSendCharA(int32_t device, int32_t character) {
  Device* found = deviceTable().findOpen(device);
  // Only values that fit one byte are sent; anything else returns 0 without touching the link.
  if (!found || character < 0 || character > 255) return 0;
  std::lock_guard lock(found->mutex());
  const std::string command(1, static_cast<char>(character));
  if (character == kClearOutput) {
    // The controller empties its output and answers nothing.
    found->pendingLines().clear();
    return found->send(command) ? 1 : 0;
  }
  const LinkReply answer = found->command(command);
  // What a control character brings back (positions, following errors) is read with VexaGetLineA.
  auto& pending = found->pendingLines();
  pending.clear();
  // This reply replaces any unread lines from before.
  pending.insert(pending.end(), answer.lines.begin(), answer.lines.end());
  return answer.status == LinkReply::Status::Accepted ? 1 : 0;
}

VEXALINK_API int32_t VexaSendLineA(int32_t device, const char* line) {
  Device* found = deviceTable().findOpen(device);
  if (!found || line == nullptr) return 0;
  std::lock_guard lock(found->mutex());
  const LinkReply answer = found->command(line);
  auto& pending = found->pendingLines();
  pending.clear();
  pending.insert(pending.end(), answer.lines.begin(), answer.lines.end());
  // A person at a terminal needs to see that the controller refused the line.
  if (answer.status == LinkReply::Status::Refused)
    pending.push_back(kelvane::driver::errorText(answer.error));
  // A refused line still returns 1; only a missing answer gives 0.
  return answer.status == LinkReply::Status::NoAnswer ? 0 : 1;
}

VEXALINK_API int32_t VexaGetLineA(int32_t device, char* buffer, int32_t capacity) {
  if (!usable(buffer, capacity)) return -1;
  Device* found = deviceTable().findOpen(device);
  // An unknown or closed device reads as having no lines, 0, not -1.
  if (!found) return 0;
  std::lock_guard lock(found->mutex());
  auto& pending = found->pendingLines();
  // An empty reply line would read as the end of the reply; it carries nothing, so it is passed over.
  while (!pending.empty() && pending.front().empty()) pending.pop_front();
  if (pending.empty()) return 0;
  const int32_t count = copyText(buffer, capacity, pending.front());
  // A line longer than the buffer is cut, and its rest is lost with the pop.
  pending.pop_front();
  return count;
}

VEXALINK_API int32_t LockVexa(int32_t device) {
  Device* found = deviceTable().find(device);
  if (!found) return 0;
  // Returns 1 for any known device; only ReleaseVexa reports a result from the device.
  found->lockSequence();
  return 1;
}

VEXALINK_API int32_t ReleaseVexa(int32_t device) {
  Device* found = deviceTable().find(device);
  return found && found->releaseSequence() ? 1 : 0;
}

VEXALINK_API void VexaFlush(int32_t device) {
  // Nothing happens for a device that is not open.
  if (Device* found = deviceTable().findOpen(device)) found->discardPending();
}

VEXALINK_API int32_t VexaSave(int32_t device, const char* line) {
  return sendSlowCommand(device, line, "SAVE");
}

VEXALINK_API int32_t VexaReset(int32_t device, const char* line) {
  return sendSlowCommand(device, line, "$$$");
}

VEXALINK_API int32_t VexaDownloadA(int32_t device, int32_t, int32_t, int32_t, const char* path, int32_t,
                                   int32_t, int32_t, int32_t) {
  // The file is read before the lock is taken, so a missing file fails without waiting on the
  // device.
  Device* found = deviceTable().findOpen(device);
  std::vector<std::string> lines;
  if (!found || path == nullptr || !readCommandFile(path, lines)) return 0;
  std::lock_guard lock(found->mutex());
  bool allAccepted = true;
  for (const auto& line : lines) {
    const auto answer = found->command(line);
    // A lost link stops the download: the lines before it were sent and stay applied, the rest are
    // never sent.
    if (answer.status == LinkReply::Status::NoAnswer) return 0;
    // A refused line is logged; the rest of the file still goes, as a terminal download would.
    if (answer.status == LinkReply::Status::Refused) allAccepted = false;
  }
  // 1 only when every line was accepted; a file with no commands also gives 1.
  return allAccepted ? 1 : 0;
}

VEXALINK_API int16_t VexaGetIVariable(int32_t device, int32_t number, int16_t defaultValue) {
  Device* found = deviceTable().findOpen(device);
  if (!found) return defaultValue;
  const auto value = queryNumber(*found, number);
  // The default covers a closed device, a refusal and a non-numeric reply alike; a reply of 40000
  // gives 32767.
  return value ? kelvane::driver::saturateToInt16(*value) : defaultValue;
}

VEXALINK_API int32_t VexaGetIVariableLong(int32_t device, int32_t number, int32_t defaultValue) {
  Device* found = deviceTable().findOpen(device);
  if (!found) return defaultValue;
  const auto value = queryNumber(*found, number);
  return value ? kelvane::driver::saturateToInt32(*value) : defaultValue;
}

VEXALINK_API void VexaSetIVariable(int32_t device, int32_t number, int32_t value) {
  if (Device* found = deviceTable().findOpen(device))
    found->command("I" + std::to_string(number) + "=" + std::to_string(value));
}

VEXALINK_API int32_t compare_Ivar(int32_t device, int32_t number, const char* value) {
  Device* found = deviceTable().findOpen(device);
  if (!found || value == nullptr) return 0;
  // The reply may be "0.5" or "I130=0.5"; parseControllerNumber reads either.
  const LinkReply reply = found->command("I" + std::to_string(number));
  if (reply.status != LinkReply::Status::Accepted || reply.lines.empty()) return 0;
  // The reply's shown decimals set the tolerance, so a reply "0.50" matches a value "0.5049".
  return kelvane::driver::controllerValueEquals(reply.lines.front(), value) ? 1 : 0;
}

VEXALINK_API int32_t VexaAmpEnabled(int32_t device, int32_t motorIndex) {
  Device* found = deviceTable().findOpen(device);
  // motorIndex is zero-based (0 is motor 1), and indexes outside 0..7 give 0.
  return found ? kelvane::driver::readStatusFlag(*found, motorIndex, kelvane::driver::StatusFlag::AmpEnabled)
               : 0;
}

VEXALINK_API int32_t VexaAmpFault(int32_t device, int32_t motorIndex) {
  Device* found = deviceTable().findOpen(device);
  return found ? kelvane::driver::readStatusFlag(*found, motorIndex, kelvane::driver::StatusFlag::AmpFault)
               : 0;
}

VEXALINK_API int32_t VexaOnPositiveLimit(int32_t device, int32_t motorIndex) {
  Device* found = deviceTable().findOpen(device);
  return found
             ? kelvane::driver::readStatusFlag(*found, motorIndex, kelvane::driver::StatusFlag::PositiveLimit)
             : 0;
}

VEXALINK_API int32_t VexaOnNegativeLimit(int32_t device, int32_t motorIndex) {
  Device* found = deviceTable().findOpen(device);
  return found
             ? kelvane::driver::readStatusFlag(*found, motorIndex, kelvane::driver::StatusFlag::NegativeLimit)
             : 0;
}

VEXALINK_API void VexaSetCommandLogging(int32_t device, int32_t on, const char* fileName) {
  // A null file name is passed on as an empty string.
  if (Device* found = deviceTable().find(device)) found->log().setEnabled(on != 0, fileName ? fileName : "");
}

VEXALINK_API void VexaCommandLog(int32_t device, const char* text) {
  if (Device* found = deviceTable().find(device); found && text) found->log().note(text);
}

VEXALINK_API int32_t ConvertToHex(int32_t value, char* buffer, int32_t capacity) {
  if (!usable(buffer, capacity)) return -1;
  const std::string text = kelvane::driver::hexText(value);
  // Unlike the other text functions, a buffer too small for the whole text gives -1 rather than a
  // cut result: -1 becomes "FFFFFFFF", which needs a capacity of 9.
  if (static_cast<std::size_t>(capacity) <= text.size()) return -1;
  return copyText(buffer, capacity, text);
}

}  // extern "C"
