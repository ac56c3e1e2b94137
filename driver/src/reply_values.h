#pragma once
// Reading the controller's number replies: decimal ("100", "-0.5"), hexadecimal addresses ("$C003", shown
// that way under I9=2) and the "I130=100" form of I9=3; plus the hex text and the comparison the library
// exports.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelvane::driver {

// The number a reply or typed value holds; std::nullopt when it holds none. Leading blanks and a "name="
// prefix are skipped; "$" starts hexadecimal digits; text after the number is ignored.
std::optional<double> parseControllerNumber(std::string_view text);

// The number rounded and limited to the range of a 16-bit or 32-bit integer.
int16_t saturateToInt16(double value);
int32_t saturateToInt32(double value);

// Upper-case hexadecimal digits without leading zeros ("0" for zero); negative values as their 32-bit
// pattern.
std::string hexText(int32_t value);

// Whether the controller's reply equals a value given as decimal or "$" hexadecimal text. The reply may show
// fewer decimals than the value has (the controller rounds what it prints): a difference up to half a unit of
// the reply's last shown decimal counts as equal. Otherwise the two must agree to 1e-9 relative.
bool controllerValueEquals(std::string_view reply, std::string_view value);

}  // namespace kelvane::driver
