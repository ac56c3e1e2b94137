#pragma once
// Reading the numbers typed into the induction motor windows.

#include <optional>
#include <string>

namespace kelvane::wizard {

// The number typed (blanks around it allowed, a decimal comma read as a point); std::nullopt for text that
// is not one number.
std::optional<double> typedNumber(const std::string& text);
// The same, for entries that must hold a whole number.
std::optional<long long> typedWholeNumber(const std::string& text);

}  // namespace kelvane::wizard
