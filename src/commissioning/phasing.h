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

// Why a phasing that began did not end phased.
enum class PhasingFailure {
  None,
  AmplifierFault,  // the amplifier faulted while the current held the rotor
  Limit,           // a limit switch came on
  NotHeld,         // the amplifier went off: the motor was killed or the controller restarted
  Stopped,         // Ctrl+K, a kill button or Cancel
  LinkLost,        // the controller stopped answering
  KillRefused,     // the motor could not be killed at the end
};

class MotorPhasing {
 public:
  static constexpr int kEventPassMs = 20;  // [ms] between two event passes of the holding wait
  static constexpr int kWatchMs = 200;     // [ms] between two looks at the held motor's status

  explicit MotorPhasing(link::ControllerLink& link) : m_link(link) {}

  // Phases motor (1..8); ix72 is the commutation phase direction the six-step test set (85 or 171, or not
  // set). False when an entry was refused, the user said No, or the hold did not end as it began (failure()
  // says why). Whatever the end, the output offset Ix29, the bias Ix79 and, unless phased, the activation
  // Ix00/Ix01 are put back and the motor is killed.
  bool phase(int motor, const PhasingEntries& entries, int32_t ix72);
  PhasingFailure failure() const { return m_failure; }

  // The plot window's CompensateButton: turns motor's phase register by Ix71/2 and tells the user what to
  // check next (pageOfMotor below 15: another open loop move).
  void phaseShiftCorrection(int motor, int pageOfMotor);

 private:
  PhasingFailure holdFor(int motor, double seconds);  // [s]
  PhasingFailure heldMotorStatus(int motor);

  link::ControllerLink& m_link;
  PhasingFailure m_failure = PhasingFailure::None;
};

}  // namespace kelvane::commissioning
