/*
 * Turns controller reply text into numbers and back. valuePart trims a reply to the text after any
 * "name=" on its first line, and parseControllerNumber then reads that text as "$" hexadecimal
 * (optionally "-$") or as fixed-notation decimal. The saturate functions round and clamp a parsed
 * number into an integer width, and hexText formats an integer as bare hex digits.
 * controllerValueEquals parses both texts the same way and widens its tolerance by the number of
 * decimals the reply printed, which shownDecimals counts from the same trimmed text.
 */
#include "reply_values.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

namespace kelvane::driver {
namespace {

std::string_view skipBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  return text;
}

// "I130=100" -> "100"; a value without a name is left as it is.
std::string_view valuePart(std::string_view text) {
  text = skipBlanks(text);
  // Only the first line counts: a multi-line reply such as "100\r200\r" is cut to "100" before any
  // '=' is looked for.
  const auto firstLineEnd = text.find('\r');
  text = text.substr(0, firstLineEnd);
  const auto equals = text.find('=');
  if (equals != std::string_view::npos) text = skipBlanks(text.substr(equals + 1));
  return text;
}

std::optional<double> parseHex(std::string_view digits, bool negative) {
  uint64_t value = 0;
  // A digit string too long for 64 bits makes from_chars report an error, so it yields
  // std::nullopt rather than a wrapped value; an empty string after '$' fails through the end
  // check.
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
  if (ec != std::errc{} || end == digits.data()) return std::nullopt;
  const double number = static_cast<double>(value);
  return negative ? -number : number;
}

std::optional<double> parseDecimal(std::string_view text) {
  // from_chars rejects a leading '+', which people do type.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0;
  const auto [end, ec] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  if (ec != std::errc{} || end == text.data() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Decimals shown after the point of a decimal number text (0 for hex or integers).
int shownDecimals(std::string_view text) {
  text = valuePart(text);
  // A hex value has no decimals, so "$1.5" or "-$A" gives 0 and leaves only the relative
  // tolerance.
  if (text.empty() || text.front() == '$' || text.substr(0, 2) == "-$") return 0;
  const auto point = text.find('.');
  if (point == std::string_view::npos) return 0;
  int count = 0;
  for (std::size_t i = point + 1; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
    ++count;
  return count;
}

}  // namespace

std::optional<double> parseControllerNumber(std::string_view text) {
  text = valuePart(text);
  bool negative = false;
  // Only "-$" marks a negative hex number; a plain "-5" keeps its sign and goes to parseDecimal,
  // which reads the minus itself. For example, "-$10" gives -16.
  if (!text.empty() && text.front() == '-' && text.size() > 1 && text[1] == '$') {
    negative = true;
    text.remove_prefix(1);
  }
  if (!text.empty() && text.front() == '$') return parseHex(text.substr(1), negative);
  return parseDecimal(text);
}

int16_t saturateToInt16(double value) {
  // In the default rounding mode halves go to the even neighbour (2.5 becomes 2), and the clamp
  // makes 40000.0 come out as 32767.
  const double r = std::nearbyint(value);
  return static_cast<int16_t>(std::clamp(r, double{std::numeric_limits<int16_t>::min()},
                                         double{std::numeric_limits<int16_t>::max()}));
}

int32_t saturateToInt32(double value) {
  const double r = std::nearbyint(value);
  return static_cast<int32_t>(std::clamp(r, double{std::numeric_limits<int32_t>::min()},
                                         double{std::numeric_limits<int32_t>::max()}));
}

std::string hexText(int32_t value) {
  char digits[16];
  // The unsigned cast gives a negative value its two's-complement digits: -1 becomes "FFFFFFFF",
  // eight characters, well inside the buffer.
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, static_cast<uint32_t>(value), 16);
  std::string text(digits, end);
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

bool controllerValueEquals(std::string_view reply, std::string_view value) {
  const auto actual = parseControllerNumber(reply);
  const auto wanted = parseControllerNumber(value);
  if (!actual || !wanted) return false;
  const double difference = std::fabs(*actual - *wanted);
  const double relative = 1e-9 * std::max({1.0, std::fabs(*actual), std::fabs(*wanted)});
  const int decimals = shownDecimals(reply);
  // For a reply "0.50" decimals is 2, so printed is 0.005, and a wanted "0.5049" (difference
  // 0.0049) counts as equal. For a reply "100" printed is 0, and only the 1e-9 relative bound
  // (1e-7 here) applies.
  const double printed = decimals > 0 ? 0.5 * std::pow(10.0, -decimals) : 0.0;
  return difference <= std::max(relative, printed * (1 + 1e-9));
}

}  // namespace kelvane::driver
