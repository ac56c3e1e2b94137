// Reading the controller's firmware date reply ("date") as a calendar date, and the check against the oldest
// firmware the program works with.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelvane::link {

struct CalendarDate {
  int year = 0;
  int month = 0;  // 1..12
  int day = 0;    // 1..31
  auto operator<=>(const CalendarDate&) const = default;
};

// The oldest firmware date the program accepts: 30 May 1996 ("5/30/96").
inline constexpr CalendarDate kOldestFirmware{1996, 5, 30};

// Reads "m/d/yy", "m/d/yyyy", "m-d-yyyy", "yyyy-mm-dd" or "mmm d, yyyy" (leading blanks and a trailing CR
// allowed). Two-digit years 30..99 are 1930..1999, 00..29 are 2000..2029. nullopt when the text is no valid
// date.
std::optional<CalendarDate> parseFirmwareDate(std::string_view reply);
// "mmm d, yyyy": "Jun 15, 1998".
std::string formatFirmwareDate(const CalendarDate& date);

}  // namespace kelvane::link
