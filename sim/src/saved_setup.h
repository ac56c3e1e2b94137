#pragma once
// What SAVE keeps: the I-variables, the M-variable definitions and the encoder conversion table, written as
// command lines so that $$$ restores them by running them, and a person can read the file.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "machine_state.h"

namespace kelvane::sim {

std::vector<std::string> setupLines(const MachineState& state);
bool writeSetupFile(const std::string& path, const std::vector<std::string>& lines);
std::optional<std::vector<std::string>> readSetupFile(const std::string& path);

// A saved setup is some 60 kB; a file far larger is not one.
inline constexpr std::size_t kLargestSetupFileBytes = 4u << 20;
// Why path cannot be the controller's save file (not a regular file, far too large), or "" when it can be.
std::string setupFileProblem(const std::string& path);

}  // namespace kelvane::sim
