// Choosing a controller device. The program's own selection dialog (the app's device selection window) shows
// the driver's device list with descriptions; the cores only see this interface.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "link/dialogs.h"
#include "link/driver_api.h"

namespace kelvane::link {

struct DeviceEntry {
  int32_t number = -1;
  std::string description;
};

// The driver's configured devices with their descriptions, in the driver's order.
std::vector<DeviceEntry> deviceList(DriverApi& driver);

class DeviceSelector {
 public:
  virtual ~DeviceSelector() = default;
  // The device number the user chose, or -1 when the user chose none.
  virtual int32_t VexaSelect() = 0;
};

// Selection through the dialogs interface's plain list, for tests and for use without the app's window.
class ListDeviceSelector : public DeviceSelector {
 public:
  ListDeviceSelector(DriverApi& driver, Dialogs& dialogs) : m_driver(driver), m_dialogs(dialogs) {}
  int32_t VexaSelect() override;

 private:
  DriverApi& m_driver;
  Dialogs& m_dialogs;
};

inline constexpr const char* kSelectDeviceTitle = "Select VEXA Device";
inline constexpr const char* kSelectDevicePrompt = "Choose the VEXA device to talk to:";

// "Device 0: <description>" for the list.
std::string deviceListText(const DeviceEntry& entry);

}  // namespace kelvane::link
