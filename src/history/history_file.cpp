/*
 * Reads and writes the whole HistoryStore as one JSON document. Each motor with tests, gain sets,
 * moves or original gains becomes an object under "motors" keyed by its number, with times as
 * milliseconds since the clock's epoch and gains keyed by controller variable name. Reading checks
 * the format number and parses every motor into a temporary list before the store is cleared, so a
 * refused file leaves the store as it was. Saving writes a ".part" file beside the target and
 * renames it over the target.
 */
#include "history/history_file.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

namespace kelvane::history {

using nlohmann::json;

namespace {

// Written into every file and demanded on reading; a document with any other value is refused.
constexpr int kFormat = 1;

// Times round-trip at millisecond resolution; anything finer in the time point is lost on save.
int64_t millisecondsOf(TimePoint time) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

TimePoint timeOf(int64_t milliseconds) {
  return TimePoint(std::chrono::duration_cast<TimePoint::duration>(std::chrono::milliseconds(milliseconds)));
}

json figuresJson(const std::vector<Figure>& figures) {
  json list = json::array();
  for (const auto& f : figures) list.push_back({{"name", f.name}, {"value", f.value}, {"unit", f.unit}});
  return list;
}

std::vector<Figure> figuresOf(const json& list) {
  std::vector<Figure> figures;
  for (const auto& f : list) {
    // Name and value are required (at() throws, which the public readers turn into an error
    // message); unit is optional and defaults to empty.
    figures.push_back({f.at("name").get<std::string>(), f.at("value").get<double>(), f.value("unit", "")});
  }
  return figures;
}

json settingsJson(const std::vector<Setting>& settings) {
  json list = json::array();
  for (const auto& s : settings) list.push_back({{"name", s.name}, {"value", s.value}});
  return list;
}

std::vector<Setting> settingsOf(const json& list) {
  std::vector<Setting> settings;
  for (const auto& s : list)
    settings.push_back({s.at("name").get<std::string>(), s.at("value").get<std::string>()});
  return settings;
}

// Gains keyed "Ix30" ... so the file reads as the controller's names.
json gainsJson(const GainSet& gains) {
  json object = json::object();
  for (const auto& [suffix, value] : gains) object["Ix" + std::to_string(suffix)] = value;
  return object;
}

GainSet gainsOf(const json& object) {
  GainSet gains;
  for (const auto& [key, value] : object.items()) {
    // The key must start with "Ix" and have something after it; the rest goes through stoi, so
    // "Ix30" becomes suffix 30, while a non-numeric rest throws. Values must be JSON strings.
    if (key.size() < 3 || key.compare(0, 2, "Ix") != 0) throw std::invalid_argument("gain name " + key);
    gains[std::stoi(key.substr(2))] = value.get<std::string>();
  }
  return gains;
}

json traceJson(const Trace& trace) {
  return {{"name", trace.name}, {"unit", trace.unit}, {"values", trace.values}};
}

Trace traceOf(const json& object) {
  // Unit is optional here as well; name and values are required.
  return {object.at("name").get<std::string>(), object.value("unit", ""),
          object.at("values").get<std::vector<double>>()};
}

void stampJson(const Stamp& stamp, json& object) {
  object["at_ms"] = millisecondsOf(stamp.time);
  object["sequence"] = stamp.sequence;
}

void stampOf(const json& object, Stamp& stamp) {
  stamp.time = timeOf(object.at("at_ms").get<int64_t>());
  stamp.sequence = object.at("sequence").get<int64_t>();
}

void readMove(const json& m, MoveRecord& move) {
  stampOf(m, move);
  const auto kind = moveKindFromName(m.at("kind").get<std::string>());
  const auto outcome = moveOutcomeFromName(m.at("outcome").get<std::string>());
  // Unknown kind or outcome names refuse the whole move rather than guessing a default.
  if (!kind || !outcome) throw std::invalid_argument("move kind or outcome");
  move.kind = *kind;
  move.outcome = *outcome;
  move.sizeCts = m.at("size_cts").get<int32_t>();
  move.timeMs = m.at("move_time_ms").get<int32_t>();
  // one_direction is optional on reading and defaults to false.
  move.oneDirection = m.value("one_direction", false);
  move.gains = gainsOf(m.at("gains"));
  move.statistics = figuresOf(m.at("statistics"));
  move.xAxis = traceOf(m.at("x"));
  // Traces are cleared first, so reading into a record that already holds traces does not append
  // to them.
  move.traces.clear();
  for (const auto& t : m.at("traces")) move.traces.push_back(traceOf(t));
}

json motorJson(const MotorHistory& history) {
  json tests = json::array(), sets = json::array(), moves = json::array();
  for (const auto& t : history.tests) {
    json object = {{"kind", t.kind},
                   {"inputs", settingsJson(t.inputs)},
                   {"results", figuresJson(t.results)},
                   {"passed", t.passed},
                   {"verdict", t.verdict}};
    // The axis and traces are written only when the test has traces; motorOf reads "x" only when
    // "traces" is present, mirroring this.
    if (!t.traces.empty()) {
      json traces = json::array();
      for (const auto& trace : t.traces) traces.push_back(traceJson(trace));
      object["x"] = traceJson(t.xAxis);
      object["traces"] = traces;
    }
    stampJson(t, object);
    tests.push_back(object);
  }
  for (const auto& s : history.gainSets) {
    json object = {{"origin", s.origin},
                   {"before", gainsJson(s.before)},
                   {"gains", gainsJson(s.gains)},
                   {"design", figuresJson(s.design)},
                   {"achieved", figuresJson(s.achieved)}};
    stampJson(s, object);
    sets.push_back(object);
  }
  // Moves use the public toJson, so a saved single move and a move inside the history share one
  // layout.
  for (const auto& m : history.moves) moves.push_back(toJson(m));
  json object = {{"tests", tests}, {"gain_sets", sets}, {"moves", moves}};
  if (history.originalGains) object["original_gains"] = gainsJson(*history.originalGains);
  return object;
}

MotorHistory motorOf(const json& object) {
  MotorHistory history;
  for (const auto& t : object.at("tests")) {
    TestRecord record;
    stampOf(t, record);
    record.kind = t.at("kind").get<std::string>();
    record.inputs = settingsOf(t.at("inputs"));
    record.results = figuresOf(t.at("results"));
    record.passed = t.at("passed").get<bool>();
    // The verdict is optional on reading although it is always written.
    record.verdict = t.value("verdict", "");
    if (t.contains("traces")) {
      record.xAxis = traceOf(t.at("x"));
      for (const auto& trace : t.at("traces")) record.traces.push_back(traceOf(trace));
    }
    history.tests.push_back(std::move(record));
  }
  for (const auto& s : object.at("gain_sets")) {
    GainSetRecord record;
    stampOf(s, record);
    record.origin = s.at("origin").get<std::string>();
    record.before = gainsOf(s.at("before"));
    record.gains = gainsOf(s.at("gains"));
    record.design = figuresOf(s.at("design"));
    record.achieved = figuresOf(s.at("achieved"));
    history.gainSets.push_back(std::move(record));
  }
  for (const auto& m : object.at("moves")) {
    MoveRecord record;
    readMove(m, record);
    history.moves.push_back(std::move(record));
  }
  // Original gains are optional; absent, the history keeps none.
  if (object.contains("original_gains")) history.originalGains = gainsOf(object.at("original_gains"));
  return history;
}

}  // namespace

json toJson(const MoveRecord& move) {
  json traces = json::array();
  for (const auto& t : move.traces) traces.push_back(traceJson(t));
  json object = {{"kind", moveKindName(move.kind)},
                 {"outcome", moveOutcomeName(move.outcome)},
                 {"size_cts", move.sizeCts},
                 {"move_time_ms", move.timeMs},
                 {"one_direction", move.oneDirection},
                 {"gains", gainsJson(move.gains)},
                 {"statistics", figuresJson(move.statistics)},
                 {"x", traceJson(move.xAxis)},
                 {"traces", traces}};
  stampJson(move, object);
  return object;
}

bool moveFromJson(const json& document, MoveRecord& move, std::string& error) {
  try {
    // The move is read into a fresh record and moved out only on success, so the caller's move is
    // untouched when reading fails.
    MoveRecord read;
    readMove(document, read);
    move = std::move(read);
    return true;
  } catch (const std::exception& e) {
    error = std::string("not a saved move run: ") + e.what();
    return false;
  }
}

json toJson(const HistoryStore& store) {
  json motors = json::object();
  for (int motor = 1; motor <= kMotors; ++motor) {
    const auto& history = store.motor(motor);
    // Motors with nothing recorded are left out of the document entirely.
    if (history.tests.empty() && history.gainSets.empty() && history.moves.empty() && !history.originalGains)
      continue;
    motors[std::to_string(motor)] = motorJson(history);
  }
  return {{"kelvane_history", kFormat}, {"motors", motors}};
}

bool fromJson(const json& document, HistoryStore& store, std::string& error) {
  try {
    if (document.at("kelvane_history").get<int>() != kFormat) throw std::invalid_argument("format version");
    std::vector<std::pair<int, MotorHistory>> motors;
    for (const auto& [key, object] : document.at("motors").items()) {
      // A key that is not a number makes stoi throw; numbers outside 1..kMotors are refused.
      const int motor = std::stoi(key);
      if (motor < 1 || motor > kMotors) throw std::out_of_range("motor " + key);
      motors.emplace_back(motor, motorOf(object));
    }
    // The store is cleared only after every motor parsed, so a failure anywhere above leaves it
    // unchanged.
    store.clear();
    for (auto& [motor, history] : motors) store.restore(motor, std::move(history));
    return true;
  } catch (const std::exception& e) {
    error = std::string("not a Kelvane history: ") + e.what();
    return false;
  }
}

bool loadHistoryFile(const std::string& path, HistoryStore& store, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    // A missing file is not an error: the store is left as it is and true is returned; a file that
    // exists but cannot be opened is an error.
    if (!std::filesystem::exists(path)) return true;
    error = "cannot read " + path;
    return false;
  }
  // Parsing without exceptions returns a discarded value on invalid JSON, checked next.
  const json document = json::parse(in, nullptr, false);
  if (document.is_discarded()) {
    error = path + " is not a Kelvane history (not JSON)";
    return false;
  }
  if (!fromJson(document, store, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

bool saveHistoryFile(const std::string& path, const HistoryStore& store, std::string& error) {
  // Writing to ".part" first means the existing file is only replaced once the whole document was
  // written.
  const std::string temporary = path + ".part";
  {
    std::ofstream out(temporary, std::ios::trunc);
    // dump(1) indents each level by one space.
    out << toJson(store).dump(1) << '\n';
    out.flush();
    // Checked after the flush, so both a failed open and a failed write are caught; the partial
    // file is removed.
    if (!out) {
      error = "cannot write " + temporary;
      std::remove(temporary.c_str());
      return false;
    }
  }
  std::error_code code;
  std::filesystem::rename(temporary, path, code);
  // When the rename fails the old file stays in place and the ".part" file is removed.
  if (code) {
    error = "cannot replace " + path + ": " + code.message();
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace kelvane::history
