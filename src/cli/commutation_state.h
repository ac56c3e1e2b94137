#pragma once
// What the six-step test measured, kept in a small JSON file between two kelvane-cli runs, so the
// commutation size check of a later run sees the steps as the wizard's next page would.

#include <string>

#include "commissioning/commutation_work.h"

namespace kelvane::cli {

// Reads the file into work (motors found in it); a missing file leaves work as it is. False and a reason in
// error when the file exists but cannot be read.
bool loadCommutationState(const std::string& path, commissioning::CommutationWork& work, std::string& error);
// Writes the motor's record, keeping the other motors of the file; written whole or not at all.
bool saveCommutationState(const std::string& path, int motor, const commissioning::MotorCommutation& record,
                          std::string& error);

}  // namespace kelvane::cli
