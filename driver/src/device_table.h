#pragma once
// The devices the library offers, built once from the device file on first use. The C interface has no
// handle to carry state, so this table is the library's one shared object.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "device.h"
#include "device_config.h"

namespace kelvane::driver {

class DeviceTable {
 public:
  explicit DeviceTable(DeviceConfig config);
  const std::vector<std::string>& problems() const { return m_problems; }
  std::size_t size() const { return m_devices.size(); }
  Device* at(std::size_t index) const;
  Device* find(int32_t number) const;      // a configured device, open or not
  Device* findOpen(int32_t number) const;  // nullptr unless open

 private:
  std::vector<std::unique_ptr<Device>> m_devices;
  std::vector<std::string> m_problems;
};

// The library's table, read from the device file the first time it is needed.
DeviceTable& deviceTable();

}  // namespace kelvane::driver
