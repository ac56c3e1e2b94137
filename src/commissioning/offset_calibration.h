#pragma once
// Amplifier output offset calibration: a controller program pushes the motor's output up and down in small
// steps until the motor just starts to move each way; the mid-point, offered as a correction of Ix29, is
// minus the amplifier's input offset. The progress window watches the program and reports the result.

#include <optional>
#include <string>
#include <vector>

#include "commissioning/task_form.h"

namespace kelvane::link {
class ControllerLink;
}

namespace kelvane::commissioning {

class OffsetCalibration {
 public:
  static constexpr double kLargestStepVolts = 0.5;       // [V]
  static constexpr double kSmallestStepVolts = 0.00001;  // [V]
  static constexpr double kLargestLimitVolts = 5;        // [V]
  static constexpr double kSmallestLimitVolts = 0.01;    // [V]

  OffsetCalibration(link::ControllerLink& link, TaskSession& session, ProgressWindow& window);

  // The "Calibrate DAC" button for motor (1..8) with the page's step size and voltage limit texts. False when
  // an entry was refused (nothing sent).
  bool calibrate(int motor, const std::string& stepText, const std::string& voltageLimitText);
  // The controller stopped answering, or answered with what is not a value, during the last calibration.
  bool linkLost() const { return m_linkLost; }
  // The progress window's state when the last calibration's run ended; nullopt when it never started (an
  // entry was refused).
  const std::optional<TaskFormState>& lastRun() const { return m_lastRun; }

  // The lines sent before the program: its variables and M-variable definitions. stepText is the step size
  // as the user typed it, already checked to be a number.
  static std::vector<std::string> setupCommands(int motor, const std::string& stepText);
  // The PLC 31 text, one command line per element.
  static const std::vector<std::string>& programLines();

 private:
  bool entriesAccepted(double step, double limit);

  link::ControllerLink& m_link;
  TaskSession& m_session;
  ProgressWindow& m_window;
  bool m_linkLost = false;
  std::optional<TaskFormState> m_lastRun;
};

// A decimal number as a technician types it (a decimal comma is read as a point): optional sign, digits and
// an optional fraction. The text to send and its value, or nothing when the text is not such a number.
struct TypedNumber {
  std::string text;  // with a point
  double value = 0;
};
std::optional<TypedNumber> readTypedNumber(const std::string& typed);

}  // namespace kelvane::commissioning
