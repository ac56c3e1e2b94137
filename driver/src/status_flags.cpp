#include "status_flags.h"

#include <string>

#include "device.h"
#include "reply_values.h"

namespace kelvane::driver {
namespace {
// Each motor's status word in X memory, the one the M-variable definitions the program downloads also read
// (resources/Mvar.VXA: Mx14, Mx21, Mx22, Mx43). Reading the word itself keeps these calls right before, and
// regardless of, that download.
constexpr int kFirstStatusWord = 0x5D;  // motor 1
constexpr int kStatusWordStride = 60;   // words between two motors' registers

int bitOf(StatusFlag flag) {
  switch (flag) {
    // The switch inputs themselves (Mx21, Mx22), not "stopped on the limit" (Mx31, Mx32): a killed motor
    // resting on a switch must still read as on its limit before anything moves it.
    case StatusFlag::PositiveLimit:
      return 9;
    case StatusFlag::NegativeLimit:
      return 10;
    // The fault seen while the amplifier was enabled (Mx43); callers enable the amplifier briefly first.
    case StatusFlag::AmpFault:
      return 3;
    case StatusFlag::AmpEnabled:
      return 6;  // Mx14
  }
  return 0;
}

std::string hexAddress(int address) {
  return "$" + hexText(address);
}
}  // namespace

int32_t readStatusFlag(Device& device, int32_t motorIndex, StatusFlag flag) {
  if (motorIndex < 0 || motorIndex > 7) return 0;
  const int address = kFirstStatusWord + kStatusWordStride * motorIndex;
  const LinkReply reply = device.command("RX" + hexAddress(address));
  if (reply.status != LinkReply::Status::Accepted || reply.lines.empty()) return 0;
  const auto value = parseControllerNumber(reply.lines.front());
  if (!value) return 0;
  // The controller shows words signed; the bits are those of the 24-bit word.
  const auto word = static_cast<uint32_t>(static_cast<int64_t>(*value)) & 0xFFFFFFu;
  return (word >> bitOf(flag)) & 1u;
}

}  // namespace kelvane::driver
