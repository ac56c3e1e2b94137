#pragma once
// Commutation size verification (Continue on the commutation size page): compares the encoder counts per
// commutation cycle the six-step test measured with what the user says about the motor (linear: length per
// pole pair and counts per unit; rotary: counts per revolution and poles, or poles detected from the
// measurement), asks the user to confirm, and writes Ix70 and Ix71.

#include <cstdint>
#include <functional>
#include <string>

#include "commissioning/commutation_work.h"

namespace kelvane::link {
class ControllerLink;
}

namespace kelvane::commissioning {

struct CommutationSizeEntries {
  bool linear = false;
  std::string UnitsPerCommText;  // linear: length per pole pair [unit]
  std::string CtsPerUnitText;    // linear: [cts/unit]
  std::string CtsPerRevText;     // rotary: [cts/rev]
  bool autoDetectPoles = true;
  int polesOption = 1;  // PolesRButton 0..4 (2, 4, 6, 8 poles, user defined)
  std::string UserDefPolesText;
};

class CommutationSize {
 public:
  static constexpr double kMatchTolerance = 0.03;  // largest relative deviation that still matches

  CommutationSize(link::ControllerLink& link, CommutationWork& work) : m_link(link), m_work(work) {}

  std::function<void()> refreshIVariableList;

  // Runs the check for motor (1..8). Returns the page result (1 moves on); page is the motor's page entry,
  // moved back to the six-step page when the user wants to redo the test.
  int run(int motor, const CommutationSizeEntries& entries, int16_t& page);

 private:
  bool entriesAccepted(const CommutationSizeEntries& entries);
  int confirm(int motor, const CommutationSizeEntries& entries, const std::string& text, int16_t& page);

  link::ControllerLink& m_link;
  CommutationWork& m_work;
};

}  // namespace kelvane::commissioning
