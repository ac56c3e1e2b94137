#pragma once
// Writing a gain set as the tuning windows do (Ix69 at 0 while it changes), shared by apply-gains and
// restore-gains: what the controller held before, what was written and what it holds now.
#include <array>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "history/history_records.h"

namespace kelvane::cli {

struct CommandContext;

// The results window's rows first, then the grid's other fields.
inline constexpr std::array<int, 14> kGainSuffixes = {30, 31, 32, 33, 35, 60, 36, 37, 38, 39, 34, 29, 68, 69};

struct GainSetWrite {
  nlohmann::json before;   // "Ix30": "2000" ... every gain of kGainSuffixes
  nlohmann::json written;  // the gains given, as sent
  nlohmann::json present;  // every gain, read back
  bool allTaken = true;    // the controller holds every given gain as written
};

// Writes the given gains (suffix -> text) and, with a session history, records the set with its origin.
GainSetWrite writeGainSet(CommandContext& context, const std::map<int, std::string>& given,
                          const std::string& origin);
void printGainSetWrite(CommandContext& context, const std::map<int, std::string>& given,
                       const GainSetWrite& write);
history::GainSet gainSetOf(const nlohmann::json& gains);

}  // namespace kelvane::cli
