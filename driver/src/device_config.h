#pragma once
// The device list: which controllers the library offers, read from a small line-based file (docs/devices.md).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kelvane/sim/controller.h"

namespace kelvane::driver {

enum class DeviceKind { Sim, Tcp, Serial };

struct DeviceEntry {
  int32_t number = 0;
  DeviceKind kind = DeviceKind::Sim;
  std::string description;
  int32_t model = 1;  // what VexaGetVexaType reports (1 = VEXA1); others let a program's model check be tried
  int32_t location = 0;       // what VexaGetLocation reports; 0 = the kind's own code
  int timeoutMs = 2000;       // [ms] longest silence while a reply is awaited
  int saveTimeoutMs = 15000;  // [ms] the same for SAVE and $$$, which take the controller a while
  // sim
  kelvane::sim::ControllerConfig sim;
  double speed = 1.0;  // simulated seconds per wall-clock second; 0 = as fast as possible
  // tcp
  std::string host;
  int port = 0;
  int connectTimeoutMs = 2000;  // [ms]
  // serial
  std::string path;
  int baud = 115200;  // [bit/s]
};

struct DeviceConfig {
  std::vector<DeviceEntry> devices;
  std::vector<std::string> problems;  // "source:line: what is wrong" for each entry that was left out
};

// The built-in simulated VEXA1 that stands alone when there is no device file.
DeviceEntry builtInSimulator();

// Parses the file's text; sourceName prefixes the problem reports.
DeviceConfig parseDeviceConfig(std::string_view text, const std::string& sourceName);

// The file the library reads: $VEXALINK_DEVICES, else ~/.config/vexalink/devices.conf.
std::string deviceConfigPath();

// Reads the device file; without one, the list holds the built-in simulator as device 0.
DeviceConfig loadDeviceConfig();

// Baud rates the serial transport supports.
bool isSupportedBaud(int baud);

}  // namespace kelvane::driver
