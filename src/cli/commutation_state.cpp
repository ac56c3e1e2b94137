/*
 * Keeps per-motor commutation records in a JSON file, under a "motors" object keyed by motor
 * number. loadCommutationState copies the entries for motors 1 to 8 into a CommutationWork.
 * saveCommutationState replaces one motor's entry, keeps the rest, and writes through a ".tmp"
 * file that is renamed over the target. Both rely on readFile, which gives an empty object when
 * the file cannot be opened and null when it cannot be parsed.
 */
#include "cli/commutation_state.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

namespace kelvane::cli {

namespace {
nlohmann::json readFile(const std::string& path, std::string& error) {
  std::ifstream in(path);
  // A file that cannot be opened, such as a missing one, reads as empty, so load leaves work
  // unchanged and save starts a new file.
  if (!in) return nlohmann::json::object();
  try {
    return nlohmann::json::parse(in);
  } catch (const nlohmann::json::exception& e) {
    error = "cannot read the state file " + path + ": " + e.what();
    return nullptr;
  }
}
}  // namespace

bool loadCommutationState(const std::string& path, commissioning::CommutationWork& work, std::string& error) {
  const nlohmann::json state = readFile(path, error);
  if (state.is_null()) return false;
  if (!state.contains("motors")) return true;
  try {
    for (const auto& [key, entry] : state["motors"].items()) {
      const int motor = std::stoi(key);
      // Numbers outside 1..8 are skipped, but a key that is not a number makes stoi throw, and the
      // whole load fails. Records copied before that entry stay in work.
      if (motor < 1 || motor > 8) continue;
      // The motors array is indexed by the motor number itself, so motor 8 uses index 8.
      auto& record = work.motors.at(static_cast<std::size_t>(motor));
      // "steps" is required and must hold exactly six integers; the other fields fall back to
      // false or kUnset.
      record.steps = entry.at("steps").get<std::array<int32_t, 6>>();
      record.measured = entry.value("measured", false);
      record.ix72 = entry.value("ix72", commissioning::kUnset);
      record.savedIx70 = entry.value("saved_ix70", commissioning::kUnset);
      record.savedIx71 = entry.value("saved_ix71", commissioning::kUnset);
    }
  } catch (const std::exception& e) {
    error = "cannot read the state file " + path + ": " + e.what();
    return false;
  }
  return true;
}

bool saveCommutationState(const std::string& path, int motor, const commissioning::MotorCommutation& record,
                          std::string& error) {
  nlohmann::json state = readFile(path, error);
  if (state.is_null()) return false;
  state["motors"][std::to_string(motor)] = {{"steps", record.steps},
                                            {"measured", record.measured},
                                            {"ix72", record.ix72},
                                            {"saved_ix70", record.savedIx70},
                                            {"saved_ix71", record.savedIx71}};
  // Writing to a side file and renaming it means a failed write never truncates the existing state
  // file.
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::trunc);
    out << state.dump(2) << "\n";
    if (!out.flush()) {
      error = "cannot write the state file " + path;
      std::remove(temporary.c_str());
      return false;
    }
  }
  std::error_code failure;
  std::filesystem::rename(temporary, path, failure);
  if (failure) {
    error = "cannot write the state file " + path + ": " + failure.message();
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace kelvane::cli
