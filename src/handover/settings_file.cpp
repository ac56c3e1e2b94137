/*
 * Reads settings text into checked I-variable assignments. Each line must be blank, a ';' comment,
 * or "Ixx=value" with a number from 0 to 1023 and a decimal or "$" hexadecimal value. Values are
 * checked against the ranges the program knows. The first bad line ends parsing with its line
 * number. A variable repeated with the same value is skipped, and one repeated with a different
 * value is refused. The same value grammar reads controller replies, and the file also formats and
 * compares values, checks motors against a controller and keeps only chosen motors.
 */
#include "handover/settings_file.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "link/command_text.h"

namespace kelvane::handover {

namespace {

// Signed 24-bit bounds, used for the gain and current-limit ranges.
constexpr double kLargestWord = 8388607;    // 24-bit signed
constexpr double kSmallestWord = -8388608;  // 24-bit signed
constexpr double kLargestAddress = 0xFFFF;
constexpr double kLargestHex = 0xFFFFFF;

// Suffixes whose values are addresses; on a motor variable they are limited to 0..$FFFF.
bool isAddressSuffix(int suffix) {
  switch (suffix) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 10:
    case 25:
    case 81:
    case 83:
      return true;
    default:
      return false;
  }
}

struct Range {
  double low;
  double high;
};

// The ranges the program knows; other variables take any number the controller takes.
std::optional<Range> knownRange(int number) {
  // I10 is the only general variable with a range, so it is checked before motor variables are
  // told apart.
  if (number == 10) return Range{1000, 8388607};  // servo interrupt time [1/8388608 ms]
  const int motor = motorOfVariable(number);
  // Every other general variable is left unchecked.
  if (motor == 0) return std::nullopt;
  const int suffix = number % 100;
  if (isAddressSuffix(suffix)) return Range{0, kLargestAddress};
  if (suffix == 69) return Range{0, 32767};  // output limit [output units]
  // Gains Ix30..Ix35 and Ix57 take a signed 24-bit word: I130=9000000 is refused because it is
  // above 8388607.
  if ((suffix >= 30 && suffix <= 35) || suffix == 57) return Range{kSmallestWord, kLargestWord};
  return std::nullopt;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

// A whole-text number: "$" + 1..6 hex digits, or a decimal number (sign, digits, fraction, exponent).
std::optional<SettingValue> valueOf(std::string_view text) {
  text = trimmed(text);
  if (text.empty()) return std::nullopt;
  SettingValue value;
  // Hex takes 1 to 6 digits with no sign: "$C00A" reads as 49162 and keeps hex set, so it is
  // written back in the same form.
  if (text.front() == '$') {
    text.remove_prefix(1);
    if (text.empty() || text.size() > 6) return std::nullopt;
    unsigned long number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number, 16);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    value.number = static_cast<double>(number);
    value.hex = true;
    return value;
  }
  // from_chars does not accept a leading '+', so it is removed here.
  if (text.front() == '+') text.remove_prefix(1);
  double number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // The whole text must be consumed, so "2000x" and "20 00" are refused; "inf" and "nan" parse but
  // are refused as not finite, and a value too large for a double fails with an error.
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(number)) return std::nullopt;
  value.number = number;
  return value;
}

struct Assignment {
  int number = 0;
  SettingValue value;
};

// "I130=2000", "i130 = $C00A"; nullopt for any other text. problem says why when it looked like one.
std::optional<Assignment> assignmentOf(std::string_view text, std::string& problem) {
  if (text.empty() || (text.front() != 'I' && text.front() != 'i')) {
    problem = "not an I-variable assignment (Ixx=value)";
    return std::nullopt;
  }
  const std::size_t equals = text.find('=');
  const std::string_view name =
      trimmed(text.substr(1, equals == std::string_view::npos ? text.size() : equals - 1));
  int number = -1;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
  // The name must be 1 to 5 characters that from_chars reads entirely as an integer.
  if (name.empty() || name.size() > 5 || error != std::errc() || end != name.data() + name.size()) {
    problem = "not an I-variable assignment (Ixx=value)";
    return std::nullopt;
  }
  // The name is checked before the '=', so "I130" reports a missing value while "Ifoo" reports not
  // an assignment.
  if (equals == std::string_view::npos) {
    problem = "I" + std::to_string(number) + " has no value (Ixx=value)";
    return std::nullopt;
  }
  if (number < 0 || number > kHighestIVariable) {
    problem = "I" + std::to_string(number) + " does not exist (I0 to I1023)";
    return std::nullopt;
  }
  const std::string_view valueText = trimmed(text.substr(equals + 1));
  const auto value = valueOf(valueText);
  if (!value) {
    problem =
        "the value of I" + std::to_string(number) + " is not a number: \"" + std::string(valueText) + "\"";
    return std::nullopt;
  }
  if (value->hex && value->number > kLargestHex) {
    problem = "the value of I" + std::to_string(number) + " is beyond 24 bits";
    return std::nullopt;
  }
  // For example, "I169=40000" gives "I169=40000 is out of range (0 to 32767)".
  if (const auto range = knownRange(number);
      range && (value->number < range->low || value->number > range->high)) {
    std::ostringstream limits;
    limits << "I" << number << "=" << value->text() << " is out of range ("
           << SettingValue{range->low, false}.text() << " to " << SettingValue{range->high, false}.text()
           << ")";
    problem = limits.str();
    return std::nullopt;
  }
  return Assignment{number, *value};
}

}  // namespace

// Whole numbers below 1e15 print with no fraction (2000.0 gives "2000"); any other number uses up
// to ten significant digits (0.25 gives "0.25").
std::string SettingValue::text() const {
  if (hex) return link::HexAddress(static_cast<uint32_t>(number));
  if (number == std::floor(number) && std::fabs(number) < 1e15) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.0f", number);
    return buffer;
  }
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.10g", number);
  return buffer;
}

bool sameValue(const SettingValue& a, const SettingValue& b) {
  // The tolerance is relative, with a floor of 1, so values below 1 are compared to within 1e-9
  // absolute. The hex flag is ignored.
  const double scale = std::max({1.0, std::fabs(a.number), std::fabs(b.number)});
  return std::fabs(a.number - b.number) <= 1e-9 * scale;
}

int motorOfVariable(int number) {
  // I130 gives 1 and I899 gives 8; I99 and I900 give 0.
  return number >= 100 && number <= 899 ? number / 100 : 0;
}

std::string ParseProblem::message() const {
  if (line <= 0) return text;
  return "Line " + std::to_string(line) + ": " + text;
}

ParseResult parseSettings(std::string_view text) {
  ParseResult result;
  // An index is stored rather than a pointer because push_back may move the settings.
  std::map<int, std::size_t> seen;  // variable -> index in settings
  std::set<int> motors;
  int lineNumber = 0;
  std::size_t start = 0;
  // Lines split on '\n', and trimming removes the '\r' of CRLF text. Blank and comment lines still
  // count toward the line numbers.
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = trimmed(text.substr(start, end - start));
    start = end + 1;
    ++lineNumber;
    if (line.empty() || line.front() == ';') continue;
    std::string problem;
    const auto assignment = assignmentOf(line, problem);
    if (!assignment) {
      // The first bad line ends the parse; callers test problem before using file.
      result.problem = ParseProblem{lineNumber, problem};
      return result;
    }
    // A repeat with the same value is skipped, so the first line stays the one reported.
    if (const auto found = seen.find(assignment->number); found != seen.end()) {
      const Setting& first = result.file.settings[found->second];
      if (!sameValue(first.value, assignment->value)) {
        result.problem =
            ParseProblem{lineNumber, "I" + std::to_string(assignment->number) + " was given " +
                                         first.value.text() + " on line " + std::to_string(first.line) +
                                         " and " + assignment->value.text() + " here"};
        return result;
      }
      continue;
    }
    seen.emplace(assignment->number, result.file.settings.size());
    result.file.settings.push_back({assignment->number, assignment->value, lineNumber});
    if (const int motor = motorOfVariable(assignment->number); motor != 0) motors.insert(motor);
  }
  // The set gives the motors in increasing order, as selectMotors' binary_search needs.
  result.file.motors.assign(motors.begin(), motors.end());
  return result;
}

ParseResult readSettingsFile(const std::string& path) {
  // Binary mode keeps the bytes unchanged; carriage returns are trimmed later. An empty file
  // parses to no settings and no problem.
  std::ifstream in(path, std::ios::binary);
  if (!in) return {{}, ParseProblem{0, "The file " + path + " cannot be read."}};
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return {{}, ParseProblem{0, "The file " + path + " cannot be read."}};
  return parseSettings(text.str());
}

std::optional<ParseProblem> checkMotors(const SettingsFile& file, int motorCount) {
  for (const Setting& setting : file.settings) {
    const int motor = motorOfVariable(setting.number);
    // General variables have motor 0 and always pass; the first offending setting in file order is
    // reported.
    if (motor > motorCount)
      return ParseProblem{setting.line, "I" + std::to_string(setting.number) + " belongs to motor #" +
                                            std::to_string(motor) + ", and the controller has motors 1 to " +
                                            std::to_string(motorCount) + " only"};
  }
  return std::nullopt;
}

ParseResult selectMotors(const SettingsFile& file, const std::vector<int>& motors) {
  ParseResult result;
  for (const int motor : motors) {
    // file.motors never holds 0, so asking for motor 0 is refused here, and general variables are
    // always left out below.
    if (!std::binary_search(file.motors.begin(), file.motors.end(), motor)) {
      result.problem =
          ParseProblem{0, "The file holds no I-variables of motor #" + std::to_string(motor) + "."};
      return result;
    }
  }
  for (const Setting& setting : file.settings)
    if (std::find(motors.begin(), motors.end(), motorOfVariable(setting.number)) != motors.end())
      result.file.settings.push_back(setting);
  result.file.motors = motors;
  std::sort(result.file.motors.begin(), result.file.motors.end());
  return result;
}

// Only the first line of the reply counts. In the "I130=2000" form the text after the first '=' is
// read.
std::optional<SettingValue> parseReplyValue(std::string_view reply) {
  const std::string line = link::FirstLineOf(reply);
  std::string_view text = trimmed(line);
  if (const std::size_t equals = text.find('='); equals != std::string_view::npos)
    text = text.substr(equals + 1);
  return valueOf(text);
}

}  // namespace kelvane::handover
