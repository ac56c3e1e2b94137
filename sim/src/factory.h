#pragma once
// The state of a factory-fresh controller: I-variable defaults, encoder decodes of the channels present and
// the encoder conversion table.

#include "kelvane/sim/controller_types.h"
#include "machine_state.h"

namespace kelvane::sim {

constexpr int kConversionTable = 0x720;  // Y:$720.. one entry per encoder, a zero entry ends the table
constexpr int kConversionTableSize = 32;
constexpr int kResetStampAddress = 0x7F0;  // Y:$7F0, volatile

int presentChannels(const ControllerConfig& config);
void applyFactoryIVariables(Variables& variables, const ControllerConfig& config);
void writeFactoryConversionTable(Memory& memory, const ControllerConfig& config);
// The DAC register address of DAC n (1..16): DAC 2i+1 at $C003+8i, DAC 2i+2 at $C002+8i.
int dacAddress(int dac);
// Ix02, Ix03, Ix04, Ix05, Ix10, Ix25, Ix81, Ix83 of motors 1..8 hold addresses (answered in hex under I9=2).
bool isAddressVariable(int n);

}  // namespace kelvane::sim
