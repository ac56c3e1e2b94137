#include "commissioning/phasing.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "commissioning/commissioning_texts.h"
#include "commissioning/offset_calibration.h"
#include "link/command_text.h"
#include "link/controller_link.h"
#include "link/motor_run.h"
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

  link::MotorRun run(m_link);
  // Inside the run, so a kill during the amplifier check is final, and before the run keeps anything: a
  // refused motor gets nothing but the check's own lines.
  if (m_link.CheckBeforeMotion(motor)) return false;
  run.killsOnExit(motor);
  const std::string ix00 = link::IVariableName(motor, 0);
  const std::string ix01 = link::IVariableName(motor, 1);
  const std::string bias = decimalText(magnitude->value * kBitsPerPercent);
  m_failure = PhasingFailure::LinkLost;
  if (!run.change(ix00, "1") || !run.change(ix01, "1")) return false;
  m_link.SendCommand(link::MotorCommand(motor, "o0"));
  if (!run.change(link::IVariableName(motor, 29), "0") ||
      !run.change(link::IVariableName(motor, 79), (ix72 == kPhaseDirectionForward ? "" : "-") + bias))
    return false;

  const link::MouseCursor cursor = dialogs.cursor();
  dialogs.setCursor(link::MouseCursor::Busy);
  m_failure = holdFor(motor, seconds);
  dialogs.setCursor(cursor);
  if (m_failure != PhasingFailure::None) {
    run.finish();
    if (m_failure == PhasingFailure::Stopped)
      dialogs.ShowMessage(texts::kPhasingStopped, "Notice", link::style::kExclamation);
    else
      dialogs.ShowMessage(
          texts::phasingFailed(m_failure == PhasingFailure::AmplifierFault ? texts::kPhasingAmpFault
                               : m_failure == PhasingFailure::Limit        ? texts::kPhasingLimit
                               : m_failure == PhasingFailure::NotHeld      ? texts::kPhasingNotHeld
                                                                           : texts::kPhasingLinkLost),
          "Failure", link::style::kStop);
    return false;
  }

  // The held position becomes electrical zero; the motor stays activated and commutated, as phased.
  m_link.SendCommand(phaseRegisterDefinition(motor));
  m_link.SendCommand(link::MVariableName(motor, 71) + "=0");
  run.keepsResult(ix00);
  run.keepsResult(ix01);
  if (!run.finish()) {
    m_failure = run.killRefused() ? PhasingFailure::KillRefused : PhasingFailure::LinkLost;
    dialogs.ShowMessage(
        run.killRefused() ? texts::killRefused(motor) : texts::phasingFailed(texts::kPhasingLinkLost),
        "Failure", link::style::kStop);
    return false;
  }
  dialogs.ShowMessage(texts::kPhased, "Success", link::style::kInformation);
  return true;
}

// What must hold while the current holds the rotor: the amplifier on and not faulted, no limit switch, the
// controller answering. A restarted controller has killed its motors, so it reads as not held.
PhasingFailure MotorPhasing::heldMotorStatus(int motor) {
  link::DriverApi& driver = m_link.driver();
  const int32_t device = m_link.DeviceNumber();
  const int32_t index = motor - 1;
  const bool enabled = driver.VexaAmpEnabled(device, index) == 1;
  if (driver.VexaLastError(device) == -1) return PhasingFailure::LinkLost;
  if (driver.VexaAmpFault(device, index) == 1) return PhasingFailure::AmplifierFault;
  if (driver.VexaOnPositiveLimit(device, index) == 1 || driver.VexaOnNegativeLimit(device, index) == 1)
    return PhasingFailure::Limit;
  if (driver.VexaLastError(device) == -1) return PhasingFailure::LinkLost;
  return enabled ? PhasingFailure::None : PhasingFailure::NotHeld;
}

// Holds for the time asked, fraction and all, from the start rounded to a whole second, on the monotonic
// clock, with a countdown; window events go through meanwhile, so the kill buttons and Ctrl+K stay usable.
// The held motor is watched throughout: the hold ends early on anything that would make the phasing wrong.
PhasingFailure MotorPhasing::holdFor(int motor, double seconds) {
  link::Waiter& waiter = m_link.waiter();
  const int64_t start = std::llround(static_cast<double>(waiter.nowMs()) / 1000.0) * 1000;
  const int64_t end = start + std::llround(seconds * 1000.0);
  link::WaitProgress progress(m_link.dialogs(), "Phasing", "The rotor is held in place", end - waiter.nowMs(),
                              waiter.nowMs());
  // The first look comes a moment after the amplifier was switched on: its status follows a servo cycle
  // later.
  int64_t nextWatch = waiter.nowMs() + kWatchMs;
  for (;;) {
    progress.update(waiter.nowMs());
    waiter.processEvents();
    if (m_link.motionBlocked()) return PhasingFailure::Stopped;
    if (waiter.nowMs() >= nextWatch) {
      if (const PhasingFailure failure = heldMotorStatus(motor); failure != PhasingFailure::None)
        return failure;
      nextWatch = waiter.nowMs() + kWatchMs;
    }
    if (waiter.nowMs() >= end) return PhasingFailure::None;
    const int64_t left = std::min(end, nextWatch) - waiter.nowMs();
    waiter.sleepMs(static_cast<int>(std::clamp<int64_t>(left, 1, kEventPassMs)));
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
