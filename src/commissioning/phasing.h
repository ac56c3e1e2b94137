#pragma once
// Motor phasing ("Phase This Motor"): a fixed current vector holds the rotor for a while, then the held
// position is declared electrical zero. And the phase-shift correction of the plot window, which turns the
// phase register by half a commutation cycle when positive output moved the motor backwards.

#include <cstdint>
#include <string>

namespace kelvane::link {
class ControllerLink;
}

namespace kelvane::commissioning {

struct PhasingEntries {
  std::string MagTxt;   // holding current [%] of full output
  std::string TimeTxt;  // holding time [s]
};

class MotorPhasing {
 public:
  static constexpr int kEventPassMs = 20;  // [ms] between two event passes of the holding wait

  explicit MotorPhasing(link::ControllerLink& link) : m_link(link) {}

  // Phases motor (1..8); ix72 is the commutation phase direction the six-step test set (85 or 171, or not
  // set). False when an entry was refused or the user said No.
  bool phase(int motor, const PhasingEntries& entries, int32_t ix72);

  // The plot window's CompensateButton: turns motor's phase register by Ix71/2 and tells the user what to
  // check next (pageOfMotor below 15: another open loop move).
  void phaseShiftCorrection(int motor, int pageOfMotor);

 private:
  // [s]; ends early when a kill goes out (the link's kill count moves from killsBefore).
  void holdFor(double seconds, uint64_t killsBefore);

  link::ControllerLink& m_link;
};

}  // namespace kelvane::commissioning
