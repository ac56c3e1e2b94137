/*
 * Formats variable names, motor commands and hexadecimal addresses, and parses numbers from
 * replies and typed entries. ReplyNumber scans a leading number by hand before calling strtod.
 * TypedNumber and ReplyValueText accept only a whole, trimmed text. The two command checks remove
 * blanks and tabs and upper-case the line before matching it against a regular expression.
 */
#include "link/command_text.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <regex>

namespace kelvane::link {

namespace {
std::string twoDigits(int suffix) {
  char text[16];
  // %02d pads a one-digit suffix, so 5 becomes "05" and IVariableName(1, 5) is "I105". A
  // three-digit suffix is written in full.
  std::snprintf(text, sizeof text, "%02d", suffix);
  return text;
}
}  // namespace

std::string IVariableName(int motor, int suffix) {
  return "I" + std::to_string(motor) + twoDigits(suffix);
}

int IVariableNumber(int motor, int suffix) {
  return 100 * motor + suffix;
}

std::string IVariableName(int number) {
  return "I" + std::to_string(number);
}

std::string MVariableName(int motor, int suffix) {
  return "M" + std::to_string(motor) + twoDigits(suffix);
}

std::string MotorCommand(int motor, std::string_view command) {
  return "#" + std::to_string(motor) + std::string(command);
}

std::string EncoderDecodeVariable(int channel) {
  return IVariableName(900 + 5 * (channel - 1));
}

std::string HexAddress(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "$%X", static_cast<unsigned>(value));
  return text;
}

std::string FirstLineOf(std::string_view text) {
  // The two-character view holds a real NUL, so the search stops at either character. When neither
  // is found, npos keeps the whole text.
  const size_t end = text.find_first_of(std::string_view("\r\0", 2));
  std::string_view line = text.substr(0, end);
  if (line.size() > 255) line = line.substr(0, 255);
  return std::string(line);
}

namespace {
std::string replaceFirst(std::string_view text, char from, char to) {
  std::string result(text);
  if (const size_t at = result.find(from); at != std::string::npos) result[at] = to;
  return result;
}
}  // namespace

std::string PointDecimal(std::string_view text) {
  return replaceFirst(text, ',', '.');
}

std::string CommaDecimal(std::string_view text) {
  return replaceFirst(text, '.', ',');
}

double ReplyNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  const size_t start = i;
  auto digitAt = [&](size_t k) {
    return k < text.size() && std::isdigit(static_cast<unsigned char>(text[k]));
  };
  // start is taken before the sign, so the sign is part of the text passed to strtod. For example,
  // "-.5" counts one digit and reads as -0.5.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  while (digitAt(i)) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (digitAt(i)) ++i, ++digits;
  }
  if (digits == 0) return 0.0;
  // An exponent only counts when digits follow it ("1e" reads as 1).
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t k = i + 1;
    if (k < text.size() && (text[k] == '+' || text[k] == '-')) ++k;
    if (digitAt(k)) {
      i = k;
      while (digitAt(i)) ++i;
    }
  }
  const std::string number(text.substr(start, i - start));
  return std::strtod(number.c_str(), nullptr);
}

std::optional<double> TypedNumber(std::string_view text) {
  const std::string point = PointDecimal(text);
  const char* first = point.data();
  const char* last = first + point.size();
  while (first != last && *first == ' ') ++first;
  while (last != first && last[-1] == ' ') --last;
  double value = 0.0;
  // from_chars rejects a leading "+", so "+3" gives nullopt. The end != last test rejects trailing
  // text such as "3 4".
  const auto [end, error] = std::from_chars(first, last, value);
  if (first == last || error != std::errc() || end != last || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<std::string> ReplyValueText(std::string_view reply) {
  // Group 1 is the value without blanks and group 2 is its mantissa. A hexadecimal value leaves
  // group 2 empty, and the pattern itself limits it to 12 digits.
  static const std::regex kValue(R"(\s*([+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d{1,3})?|\$[0-9A-Fa-f]{1,12})\s*)");
  constexpr size_t kMostDigits = 20;
  const std::string line = FirstLineOf(reply);
  std::smatch match;
  if (!std::regex_match(line, match, kValue)) return std::nullopt;
  const std::string value = match[1].str();
  size_t digits = 0;
  for (char c : match[2].str()) digits += std::isdigit(static_cast<unsigned char>(c)) ? 1 : 0;
  if (digits > kMostDigits) return std::nullopt;
  // strtod of a text such as "1e999" is infinite, so a decimal whose exponent overflows a double
  // is rejected.
  if (value[0] != '$' && !std::isfinite(std::strtod(value.c_str(), nullptr))) return std::nullopt;
  return value;
}

bool EnablesOrMoves(std::string_view line) {
  // Blanks may separate a command from its motor ("#1 j/"); they never matter inside one.
  std::string packed;
  for (char c : line)
    if (c != ' ' && c != '\t') packed += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  static const std::regex kMotion(
      R"(J[/+\-=:^]|(^|[#0-9])O[+\-]?[0-9.]|HM($|[^Z])|ENA(BLE)?PLC|B[0-9]+R|(^|&[0-9]+)R$)");
  return std::regex_search(packed, kMotion);
}

bool OnlyKills(std::string_view line) {
  if (line.size() == 1 && line[0] == '\x0B') return true;  // Ctrl+K
  std::string packed;
  for (char c : line)
    if (c != ' ' && c != '\t') packed += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  static const std::regex kKills(R"((#[0-9]+K)+)");
  // The whole packed line must consist of "#nK" groups, so "#1K#2K" is true and "#1K J/" is false.
  return std::regex_match(packed, kKills);
}

}  // namespace kelvane::link
