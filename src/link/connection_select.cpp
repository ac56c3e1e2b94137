#include "link/connection_select.h"

#include <array>

namespace kelvane::link {

std::vector<DeviceEntry> deviceList(DriverApi& driver) {
  std::vector<DeviceEntry> entries;
  const int32_t count = driver.DrvNumberOfDevices();
  for (int32_t index = 0; index < count; ++index) {
    DeviceEntry entry;
    entry.number = driver.DrvDeviceNumber(index);
    if (entry.number < 0) continue;
    std::array<char, 256> text{};
    if (driver.DrvDeviceDescription(index, text.data(), static_cast<int32_t>(text.size())) > 0)
      entry.description = text.data();
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::string deviceListText(const DeviceEntry& entry) {
  return "Device " + std::to_string(entry.number) + ": " + entry.description;
}

int32_t ListDeviceSelector::VexaSelect() {
  const auto entries = deviceList(m_driver);
  if (entries.empty()) return -1;
  std::vector<std::string> items;
  items.reserve(entries.size());
  for (const auto& entry : entries) items.push_back(deviceListText(entry));
  const auto chosen = m_dialogs.chooseFromList(kSelectDeviceTitle, kSelectDevicePrompt, items);
  if (!chosen || *chosen < 0 || *chosen >= static_cast<int>(entries.size())) return -1;
  return entries[static_cast<std::size_t>(*chosen)].number;
}

}  // namespace kelvane::link
