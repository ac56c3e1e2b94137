#pragma once
// The range the controller gives each gain of the position loop, as the tuning windows and kelvane-cli
// check a typed value before it is written. A value outside it is refused and nothing is sent: a negative
// proportional gain or an output limit of -1 turns the loop into one that runs away.

#include <optional>
#include <string>
#include <string_view>

namespace kelvane::tuning {

struct GainRange {
  int suffix;        // Ix<suffix>
  double low;        // lowest value accepted
  double high;       // highest value accepted
  bool wholeNumber;  // written as the whole number the text holds (the grid's fields)
};

// The range of Ix<suffix>; nullopt for a variable the table does not hold.
std::optional<GainRange> gainRange(int suffix);

// The message that refuses text as a value of I<motor><suffix>, or "" when it is a number in range.
std::string gainRangeProblem(int motor, int suffix, std::string_view text);

}  // namespace kelvane::tuning
