/*
 * Turns the words after the program name into a CliOptions, and later reads one of its settings
 * back as a number. parseCommandLine walks the words once. The first bare word is the command and
 * later bare words are its arguments. Names in kFlags set a boolean. Every other "--name" takes a
 * value, either after "=" or from the next word. Known names fill their own fields, and any other
 * name is kept as text in settings, where numberSetting checks it as a decimal when a command
 * asks. Only the form of the line is checked here.
 */
#include "cli/cli_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <set>

namespace kelvane::cli {

namespace {
// Options that take no value; every other "--name" takes the next word.
const std::set<std::string> kFlags = {"json", "yes", "help"};

// Accepts a base-10 whole number with nothing after it, between -2147483647 and 2147483647. For
// example, "12x" fails because end stops at 'x', and "-2147483648" fails on the lower bound. On
// failure value is left as it was.
bool wholeNumber(const std::string& text, int& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long parsed = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || parsed < -2147483647L || parsed > 2147483647L) return false;
  value = static_cast<int>(parsed);
  return true;
}
}  // namespace

std::optional<CliOptions> parseCommandLine(const std::vector<std::string>& words, std::string& error) {
  CliOptions options;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word == "-h" || word == "--help") {
      options.help = true;
      continue;
    }
    // Any word that does not start with "--", and "--" itself, is positional, including
    // single-dash words other than -h. For example, "phase --motor 2 x" gives command "phase" and
    // arguments {"x"}.
    if (word.rfind("--", 0) != 0 || word.size() == 2) {
      if (options.command.empty())
        options.command = word;
      else
        options.arguments.push_back(word);
      continue;
    }
    std::string name = word.substr(2);
    std::string value;
    // Splits at the first '=' only, so "--file=a=b" gives name "file" and value "a=b".
    const auto equals = name.find('=');
    const bool inlineValue = equals != std::string::npos;
    if (inlineValue) {
      value = name.substr(equals + 1);
      name = name.substr(0, equals);
    }
    if (kFlags.count(name)) {
      // A flag written with "=" is an error even when the value looks like yes, e.g. "--json=yes".
      if (inlineValue) {
        error = "--" + name + " takes no value";
        return std::nullopt;
      }
      if (name == "json") options.json = true;
      if (name == "yes") options.yes = true;
      if (name == "help") options.help = true;
      continue;
    }
    if (!inlineValue) {
      if (i + 1 >= words.size()) {
        error = "--" + name + " needs a value";
        return std::nullopt;
      }
      // The next word is taken as the value whatever it looks like, so "--file --json" sets file
      // to "--json" and does not set json.
      value = words[++i];
    }
    // Only the form is checked here; open() rejects a negative device later, and --motor is not
    // range-checked here.
    if (name == "device" || name == "motor") {
      int number = 0;
      if (!wholeNumber(value, number)) {
        error = "--" + name + " needs a whole number, not \"" + value + "\"";
        return std::nullopt;
      }
      (name == "device" ? options.device : options.motor) = number;
    } else if (name == "answers") {
      options.answersFile = value;
    } else if (name == "csv") {
      options.csvFile = value;
    } else if (name == "png") {
      options.pngFile = value;
    } else if (name == "history") {
      options.historyFile = value;
    } else {
      // Unknown names are not rejected here. Given twice, the later value replaces the earlier
      // one, as it does for the named fields above.
      options.settings[name] = value;
    }
  }
  return options;
}

std::optional<double> numberSetting(const CliOptions& options, const std::string& name, std::string& error) {
  const auto found = options.settings.find(name);
  if (found == options.settings.end()) return std::nullopt;
  // A decimal comma is read as a point, as the windows' entries do.
  std::string text = found->second;
  for (char& c : text)
    if (c == ',') c = '.';
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(text.c_str(), &end);
  // Decimal only: "nan", "inf" and "0x10" are numbers to strtod, not to a technician.
  const bool decimal = text.find_first_not_of("0123456789+-.eE") == std::string::npos;
  // "1,5" becomes "1.5" and reads as 1.5. "1e400" overflows, strtod sets ERANGE, and it is
  // rejected. An empty value fails the empty check. The message quotes the text as typed, before
  // commas were replaced.
  if (text.empty() || !decimal || errno != 0 || *end != '\0' || !std::isfinite(value)) {
    error = "--" + name + " needs a number, not \"" + found->second + "\"";
    return std::nullopt;
  }
  return value;
}

}  // namespace kelvane::cli
