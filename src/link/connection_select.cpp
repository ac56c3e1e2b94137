/*
 * Builds the device list from the driver, formats its rows, gathers the driver's reasons for a
 * failed open, and implements the list-based DeviceSelector. ListDeviceSelector::VexaSelect calls
 * deviceList, shows each entry through deviceListText in the dialogs' list, and maps the chosen
 * row back to a device number.
 */
#include "link/connection_select.h"

#include <array>

namespace kelvane::link {

std::vector<DeviceEntry> deviceList(DriverApi& driver) {
  std::vector<DeviceEntry> entries;
  const int32_t count = driver.DrvNumberOfDevices();
  for (int32_t index = 0; index < count; ++index) {
    DeviceEntry entry;
    entry.number = driver.DrvDeviceNumber(index);
    // Indexes with a negative device number are left out, so list rows and driver indexes need not
    // line up.
    if (entry.number < 0) continue;
    std::array<char, 256> text{};
    // A non-positive result leaves the description empty, but the entry is still listed.
    if (driver.DrvDeviceDescription(index, text.data(), static_cast<int32_t>(text.size())) > 0)
      entry.description = text.data();
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::string deviceListText(const DeviceEntry& entry) {
  return "Device " + std::to_string(entry.number) + ": " + entry.description;
}

namespace {
std::string textFrom(int32_t length, const std::array<char, 1024>& buffer) {
  // A non-positive length means no text. Otherwise the buffer is read up to its first zero, and
  // trailing CR, LF and blanks are cut.
  if (length <= 0) return {};
  std::string text(buffer.data());
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return text;
}
}  // namespace

std::string configurationProblems(DriverApi& driver) {
  std::array<char, 1024> buffer{};
  return textFrom(driver.DrvConfigurationProblems(buffer.data(), static_cast<int32_t>(buffer.size())),
                  buffer);
}

std::string openFailureReason(DriverApi& driver, int32_t device) {
  std::array<char, 1024> buffer{};
  return textFrom(driver.VexaLinkError(device, buffer.data(), static_cast<int32_t>(buffer.size())), buffer);
}

std::string withFailureReasons(const std::string& text, DriverApi& driver, int32_t device) {
  std::string result = text;
  // A negative device (none chosen) skips the open-failure part; the device-file problems are
  // added either way.
  if (device >= 0) {
    const std::string reason = openFailureReason(driver, device);
    if (!reason.empty()) result += "\n\nDevice " + std::to_string(device) + kDidNotOpen + reason;
  }
  const std::string problems = configurationProblems(driver);
  if (!problems.empty()) result += std::string("\n\n") + kDeviceFileProblems + "\n" + problems;
  return result;
}

int32_t ListDeviceSelector::VexaSelect() {
  const auto entries = deviceList(m_driver);
  if (entries.empty()) return -1;
  std::vector<std::string> items;
  items.reserve(entries.size());
  for (const auto& entry : entries) items.push_back(deviceListText(entry));
  const auto chosen = m_dialogs.chooseFromList(kSelectDeviceTitle, kSelectDevicePrompt, items);
  // Cancel, an empty list or a row outside the list all give -1. Otherwise the entry's device
  // number is returned, not the row.
  if (!chosen || *chosen < 0 || *chosen >= static_cast<int>(entries.size())) return -1;
  return entries[static_cast<std::size_t>(*chosen)].number;
}

}  // namespace kelvane::link
