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

// What was wrong in the driver's device file, one problem a line; empty when nothing was. Entries with a
// mistake are left out of the device list, so without this the user would not know why a device is missing.
std::string configurationProblems(DriverApi& driver);
// Why the device did not open, in the driver's words; empty when the driver gives no reason.
std::string openFailureReason(DriverApi& driver, int32_t device);

inline constexpr const char* kDeviceFileProblems = "Problems in the device file:";
inline constexpr const char* kDidNotOpen = " did not open: ";

// A question or notice about a failed connection with its reasons added: why the device did not open (when
// one was chosen) and what was wrong in the device file.
std::string withFailureReasons(const std::string& text, DriverApi& driver, int32_t device);

}  // namespace kelvane::link
