// An explicit gain set without a display: the interactive tuning window's grid fields, each written as the
// whole number its text holds when the edit is committed, and the results window's filter coefficients as
// typed (decimal comma as a point). As the window's implement buttons do, the output limit Ix69 is held at 0
// while the set changes.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <ostream>

#include "cli/command.h"
#include "commissioning/gathered_data.h"
#include "commissioning/gathered_data_driver.h"
#include "link/command_text.h"
#include "link/controller_link.h"
#include "tuning/interactive_tuning.h"
#include "tuning/tuning_common.h"
#include "tuning/tuning_results.h"

namespace kelvane::cli {

namespace {
// The results window's rows first, then the grid's other fields.
constexpr std::array<int, 14> kGainSuffixes = {30, 31, 32, 33, 35, 60, 36, 37, 38, 39, 34, 29, 68, 69};
constexpr int kOutputLimit = 69;

int gridIndexOf(int suffix) {
  const auto found = std::find(tuning::kGridSuffixes.begin(), tuning::kGridSuffixes.end(), suffix);
  return found == tuning::kGridSuffixes.end() ? -1 : static_cast<int>(found - tuning::kGridSuffixes.begin());
}

std::string name(int suffix) {
  return "Ix" + std::to_string(suffix);
}

// Every gain of the set as the windows show it: the grid's whole numbers, the coefficients as the controller
// writes them.
nlohmann::json readGains(link::ControllerLink& link, tuning::InteractiveTuning& window) {
  window.activate();
  nlohmann::json gains = nlohmann::json::object();
  for (int suffix : kGainSuffixes) {
    const int index = gridIndexOf(suffix);
    gains[name(suffix)] = index >= 0 ? window.grid()[static_cast<std::size_t>(index)]
                                     : tuning::queryIVariable(link, link.CurrentMotor(), suffix);
  }
  return gains;
}
}  // namespace

ExitStatus runApplyGains(CommandContext& context) {
  std::map<int, std::string> given;
  for (int suffix : kGainSuffixes) {
    const std::string setting = "ix" + std::to_string(suffix);
    if (!context.options.settings.count(setting)) continue;
    const std::string text = context.setting(setting);
    if (!tuning::parseNumber(text)) {
      context.error = "--" + setting + " needs a number, not \"" + text + "\"";
      return ExitStatus::BadInput;
    }
    given[suffix] = text;
  }
  if (given.empty()) {
    context.error = "no gain given: name each one to write, e.g. --ix30 2000 --ix31 15000";
    return ExitStatus::BadInput;
  }

  const int motor = context.options.motor;
  // A gain outside what the controller takes refuses the whole set before anything is written.
  for (const auto& [suffix, text] : given) {
    const int index = gridIndexOf(suffix);
    const std::string problem = index >= 0 ? tuning::gridEntryProblem(index, motor, text) : std::string{};
    if (!problem.empty()) {
      context.error = problem;
      return ExitStatus::BadInput;
    }
  }
  link::ControllerLink& link = *context.link;
  commissioning::DriverGatherReader reader(link);
  commissioning::GatheredData data;
  tuning::InteractiveTuning window(link, reader, data);
  const nlohmann::json before = readGains(link, window);
  const std::string limit = given.count(kOutputLimit)
                                ? given.at(kOutputLimit)
                                : window.grid()[static_cast<std::size_t>(gridIndexOf(69))];

  nlohmann::json written = nlohmann::json::object();
  link.SendCommand(link::IVariableName(motor, kOutputLimit) + "=0");  // no output while the gains change
  for (const auto& [suffix, text] : given) {
    const int index = gridIndexOf(suffix);
    // The grid writes the whole number its field holds.
    written[name(suffix)] =
        index >= 0 ? std::to_string(std::lround(*tuning::parseNumber(text))) : link::PointDecimal(text);
    if (suffix == kOutputLimit) continue;
    if (index >= 0)
      window.commitGridField(index, text);
    else
      link.SendCommand(link::IVariableName(motor, suffix) + "=" + written[name(suffix)].get<std::string>());
  }
  window.commitGridField(gridIndexOf(kOutputLimit), limit);
  const nlohmann::json present = readGains(link, window);

  context.results = {{"before", before}, {"written", written}, {"present", present}};
  context.out << "gain   before -> now in the controller\n";
  bool allTaken = true;
  for (int suffix : kGainSuffixes) {
    const std::string key = name(suffix);
    context.out << key << "  " << before[key].get<std::string>() << " -> " << present[key].get<std::string>()
                << (given.count(suffix) ? "  (written " + written[key].get<std::string>() + ")" : "") << "\n";
    if (given.count(suffix)) {
      const auto asked = tuning::parseNumber(written[key].get<std::string>());
      const auto now = tuning::parseNumber(present[key].get<std::string>());
      // The grid's fields hold whole numbers; coefficients keep the controller's own digits.
      const double tolerance = gridIndexOf(suffix) >= 0 ? 0.5 : 5e-5;
      if (!now || std::abs(*now - *asked) > tolerance) allTaken = false;
    }
  }
  if (!allTaken) {
    context.error = "the controller does not hold every gain as written (see present)";
    return ExitStatus::Failure;
  }
  return ExitStatus::Done;
}

}  // namespace kelvane::cli
