#pragma once
// The seam between the library's device handling and the test routines written on top of the command
// language: a routine only needs to exchange command lines with one open device.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvane::driver {

class CommandPort {  // one open device, as the routines see it
 public:
  virtual ~CommandPort() = default;
  // One command line; the reply lines (without CR), or std::nullopt when there was no answer or an error
  // reply.
  virtual std::optional<std::vector<std::string>> exchange(std::string_view line) = 0;
};

// The port of an open device, or nullptr (device not open). Valid until the device is closed.
CommandPort* portOf(int32_t device);

}  // namespace kelvane::driver
