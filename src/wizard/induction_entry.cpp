/*
 * Turns typed entry text into numbers: a decimal comma becomes a point, blanks at both ends are
 * skipped, and the rest must parse as exactly one finite number.
 */
#include "wizard/induction_entry.h"

#include <charconv>
#include <cmath>

#include "link/command_text.h"

namespace kelvane::wizard {

std::optional<double> typedNumber(const std::string& text) {
  const std::string point = link::PointDecimal(text);
  const char* first = point.data();
  const char* last = first + point.size();
  while (first != last && *first == ' ') ++first;
  while (last != first && last[-1] == ' ') --last;
  if (first == last) return std::nullopt;
  double value = 0.0;
  const auto [end, error] = std::from_chars(first, last, value);
  // end != last rejects trailing text such as "12abc", and isfinite rejects "inf" and "nan", which
  // from_chars would accept.
  if (error != std::errc() || end != last || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<long long> typedWholeNumber(const std::string& text) {
  const auto value = typedNumber(text);
  // Fractions such as 2.5 are refused. The 9e15 bound keeps the cast inside long long and below
  // the point where a double stops holding every integer.
  if (!value || *value != std::trunc(*value) || std::abs(*value) > 9e15) return std::nullopt;
  return static_cast<long long>(*value);
}

}  // namespace kelvane::wizard
