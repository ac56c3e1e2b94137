#pragma once
// Writing a gain set as the tuning windows do (Ix69 at 0 while it changes), shared by apply-gains and
// restore-gains: what the controller held before, what was written and what it holds now.
#include <array>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "cli/exit_status.h"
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

// Why the set cannot be written (a gain that is not of the set, not a number, or outside what the
// controller takes), checked before anything is sent; empty when it can.
std::string gainSetProblem(int motor, const std::map<int, std::string>& given);
// Writes the given gains (suffix -> text, checked by gainSetProblem) as the tuning windows do, through one
// MotorRun: a signal or a lost link before the set is whole puts back every gain written and the output
// limit. A whole set stays; it is read back and printed, and with a session history recorded with its
// origin. Done, Failure (a gain not held as written), or LinkFailure.
ExitStatus writeGainSet(CommandContext& context, const std::map<int, std::string>& given,
                        const std::string& origin, GainSetWrite& write);
history::GainSet gainSetOf(const nlohmann::json& gains);

}  // namespace kelvane::cli
