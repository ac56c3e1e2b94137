#include "commissioning/phasing.h"

#include <cmath>
#include <sstream>

#include "commissioning/commissioning_texts.h"
#include "commissioning/offset_calibration.h"
#include "link/command_text.h"
#include "link/controller_link.h"
#include "link/wait_progress.h"

namespace kelvane::commissioning {

namespace {

constexpr double kBitsPerPercent = 327.68;  // [output units per %] of the 16-bit output
constexpr int kPhaseDirectionForward = 85;
constexpr int kPositionDecodePage = 15;

std::string phaseRegisterDefinition(int motor) {
  return link::MVariableName(motor, 71) + "->X:" + link::HexAddress(static_cast<uint32_t>(60 * motor + 5)) +
         ",0,24,S";
}

std::string decimalText(double value) {
  std::ostringstream out;
  out.precision(10);
  out << value;
  return link::PointDecimal(out.str());
}

}  // namespace

bool MotorPhasing::phase(int motor, const PhasingEntries& entries, int32_t ix72) {
  link::Dialogs& dialogs = m_link.dialogs();
  const auto magnitude = readTypedNumber(entries.MagTxt);
  if (!magnitude || magnitude->value < 0 || magnitude->value > 100) {
    dialogs.ShowMessage(texts::kPhaseMagnitudeRange, "Bad Value", link::style::kStop);
    return false;
  }
  if (magnitude->value > 10 &&
      dialogs.ShowMessage(texts::kMagnitudeAbove10, "Warning", link::style::kYesNo) != link::answer::kYes) {
    return false;
  }
  const auto time = readTypedNumber(entries.TimeTxt);
  const double seconds = time ? time->value : 0.0;  // [s]
  if (seconds > 20 &&
      dialogs.ShowMessage(texts::kPhaseTimeAbove20, "Warning", link::style::kYesNo) != link::answer::kYes) {
    return false;
  }
  if (seconds < 1 || seconds > 120) {
    dialogs.ShowMessage(texts::kPhaseTimeRange, "Bad Value", link::style::kStop);
    return false;
  }
  if (!m_link.isOpen()) return true;

  const std::string n = std::to_string(motor);
  m_link.SendCommand(link::IVariableName(motor, 0) + "=1");
  m_link.SendCommand(link::IVariableName(motor, 1) + "=1");
  m_link.SendCommand(link::MotorCommand(motor, "o0"));
  m_link.SendCommand(link::IVariableName(motor, 29) + "=0");
  const std::string bias = decimalText(magnitude->value * kBitsPerPercent);
  m_link.SendCommand(link::IVariableName(motor, 79) + (ix72 == kPhaseDirectionForward ? "=" : "=-") + bias);

  const link::MouseCursor cursor = dialogs.cursor();
  dialogs.setCursor(link::MouseCursor::Busy);
  const uint64_t killsBefore = m_link.killCount();
  holdFor(seconds, killsBefore);
  dialogs.setCursor(cursor);
  if (m_link.killCount() != killsBefore) {
    // Killed while held: the rotor was not held long enough to stand where it is put, so the phase register
    // is left alone and nothing is called a success; only the holding bias is taken off.
    m_link.SendCommand(link::IVariableName(motor, 79) + "=0");
    dialogs.ShowMessage(texts::kPhasingStopped, "Notice", link::style::kExclamation);
    return false;
  }

  m_link.SendCommand(phaseRegisterDefinition(motor));
  m_link.SendCommand(link::MVariableName(motor, 71) + "=0");
  m_link.SendCommand(link::IVariableName(motor, 79) + "=0");
  m_link.SendCommand(link::MotorCommand(motor, "k"));
  dialogs.ShowMessage(texts::kPhased, "Success", link::style::kInformation);
  return true;
}

// Holds for the time asked on the monotonic clock; window events
// go through meanwhile, so the kill buttons and Ctrl+K stay usable.
void MotorPhasing::holdFor(double seconds, uint64_t killsBefore) {
  link::Waiter& waiter = m_link.waiter();
  // The time asked, fraction and all, from now (a start rounded to a whole second held 2.9 s for 1.97 s).
  const int64_t start = waiter.nowMs();
  const int64_t end = start + std::llround(seconds * 1000.0);
  link::WaitProgress progress(m_link.dialogs(), "Phasing", "The rotor is held in place", end - start, start);
  while (waiter.nowMs() < end && m_link.killCount() == killsBefore) {
    progress.update(waiter.nowMs());
    waiter.processEvents();
    const int64_t left = end - waiter.nowMs();
    waiter.sleepMs(static_cast<int>(std::min<int64_t>(left, kEventPassMs)));
  }
}

void MotorPhasing::phaseShiftCorrection(int motor, int pageOfMotor) {
  if (m_link.isOpen()) {
    const std::string mx71 = link::MVariableName(motor, 71);
    m_link.SendCommand(mx71 + " = " + mx71 + " + (" + link::IVariableName(motor, 71) + "/2)");
  }
  m_link.dialogs().ShowMessage(
      pageOfMotor < kPositionDecodePage ? texts::kAnotherOpenLoop : texts::kAnotherFinePhase, "Suggestion",
      link::style::kExclamation);
}

}  // namespace kelvane::commissioning
