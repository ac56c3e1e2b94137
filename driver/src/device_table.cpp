/*
 * Owns one Device per configured entry, in file order, and finds them by index or by configured
 * number. deviceTable builds the single shared table on first call and prints each configuration
 * problem to stderr once.
 */
#include "device_table.h"

#include <cstdio>

namespace kelvane::driver {

DeviceTable::DeviceTable(DeviceConfig config) : m_problems(std::move(config.problems)) {
  for (auto& entry : config.devices) m_devices.push_back(std::make_unique<Device>(std::move(entry)));
}

Device* DeviceTable::at(std::size_t index) const {
  // An out-of-range index gives nullptr.
  return index < m_devices.size() ? m_devices[index].get() : nullptr;
}

Device* DeviceTable::find(int32_t number) const {
  // A linear search. Numbers are unique because the parser drops duplicate entries, so the first
  // match is the only one.
  for (const auto& device : m_devices)
    if (device->entry().number == number) return device.get();
  return nullptr;
}

Device* DeviceTable::findOpen(int32_t number) const {
  Device* device = find(number);
  return device && device->isOpen() ? device : nullptr;
}

DeviceTable& deviceTable() {
  // Function-local static initialisation runs once, even when several threads make the first call
  // together.
  static DeviceTable table = [] {
    DeviceTable loaded(loadDeviceConfig());
    for (const auto& problem : loaded.problems()) std::fprintf(stderr, "VexaLink32W: %s\n", problem.c_str());
    return loaded;
  }();
  return table;
}

CommandPort* portOf(int32_t device) {
  // Unknown and closed devices both give nullptr.
  return deviceTable().findOpen(device);
}

}  // namespace kelvane::driver
