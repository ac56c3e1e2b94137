/*
 * Turns the controller's reply to "date" into a CalendarDate and back into text. parseFirmwareDate
 * cuts the reply at its first line break and splits it into letter and digit runs with tokens. It
 * then picks the field order from which runs are letters and how long the first run is. valid
 * widens short years and rejects impossible days through daysIn, and formatFirmwareDate prints
 * with the same month abbreviations that monthOf matches.
 */
#include "link/connection_firmware_date.h"

#include <array>
#include <cctype>
#include <charconv>
#include <vector>

namespace kelvane::link {

namespace {
// Indexed by month − 1: monthOf compares names against these and formatFirmwareDate prints them.
constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Gregorian rule: 1996 and 2000 are leap years, 1900 is not.
bool isLeap(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Needs month 1..12, which valid checks before calling. February gets 29 days in leap years, so
// 2/29/96 passes valid and 2/29/97 fails.
int daysIn(int year, int month) {
  constexpr std::array<int, 12> days = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeap(year) ? 29 : days[static_cast<std::size_t>(month - 1)];
}

std::optional<CalendarDate> valid(int year, int month, int day, std::size_t yearDigits) {
  // One- and two-digit years are widened: 96 → 1996, 29 → 2029, 5 → 2005. Three- and four-digit
  // years stay as written. The widening comes first so that the leap-year test sees the full year.
  if (yearDigits <= 2) year += year < 30 ? 2000 : 1900;
  // The month is tested before daysIn, which indexes its table with it; the short-circuit order
  // keeps an out-of-range month from reaching the table.
  if (month < 1 || month > 12 || day < 1 || year < 1 || day > daysIn(year, month)) return std::nullopt;
  return CalendarDate{year, month, day};
}

// The text split into runs of digits and runs of letters; separators are dropped, their kinds remembered.
struct Token {
  std::string text;
  bool digits = false;
};

// Gives nullopt as soon as a character is neither a letter, a digit, nor one of / - , blank and
// period, e.g. a tab. Repeated separators are skipped. A run ends where the character kind
// changes, so "30May" gives two tokens.
std::optional<std::vector<Token>> tokens(std::string_view text) {
  std::vector<Token> out;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (std::isdigit(c) || std::isalpha(c)) {
      const bool digits = std::isdigit(c) != 0;
      std::size_t j = i;
      while (j < text.size() && (digits ? std::isdigit(static_cast<unsigned char>(text[j]))
                                        : std::isalpha(static_cast<unsigned char>(text[j]))))
        ++j;
      out.push_back({std::string(text.substr(i, j - i)), digits});
      i = j;
    } else if (c == '/' || c == '-' || c == ',' || c == ' ' || c == '.') {
      ++i;
    } else {
      return std::nullopt;
    }
  }
  return out;
}

// Fields are at most four digits by the time this runs, so the value fits an int; it stays 0 if
// from_chars reads nothing.
int number(const std::string& digits) {
  int value = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return value;
}

// Only the first three letters are compared, ignoring case, so "jun" and "JUNE" both give 6.
// Shorter or unknown names give 0, which valid rejects as a month.
int monthOf(const std::string& name) {
  if (name.size() < 3) return 0;
  for (std::size_t m = 0; m < kMonths.size(); ++m) {
    bool same = true;
    for (std::size_t k = 0; k < 3; ++k)
      same = same && std::tolower(static_cast<unsigned char>(name[k])) ==
                         std::tolower(static_cast<unsigned char>(kMonths[m][k]));
    if (same) return static_cast<int>(m) + 1;
  }
  return 0;
}
}  // namespace

std::optional<CalendarDate> parseFirmwareDate(std::string_view reply) {
  const auto end = reply.find_first_of("\r\n");
  // Everything from the first CR or LF on is dropped, so a trailing CR or a second reply line does
  // not make tokens fail.
  if (end != std::string_view::npos) reply = reply.substr(0, end);
  const auto parts = tokens(reply);
  // Exactly three fields are needed: "May 30 1996" passes, "Thu May 30 1996" does not.
  if (!parts || parts->size() != 3) return std::nullopt;
  const Token& a = (*parts)[0];
  const Token& b = (*parts)[1];
  const Token& c = (*parts)[2];
  // Any field over four characters rejects the reply, which also rules out month names longer than
  // four letters.
  if (a.text.size() > 4 || b.text.size() > 4 || c.text.size() > 4) return std::nullopt;
  // Name first, for example "Jun 15, 1998" → year 1998, month 6, day 15.
  if (!a.digits && b.digits && c.digits)
    return valid(number(c.text), monthOf(a.text), number(b.text), c.text.size());
  if (!(a.digits && b.digits && c.digits)) return std::nullopt;
  // A four-digit first field means year-month-day, as in "1996-05-30".
  if (a.text.size() == 4) return valid(number(a.text), number(b.text), number(c.text), 4);
  // Otherwise the order is month/day/year: "5/30/96" → valid(96, 5, 30, 2) → 30 May 1996.
  return valid(number(c.text), number(a.text), number(b.text), c.text.size());
}

// date.month must be 1..12 because it indexes kMonths; every date from parseFirmwareDate meets
// that.
std::string formatFirmwareDate(const CalendarDate& date) {
  return std::string(kMonths[static_cast<std::size_t>(date.month - 1)]) + " " + std::to_string(date.day) +
         ", " + std::to_string(date.year);
}

}  // namespace kelvane::link
