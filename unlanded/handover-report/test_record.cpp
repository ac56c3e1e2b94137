/*
 * Turns a finished CLI test run into a history test record. The command name picks the record's
 * kind, the run's settings become its inputs, and the JSON results are flattened into numeric
 * figures plus a text verdict. The record is then added to the history of the motor the run used.
 * It reads context.results and context.error, so those must already hold the run's outcome.
 */
#include "cli/test_record.h"

#include <map>

#include "history/history_store.h"
#include "link/controller_link.h"

namespace kelvane::cli {

namespace {

// A unit from the name's ending, as the JSON results name them ("position_cts", "time_constant_s").
std::string unitOf(const std::string& name) {
  // First matching ending wins: "time_constant_s" gives "s", and a name with none of these endings
  // gets an empty unit.
  static const std::pair<const char*, const char*> endings[] = {
      {"_hz", "Hz"}, {"_ms", "ms"}, {"_cts", "cts"}, {"_s", "s"}, {"_percent", "%"}};
  for (const auto& [ending, unit] : endings)
    if (name.ends_with(ending)) return unit;
  return "";
}

// Numbers become figures (arrays and objects by their path: "steps 1", "recommended ix30"), texts and
// yes/no answers go into the verdict.
void flatten(const std::string& name, const nlohmann::json& value, history::TestRecord& record,
             std::string& texts) {
  // Numbers are stored as double; {"steps":[3,4]} gives the figures "steps 1" = 3 and "steps 2" =
  // 4.
  if (value.is_number()) {
    record.results.push_back({name, value.get<double>(), unitOf(name)});
  } else if (value.is_boolean()) {
    // Texts are joined with "; ", as in "converged: yes; note: slow"; nulls and empty strings add
    // nothing.
    texts += (texts.empty() ? "" : "; ") + name + ": " + (value.get<bool>() ? "yes" : "no");
  } else if (value.is_string()) {
    const std::string text = value.get<std::string>();
    if (!text.empty()) texts += (texts.empty() ? "" : "; ") + name + ": " + text;
  } else if (value.is_array()) {
    for (std::size_t i = 0; i < value.size(); ++i)
      flatten(name + " " + std::to_string(i + 1), value[i], record, texts);
  } else if (value.is_object()) {
    // At the top level the name is empty, so a key stands alone; nested keys are prefixed with
    // their parent's name and a space.
    for (const auto& [key, item] : value.items()) flatten(name.empty() ? key : name + " " + key, item, record, texts);
  }
}

}  // namespace

// The table is built once; a command not in it gives nullptr, and no test record is made for it.
const char* testKindOf(const std::string& command) {
  static const std::map<std::string, const char*> kinds = {
      {"calibrate-offset", "output offset calibration"},
      {"six-step", "six-step commutation test"},
      {"commutation-size", "commutation size (poles, Ix70 and Ix71)"},
      {"phase", "phasing"},
      {"open-loop", "open loop test"},
      {"invert-decode", "encoder direction"},
      {"current-protection", "current protection"},
      {"home", "homing"},
      {"filter", "filter"},
      {"autotune", "automatic tuning"},
  };
  const auto found = kinds.find(command);
  return found == kinds.end() ? nullptr : found->second;
}

void recordTestRun(CommandContext& context, ExitStatus status) {
  const char* kind = testKindOf(context.options.command);
  // Nothing is recorded without a history, for commands that are not tests, or when the driver
  // sent nothing.
  if (!context.history || !kind || context.driver.sent().empty()) return;
  history::TestRecord record;
  record.kind = kind;
  for (const auto& [name, value] : context.options.settings)
    if (name != "state") record.inputs.push_back({name, value});
  std::string texts;
  flatten("", context.results, record, texts);
  record.passed = status == ExitStatus::Done;
  // A run that passed with texts "ok: yes" gets "Done.\nok: yes"; a failed run starts with the
  // error instead.
  record.verdict = (record.passed ? std::string("Done.") : context.error) + (texts.empty() ? "" : "\n" + texts);
  // The open link's current motor wins; without a link, the motor from the options is used.
  const int motor = context.link ? context.link->CurrentMotor() : context.options.motor;
  context.history->addTest(motor, std::move(record));
}

}  // namespace kelvane::cli
