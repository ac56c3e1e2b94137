#pragma once
// The range each gain of the position loop may take, as the tuning windows and kelvane-cli check a typed
// value before it is written. A value outside it is refused and nothing is sent: besides what the controller
// cannot hold, a negative proportional or derivative gain or a negative output limit turns the loop into one
// that runs away.

#include <optional>
#include <string>
#include <string_view>

namespace kelvane::tuning {

struct GainRange {
  int suffix;        // Ix<suffix>
  double low;        // lowest value accepted
  double high;       // highest value accepted
  bool wholeNumber;  // written as the whole number the text holds (the grid's fields)
  bool signedValue() const { return low < 0; }
};

// The range of Ix<suffix>; nullopt for a variable the table does not hold.
std::optional<GainRange> gainRange(int suffix);

// Why text cannot be written as I<motor><suffix> ("" when it can): no number, or outside the range.
std::string gainRangeProblem(int motor, int suffix, std::string_view text);

}  // namespace kelvane::tuning
