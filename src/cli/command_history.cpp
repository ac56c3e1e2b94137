// The session's history of a motor: listing what was run and implemented, and putting back an earlier gain
// set (the gains before the last implemented set, or those before the motor's first tuning).
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>
#include <ostream>

#include "cli/command.h"
#include "cli/figures_json.h"
#include "cli/gain_set_write.h"
#include "history/history_file.h"
#include "history/history_store.h"
#include "link/controller_link.h"
#include "tuning/tuning_results.h"

namespace kelvane::cli {

namespace {

using namespace tuning::gain_origin;

// A set that put earlier gains back rather than applying new ones.
bool putsBack(const std::string& origin) {
  // These origins mark sets that put earlier gains back, so they are passed over when looking for
  // the last applied set.
  return origin == kRestore || origin == kOriginalGains || origin == kRollback;
}

// Keys follow the GainSet's own order, each named "Ix" and its suffix.
nlohmann::json gainsJson(const history::GainSet& gains) {
  nlohmann::json object = nlohmann::json::object();
  for (const auto& [suffix, value] : gains) object["Ix" + std::to_string(suffix)] = value;
  return object;
}

// Each entry starts with a space, so the line can follow a colon directly.
std::string gainsLine(const history::GainSet& gains) {
  std::string line;
  for (const auto& [suffix, value] : gains) line += " Ix" + std::to_string(suffix) + "=" + value;
  return line;
}

// Values are formatted with %g, so 0.5 prints as "0.5" and 1000000 as "1e+06"; a unit is added
// only when it is not empty.
std::string figuresLine(const std::vector<history::Figure>& figures) {
  std::string line;
  for (const auto& f : figures) {
    if (!line.empty()) line += ", ";
    char value[32];
    std::snprintf(value, sizeof value, "%g", f.value);
    line += f.name + " " + value + (f.unit.empty() ? "" : " " + f.unit);
  }
  return line;
}

}  // namespace

ExitStatus runHistory(CommandContext& context) {
  // Without a named history file there is nothing to list.
  if (context.options.historyFile.empty()) {
    context.error = "name the session's history with --history FILE";
    return ExitStatus::BadInput;
  }
  const int motor = context.options.motor;
  const history::MotorHistory& h = context.history->motor(motor);
  nlohmann::json tests = nlohmann::json::array(), sets = nlohmann::json::array(),
                 moves = nlohmann::json::array();
  // Everything in the order it happened.
  std::vector<std::pair<int64_t, std::string>> lines;
  for (const auto& t : h.tests) {
    tests.push_back({{"sequence", t.sequence},
                     {"time", history::clockText(t.time)},
                     {"kind", t.kind},
                     {"results", figuresJson(t.results)},
                     {"passed", t.passed},
                     {"verdict", t.verdict}});
    lines.emplace_back(t.sequence, history::clockText(t.time) + "  test " + t.kind + ": " +
                                       (t.passed ? "passed" : "failed") +
                                       (t.verdict.empty() ? "" : " (" + t.verdict + ")") +
                                       (t.results.empty() ? "" : "; " + figuresLine(t.results)));
  }
  for (const auto& s : h.gainSets) {
    sets.push_back({{"sequence", s.sequence},
                    {"time", history::clockText(s.time)},
                    {"origin", s.origin},
                    {"before", gainsJson(s.before)},
                    {"gains", gainsJson(s.gains)},
                    {"design", figuresJson(s.design)},
                    {"achieved", figuresJson(s.achieved)}});
    std::string line = history::clockText(s.time) + "  gains (" + s.origin + "):" + gainsLine(s.gains);
    if (!s.design.empty()) line += "; design: " + figuresLine(s.design);
    if (!s.achieved.empty()) line += "; achieved: " + figuresLine(s.achieved);
    lines.emplace_back(s.sequence, line);
  }
  for (const auto& m : h.moves) {
    moves.push_back({{"sequence", m.sequence},
                     {"time", history::clockText(m.time)},
                     {"kind", history::moveKindName(m.kind)},
                     {"size_cts", m.sizeCts},
                     {"time_ms", m.timeMs},
                     {"outcome", history::moveOutcomeName(m.outcome)},
                     {"gains", gainsJson(m.gains)},
                     {"statistics", figuresJson(m.statistics)}});
    lines.emplace_back(m.sequence, history::clockText(m.time) + "  " + history::moveKindName(m.kind) + " " +
                                       std::to_string(m.sizeCts) + " cts / " + std::to_string(m.timeMs) +
                                       " ms, " + history::moveOutcomeName(m.outcome) +
                                       (m.statistics.empty() ? "" : "; " + figuresLine(m.statistics)));
  }
  context.results = {{"tests", tests}, {"gain_sets", sets}, {"moves", moves}};
  if (h.originalGains) context.results["original_gains"] = gainsJson(*h.originalGains);
  // Tests, gain sets and moves are merged here into one list; the JSON keeps them as three
  // separate arrays.
  std::sort(lines.begin(), lines.end());
  context.out << "Motor #" << motor << ": " << lines.size() << " record(s)\n";
  // The number before each record is what `restore-gains --set N` takes for a gain set.
  for (const auto& [sequence, line] : lines) context.out << "  #" << sequence << "  " << line << "\n";
  // The gains before the first tuning are printed after the numbered records, without a number.
  if (h.originalGains) context.out << "Gains before the first tuning:" << gainsLine(*h.originalGains) << "\n";
  return ExitStatus::Done;
}

ExitStatus runRestoreGains(CommandContext& context) {
  // With no --set, the gains from before the last applied set are put back.
  const std::string which = context.setting("set", "before-last-apply");
  std::optional<int64_t> entry;
  if (which != "before-last-apply" && which != "original") {
    int64_t number = 0;
    // The whole text must be digits giving at least 1, so "12x", "0" and "-3" are all refused.
    const auto [end, error] = std::from_chars(which.data(), which.data() + which.size(), number);
    if (error != std::errc() || end != which.data() + which.size() || number < 1) {
      context.error = "--set takes before-last-apply, original or the number of a gain set in the history";
      return ExitStatus::BadInput;
    }
    entry = number;
  }
  // The --set value is checked before the history file, so a malformed number is reported first.
  if (context.options.historyFile.empty()) {
    context.error = "the gains to put back are kept in the session's history: name it with --history FILE";
    return ExitStatus::BadInput;
  }
  const int motor = context.options.motor;
  const history::MotorHistory& kept = context.history->motor(motor);
  const history::GainSet* source = nullptr;
  // A numbered set or the default choice is recorded as a restore, and "original" is recorded
  // under its own origin.
  std::string origin = kRestore;
  if (entry) {
    // A set listed by `history`: the gains it wrote.
    for (const auto& set : kept.gainSets)
      if (set.sequence == *entry) source = &set.gains;
    if (source == nullptr) {
      context.error = "the history holds no gain set #" + which + " for motor #" + std::to_string(motor) +
                      " (kelvane-cli history lists them)";
      return ExitStatus::BadInput;
    }
  } else if (which == "original") {
    // A history without original gains leaves source null, and the check below reports it.
    if (kept.originalGains) source = &*kept.originalGains;
    origin = kOriginalGains;
  } else {
    // The last set that was applied, not one put back: restoring twice writes the same gains twice.
    const history::GainSetRecord* last = nullptr;
    // Sets that put gains back are skipped, so repeated restores go back to the same applied set
    // instead of undoing each other.
    for (const auto& set : kept.gainSets)
      if (!putsBack(set.origin)) last = &set;
    if (last != nullptr) source = &last->before;
  }
  // A set that holds no gains is refused as well as one that is missing.
  if (source == nullptr || source->empty()) {
    context.error = "motor #" + std::to_string(motor) + " has no gain set implemented in this history";
    return ExitStatus::BadInput;
  }
  std::map<int, std::string> given;
  // Only suffixes of the gain set are carried over; anything else the history holds is dropped.
  for (int suffix : kGainSuffixes) {
    const auto found = source->find(suffix);
    if (found != source->end()) given[suffix] = found->second;
  }
  // The file is read like any other input: what it holds is checked before anything is sent.
  const std::string problem = gainSetProblem(motor, given);
  if (!problem.empty()) {
    context.error = "the history's gains cannot be written: " + problem;
    return ExitStatus::BadInput;
  }
  GainSetWrite write;
  // From here on the write follows the same path as apply-gains, under the origin chosen above.
  return writeGainSet(context, given, origin, write);
}

}  // namespace kelvane::cli
