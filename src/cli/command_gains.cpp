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
#include "cli/gain_set_write.h"
#include "commissioning/gathered_data.h"
#include "commissioning/gathered_data_driver.h"
#include "history/history_store.h"
#include "link/command_text.h"
#include "link/controller_link.h"
#include "link/i_variable_query.h"
#include "link/motor_run.h"
#include "tuning/gain_ranges.h"
#include "tuning/interactive_tuning.h"
#include "tuning/tuning_common.h"
#include "tuning/tuning_results.h"

namespace kelvane::cli {

namespace {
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
                                     : link::queryIVariable(link, link.CurrentMotor(), suffix);
  }
  return gains;
}

void printGainSetWrite(CommandContext& context, const std::map<int, std::string>& given,
                       const GainSetWrite& write) {
  context.results = {{"before", write.before}, {"written", write.written}, {"present", write.present}};
  context.out << "gain   before -> now in the controller\n";
  for (int suffix : kGainSuffixes) {
    const std::string key = name(suffix);
    context.out << key << "  " << write.before[key].get<std::string>() << " -> "
                << write.present[key].get<std::string>()
                << (given.count(suffix) ? "  (written " + write.written[key].get<std::string>() + ")" : "")
                << "\n";
  }
}
}  // namespace

std::string gainSetProblem(int motor, const std::map<int, std::string>& given) {
  for (const auto& [suffix, text] : given) {
    if (std::find(kGainSuffixes.begin(), kGainSuffixes.end(), suffix) == kGainSuffixes.end())
      return name(suffix) + " is not a gain of the set";
    if (!tuning::parseNumber(text)) return name(suffix) + " needs a number, not \"" + text + "\"";
    // The grid's fields and the filter's coefficients alike (tuning/gain_ranges.h).
    const std::string problem = tuning::gainRangeProblem(motor, suffix, text);
    if (!problem.empty()) return problem;
  }
  return {};
}

ExitStatus writeGainSet(CommandContext& context, const std::map<int, std::string>& given,
                        const std::string& origin, GainSetWrite& result) {
  link::ControllerLink& link = *context.link;
  const int motor = context.options.motor;
  commissioning::DriverGatherReader reader(link);
  commissioning::GatheredData data;
  tuning::InteractiveTuning window(link, reader, data);
  result.before = readGains(link, window);

  // The set owns the motor's gains until it is whole: a signal or a lost link puts back every gain written
  // and the output limit. A value that cannot be read stops the set before anything is written.
  link::MotorRun run(link);
  const std::string limitName = link::IVariableName(motor, kOutputLimit);
  bool readable = run.keep(limitName);
  for (const auto& entry : given) readable = readable && run.keep(link::IVariableName(motor, entry.first));
  if (!readable) {
    context.error = "VEXA did not answer every gain with a value: nothing was written";
    return ExitStatus::LinkFailure;
  }

  // The controller's integrator holds no stale sum (docs/servo-registers.md): the set is written as it is,
  // Ix33 from 0 included, without a kick.
  result.written = nlohmann::json::object();
  link.SendCommand(limitName + "=0");  // no output while the gains change
  for (const auto& [suffix, text] : given) {
    link.waiter().processEvents();  // a signal ends the set here, and what it wrote goes back
    const int index = gridIndexOf(suffix);
    // The grid writes the whole number its field holds.
    result.written[name(suffix)] =
        index >= 0 ? std::to_string(std::lround(*tuning::parseNumber(text))) : link::PointDecimal(text);
    if (suffix == kOutputLimit) continue;
    if (index >= 0)
      window.commitGridField(index, text);
    else
      link.SendCommand(link::IVariableName(motor, suffix) + "=" +
                       result.written[name(suffix)].get<std::string>());
  }
  link.waiter().processEvents();
  if (given.count(kOutputLimit))
    window.commitGridField(gridIndexOf(kOutputLimit), given.at(kOutputLimit));
  else
    link.SendCommand(limitName + "=" + *run.keptValue(limitName));  // the limit as it was read
  if (context.driver.linkLost()) return ExitStatus::LinkFailure;
  // The set is whole: it stays.
  run.keepsResult(limitName);
  for (const auto& entry : given) run.keepsResult(link::IVariableName(motor, entry.first));
  result.present = readGains(link, window);

  for (const auto& [suffix, text] : given) {
    const std::string key = name(suffix);
    const auto asked = tuning::parseNumber(result.written[key].get<std::string>());
    const auto now = tuning::parseNumber(result.present[key].get<std::string>());
    // The grid's fields hold whole numbers; coefficients keep the controller's own digits.
    const double tolerance = gridIndexOf(suffix) >= 0 ? 0.5 : 5e-5;
    if (!now || std::abs(*now - *asked) > tolerance) result.allTaken = false;
  }
  if (context.history) {
    history::GainSetRecord record;
    record.origin = origin;
    record.before = gainSetOf(result.before);
    record.gains = gainSetOf(result.present);
    context.history->addGainSet(motor, std::move(record));
  }
  printGainSetWrite(context, given, result);
  if (!result.allTaken) {
    context.error = "the controller does not hold every gain as written (see present)";
    return ExitStatus::Failure;
  }
  return ExitStatus::Done;
}

history::GainSet gainSetOf(const nlohmann::json& gains) {
  history::GainSet set;
  for (const auto& [key, value] : gains.items()) {
    if (key.rfind("Ix", 0) == 0 && value.is_string())
      set[std::stoi(key.substr(2))] = value.get<std::string>();
  }
  return set;
}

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
  // A gain outside what the controller takes refuses the whole set before anything is written.
  context.error = gainSetProblem(context.options.motor, given);
  if (!context.error.empty()) return ExitStatus::BadInput;
  GainSetWrite write;
  return writeGainSet(context, given, tuning::gain_origin::kApplyGains, write);
}

}  // namespace kelvane::cli
