/*
 * Parses the device file line by line into DeviceEntry values. Each line is split into words: the
 * first two give the number and the kind, and the rest are key=value settings. The kind's apply
 * function handles these and passes unknown keys to the common ones. Every rule broken throws
 * ParseError, which parseDeviceConfig catches per line, so a bad line is reported as "source:line:
 * message" and skipped while the others still load. loadDeviceConfig finds the file through the
 * environment and falls back to the built-in simulator when the file cannot be read.
 */
#include "device_config.h"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace kelvane::driver {
namespace {

// A private exception type, so the per-line catch takes only parse failures and lets any other
// exception through.
struct ParseError {
  std::string message;
};

// Splits a line into blank-separated words; double quotes group words ("my bench controller").
std::vector<std::string> splitWords(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false;
  bool inWord = false;
  for (const char c : line) {
    // A quote toggles quoting and starts a word, so "" gives an empty word and a"b c"d gives the
    // one word "ab cd".
    if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      // A word is pushed only once something has started it, so runs of blanks make no empty
      // words.
      if (inWord) words.push_back(std::move(word));
      word.clear();
      inWord = false;
    } else {
      word.push_back(c);
      inWord = true;
    }
  }
  if (quoted) throw ParseError{"unterminated quote"};
  if (inWord) words.push_back(std::move(word));
  return words;
}

template <typename T>
T numberOf(const std::string& key, const std::string& text) {
  T value{};
  // from_chars takes no leading blank or '+', and the whole text must be used, so "12ms", "" and
  // out-of-range values all throw.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size())
    throw ParseError{key + ": not a number: " + text};
  return value;
}

int positiveMs(const std::string& key, const std::string& text) {
  const int value = numberOf<int>(key, text);
  // 0 is rejected, and 600000 ms (ten minutes) is the longest allowed.
  if (value < 1 || value > 600000) throw ParseError{key + ": must be 1..600000 ms"};
  return value;
}

void parseHostPort(DeviceEntry& entry, const std::string& text) {
  // The last colon is taken, so "[::1]:5000" splits before 5000 and its brackets are then stripped
  // to "::1". A colon at 0 means an empty host, and "host:" fails in numberOf on the empty port.
  const auto colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) throw ParseError{"address must be host:port: " + text};
  entry.host = text.substr(0, colon);
  if (entry.host.size() > 2 && entry.host.front() == '[' && entry.host.back() == ']')
    entry.host = entry.host.substr(1, entry.host.size() - 2);
  entry.port = numberOf<int>("port", text.substr(colon + 1));
  if (entry.port < 1 || entry.port > 65535) throw ParseError{"port must be 1..65535"};
}

void applyCommon(DeviceEntry& entry, const std::string& key, const std::string& value) {
  if (key == "description") {
    entry.description = value;
  } else if (key == "model") {
    // Any int32 is accepted, so a model other than 1 can be configured on purpose.
    entry.model = numberOf<int32_t>(key, value);
  } else if (key == "location") {
    entry.location = numberOf<int32_t>(key, value);
  } else if (key == "timeout_ms") {
    entry.timeoutMs = positiveMs(key, value);
  } else if (key == "save_timeout_ms") {
    entry.saveTimeoutMs = positiveMs(key, value);
  } else {
    // A key no kind knows ends the line's parse rather than being ignored, so a misspelt setting
    // is reported.
    throw ParseError{"unknown setting \"" + key + "\""};
  }
}

void applySim(DeviceEntry& entry, const std::string& key, const std::string& value) {
  if (key == "plant") {
    entry.sim.plantFile = value;
  } else if (key == "save") {
    entry.sim.saveFile = value;
  } else if (key == "speed") {
    entry.speed = numberOf<double>(key, value);
    if (entry.speed < 0 || entry.speed > 1000) throw ParseError{"speed must be 0..1000"};
  } else if (key == "channels") {
    entry.sim.channels = numberOf<int>(key, value);
    if (entry.sim.channels != 2 && entry.sim.channels != 4 && entry.sim.channels != 8)
      throw ParseError{"channels must be 2, 4 or 8"};
  } else if (key == "expansion") {
    entry.sim.expansion = numberOf<int>(key, value);
    if (entry.sim.expansion < 0 || entry.sim.expansion > 2) throw ParseError{"expansion must be 0, 1 or 2"};
  } else if (key == "date") {
    // The date and version are stored as given, without checking.
    entry.sim.firmwareDate = value;
  } else if (key == "version") {
    entry.sim.version = value;
  } else {
    applyCommon(entry, key, value);
  }
}

void applyTcp(DeviceEntry& entry, const std::string& key, const std::string& value) {
  if (key == "address") {
    parseHostPort(entry, value);
  } else if (key == "connect_timeout_ms") {
    entry.connectTimeoutMs = positiveMs(key, value);
  } else {
    applyCommon(entry, key, value);
  }
}

void applySerial(DeviceEntry& entry, const std::string& key, const std::string& value) {
  if (key == "path") {
    entry.path = value;
  } else if (key == "baud") {
    entry.baud = numberOf<int>(key, value);
    if (!isSupportedBaud(entry.baud)) throw ParseError{"unsupported baud rate " + value};
  } else {
    applyCommon(entry, key, value);
  }
}

std::string defaultDescription(const DeviceEntry& entry) {
  switch (entry.kind) {
    case DeviceKind::Sim:
      // The plant file is appended in parentheses only when one is set.
      return "Simulated VEXA1" +
             (entry.sim.plantFile.empty() ? std::string{} : " (" + entry.sim.plantFile + ")");
    case DeviceKind::Tcp:
      return "VEXA1 over TCP at " + entry.host + ":" + std::to_string(entry.port);
    case DeviceKind::Serial:
      return "VEXA1 on " + entry.path + " at " + std::to_string(entry.baud) + " baud";
  }
  return {};
}

DeviceEntry parseEntry(const std::vector<std::string>& words) {
  // At least the number and the kind must be present; settings are optional.
  if (words.size() < 2) throw ParseError{"expected: <number> <kind> [setting=value ...]"};
  DeviceEntry entry;
  entry.number = numberOf<int32_t>("device number", words[0]);
  // Negative numbers are rejected here; duplicates can only be seen across lines, so the caller
  // checks them.
  if (entry.number < 0) throw ParseError{"device number must be 0 or more"};
  const std::string& kind = words[1];
  if (kind == "sim") {
    entry.kind = DeviceKind::Sim;
  } else if (kind == "tcp") {
    entry.kind = DeviceKind::Tcp;
  } else if (kind == "serial") {
    entry.kind = DeviceKind::Serial;
  } else {
    throw ParseError{"unknown device kind \"" + kind + "\" (sim, tcp or serial)"};
  }
  for (std::size_t i = 2; i < words.size(); ++i) {
    const std::string& word = words[i];
    const auto equals = word.find('=');
    // One bare word after the kind is its main parameter: the address of tcp, the path of serial.
    if (equals == std::string::npos) {
      if (i != 2 || entry.kind == DeviceKind::Sim) throw ParseError{"expected setting=value: " + word};
      if (entry.kind == DeviceKind::Tcp) parseHostPort(entry, word);
      if (entry.kind == DeviceKind::Serial) entry.path = word;
      continue;
    }
    // Only the first '=' splits, so a value may contain '=' itself.
    const std::string key = word.substr(0, equals);
    const std::string value = word.substr(equals + 1);
    // Exactly one of these runs, because kind was fixed above.
    if (entry.kind == DeviceKind::Sim) applySim(entry, key, value);
    if (entry.kind == DeviceKind::Tcp) applyTcp(entry, key, value);
    if (entry.kind == DeviceKind::Serial) applySerial(entry, key, value);
  }
  // The required parameter is checked only after all words are read, since it may come bare or as
  // a setting.
  if (entry.kind == DeviceKind::Tcp && entry.host.empty()) throw ParseError{"tcp device needs host:port"};
  if (entry.kind == DeviceKind::Serial && entry.path.empty()) throw ParseError{"serial device needs a path"};
  // An explicit description= always wins over the generated text.
  if (entry.description.empty()) entry.description = defaultDescription(entry);
  return entry;
}

}  // namespace

bool isSupportedBaud(int baud) {
  // Built once and shared by all calls.
  static const std::set<int> rates{1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400};
  return rates.count(baud) != 0;
}

DeviceEntry builtInSimulator() {
  DeviceEntry entry;
  // Every other field keeps the DeviceEntry defaults.
  entry.number = 0;
  entry.kind = DeviceKind::Sim;
  entry.description = "Simulated VEXA1 (built in)";
  return entry;
}

DeviceConfig parseDeviceConfig(std::string_view text, const std::string& sourceName) {
  DeviceConfig config;
  std::set<int32_t> numbers;
  std::istringstream lines{std::string(text)};
  std::string line;
  int lineNumber = 0;
  while (std::getline(lines, line)) {
    ++lineNumber;
    // Removing a trailing CR lets files with CRLF line ends parse like LF ones.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto hash = line.find('#');
    // '#' starts a comment unless it sits inside a quoted description.
    if (hash != std::string::npos && line.find('"') > hash) line.erase(hash);
    try {
      const auto words = splitWords(line);
      // Blank lines and lines holding only a comment are skipped.
      if (words.empty()) continue;
      DeviceEntry entry = parseEntry(words);
      // The first entry with a number is kept; later ones are reported and dropped.
      if (!numbers.insert(entry.number).second)
        throw ParseError{"device " + std::to_string(entry.number) + " is listed twice"};
      config.devices.push_back(std::move(entry));
    } catch (const ParseError& error) {
      // The line number counts every physical line, including blanks and comments, so it matches
      // an editor's numbering.
      config.problems.push_back(sourceName + ":" + std::to_string(lineNumber) + ": " + error.message);
    }
  }
  return config;
}

std::string deviceConfigPath() {
  // A variable that is set but empty counts as unset.
  if (const char* named = std::getenv("VEXALINK_DEVICES"); named && *named) return named;
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::string(home) + "/.config/vexalink/devices.conf";
  // With neither variable set, the path is empty and the loader falls back to the built-in
  // simulator.
  return {};
}

DeviceConfig loadDeviceConfig() {
  const std::string path = deviceConfigPath();
  std::ifstream file(path, std::ios::binary);
  // Both an empty path and an unreadable file lead to the built-in simulator as device 0.
  if (path.empty() || !file) {
    DeviceConfig config;
    config.devices.push_back(builtInSimulator());
    // A file named explicitly but missing is a mistake worth telling; a missing default file is not.
    if (const char* named = std::getenv("VEXALINK_DEVICES"); named && *named)
      config.problems.push_back(path + ": cannot be read; using the built-in simulated VEXA1");
    return config;
  }
  std::ostringstream text;
  // The whole file is read at once, so the parser sees exactly the bytes on disk.
  text << file.rdbuf();
  return parseDeviceConfig(text.str(), path);
}

}  // namespace kelvane::driver
