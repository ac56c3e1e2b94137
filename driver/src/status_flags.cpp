#include "status_flags.h"

#include <string>

#include "device.h"
#include "reply_values.h"

namespace kelvane::driver {
namespace {
// The two digits after the motor number of the M-variable that reads the flag.
const char* suffixOf(StatusFlag flag) {
  switch (flag) {
    case StatusFlag::AmpEnabled:
      return "14";
    case StatusFlag::AmpFault:
      return "43";
    case StatusFlag::PositiveLimit:
      return "31";
    case StatusFlag::NegativeLimit:
      return "32";
  }
  return "";
}
}  // namespace

int32_t readStatusFlag(Device& device, int32_t motorIndex, StatusFlag flag) {
  if (motorIndex < 0 || motorIndex > 7) return 0;
  const LinkReply reply = device.command("M" + std::to_string(motorIndex + 1) + suffixOf(flag));
  if (reply.status != LinkReply::Status::Accepted || reply.lines.empty()) return 0;
  const auto value = parseControllerNumber(reply.lines.front());
  return value && *value == 1.0 ? 1 : 0;
}

}  // namespace kelvane::driver
