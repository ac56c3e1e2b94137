#pragma once
// A motor's status bits as the controller itself reports them.

#include <cstdint>

namespace kelvane::driver {

class Device;

enum class StatusFlag { AmpEnabled, AmpFault, PositiveLimit, NegativeLimit };

// 1 when the flag of motor motorIndex + 1 (motors 1..8) is set, 0 when it is not, the motor does not exist or
// the controller does not answer.
int32_t readStatusFlag(Device& device, int32_t motorIndex, StatusFlag flag);

}  // namespace kelvane::driver
