#pragma once
// The two decimal forms the program's texts use.

#include <string>

namespace kelvane::wizard {

// Decimal text preceded by one blank when n is not negative ("Page" + " 3" reads "Page  3" with the caller's
// blank).
std::string numberText(long long n);
// Decimal text without the blank.
std::string trimmedNumber(long long n);

// Carriage return: the line break of instruction and message texts.
inline constexpr char kLineBreak = '\r';

}  // namespace kelvane::wizard
