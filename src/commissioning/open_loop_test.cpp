#include "commissioning/open_loop_test.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "commissioning/commissioning_texts.h"
#include "commissioning/open_loop_texts.h"
#include "commissioning/plot_texts.h"
#include "link/command_text.h"
#include "link/controller_link.h"
#include "link/motor_run.h"

namespace kelvane::commissioning {

namespace {

constexpr int kMotorCount = 8;
constexpr int kFinishedHandshake = 123;   // P996 once the test program is done
constexpr int kPollIntervalMs = 20;       // [ms] between two P996 queries
constexpr int kStoppedHandshake = 10;     // P998 once a stopped test program has handed the output back
constexpr int kStopAcknowledgeMs = 1000;  // [ms] a program that stalled does not answer at all
constexpr int kGatherPeriod = 10;         // [servo cycles per sample]
// The velocity register counts 1/(32 x Ix09) counts per servo cycle; 3072 at the factory Ix09 of 96.
constexpr double kFactoryVelocityScale = 1.0 / 3072.0;
constexpr double kOutputScale = 1.0 / 256.0;  // the gathered output word is the output x 256

// A typed whole number; text that is not one reads as 0, which every range refuses.
int entryValue(const std::string& text) {
  const double value = link::TypedNumber(text).value_or(0.0);
  return static_cast<int>(std::clamp(std::trunc(value), -1e9, 1e9));
}

bool confirmed(link::Dialogs& dialogs, const char* question) {
  return dialogs.ShowMessage(question, texts::kWarningTitle,
                             link::style::kYesNo + link::style::kExclamation) == link::answer::kYes;
}

void refuse(link::Dialogs& dialogs, const char* message) {
  dialogs.ShowMessage(message, texts::kBadValueTitle, link::style::kExclamation);
}

}  // namespace

int64_t openLoopWaitLimitMs(const OpenLoopSettings& settings) {
  const int64_t moveMs = 2LL * settings.repetitions * settings.timeMs;
  return 2 * moveMs + 5000;
}

OpenLoopTest::OpenLoopTest(link::ControllerLink& link, GatherPlotter& plotter)
    : m_link(link), m_plotter(plotter) {}

std::optional<OpenLoopSettings> OpenLoopTest::checkEntries(const OpenLoopEntries& entries) {
  link::Dialogs& dialogs = m_link.dialogs();
  OpenLoopSettings s;
  s.repetitions = entryValue(entries.repetitions);
  if (s.repetitions > 10 && !confirmed(dialogs, texts::kRepsDangerous)) return std::nullopt;
  if (s.repetitions < 1 || s.repetitions > 100) return refuse(dialogs, texts::kRepsRange), std::nullopt;

  s.magnitudePercent = entryValue(entries.magnitudePercent);
  if (s.magnitudePercent < 1 || s.magnitudePercent > 100) {
    return refuse(dialogs, texts::kMagnitudeRange), std::nullopt;
  }
  if (s.magnitudePercent > 10 && !confirmed(dialogs, texts::kMagnitudeLarge)) return std::nullopt;

  s.timeMs = entryValue(entries.timeMs);
  if (s.timeMs > 1000 && !confirmed(dialogs, texts::kTimeDangerous)) return std::nullopt;
  if (s.timeMs < 1 || s.timeMs > 30000) return refuse(dialogs, texts::kTimeRange), std::nullopt;
  return s;
}

bool OpenLoopTest::ensureMotorEnabled(link::MotorRun& run, int motor) {
  const std::string ix00 = "I" + std::to_string(motor) + "00";
  if (!run.keep(ix00, link::RestoreForm::Spaced)) return false;
  if (m_link.replyValue() != 0) return true;
  const int answer = m_link.dialogs().ShowMessage(texts::motorDisabledQuestion(motor), texts::kProblemTitle,
                                                  link::style::kYesNo + link::style::kQuestion);
  if (answer != link::answer::kYes) return false;
  m_link.SendCommand("i" + std::to_string(motor) + "00=1");
  return true;
}

OpenLoopTest::WaitResult OpenLoopTest::waitForFinish(int64_t limitMs) {
  link::Waiter& waiter = m_link.waiter();
  const int64_t deadline = waiter.nowMs() + limitMs;
  for (;;) {
    if (m_link.SendCommand("P996") == -1) return WaitResult::LinkLost;
    if (static_cast<long long>(m_link.replyValue()) == kFinishedHandshake) return WaitResult::Finished;
    waiter.processEvents();  // Cancel and Ctrl+K arrive here
    if (m_stopRequested || m_link.motionBlocked()) return WaitResult::Stopped;
    if (waiter.nowMs() >= deadline) return WaitResult::TimedOut;
    waiter.sleepMs(kPollIntervalMs);
  }
}

// The program is told to stop in the same line as the kill, so it cannot drive the motor again after it, and
// it gets a moment to hand the output offset back before the test programs are cleared.
void OpenLoopTest::stopProgram(int motor) {
  if (m_link.SendCommand("P996=999 #" + std::to_string(motor) + "k") == -1) return;
  link::Waiter& waiter = m_link.waiter();
  const int64_t deadline = waiter.nowMs() + kStopAcknowledgeMs;
  for (;;) {
    if (m_link.SendCommand("P998") == -1) return;
    if (static_cast<long long>(m_link.replyValue()) == kStoppedHandshake || waiter.nowMs() >= deadline)
      return;
    waiter.sleepMs(kPollIntervalMs);
  }
}

OpenLoopTest::Outcome OpenLoopTest::run(const OpenLoopMotor& motor, const OpenLoopEntries& entries) {
  const auto settings = checkEntries(entries);
  if (!settings) return Outcome::Refused;
  if (!m_link.isOpen()) return Outcome::NoController;
  // The run owns the motors from here: whatever ends it, the motor is killed, the test programs go and every
  // variable the test changed (activations, velocity feedback, gather period, PLC switch, output offset
  // register) comes back.
  link::MotorRun run(m_link);
  run.killsOnExit(motor.motor);
  const Outcome outcome = runOwned(run, motor, *settings);
  const bool restored = run.finish();
  m_link.dialogs().setCursor(link::MouseCursor::Default);
  if (run.killRefused()) {
    m_link.dialogs().ShowMessage(commissioning::texts::killRefused(motor.motor), "Error", link::style::kStop);
    return Outcome::KillRefused;
  }
  return !restored && run.linkLost() ? Outcome::LinkLost : outcome;
}

OpenLoopTest::Outcome OpenLoopTest::runOwned(link::MotorRun& run, const OpenLoopMotor& motor,
                                             const OpenLoopSettings& settings) {
  const int n = motor.motor;
  const std::string m = std::to_string(n);
  if (!ensureMotorEnabled(run, n)) return run.linkLost() ? Outcome::LinkLost : Outcome::Refused;
  // Before anything changes (the position zeroed by hmz included), so a refused motor is left as it was.
  if (m_link.CheckAmpFault() || m_link.CheckLimits()) return Outcome::NoMotion;

  // On the position direction page the test measures with the position encoder.
  if (motor.page == kPositionDirectionPage && !run.change("I" + m + "04", "I" + m + "03"))
    return Outcome::LinkLost;
  m_link.SendCommand("#" + m + "hmz");

  for (int k = 1; k <= kMotorCount; ++k) {
    const std::string km = std::to_string(k);
    if (!run.keep("I" + km + "00", link::RestoreForm::Spaced) ||
        !run.keep("I" + km + "01", link::RestoreForm::Spaced))
      return Outcome::LinkLost;
  }
  const int32_t velocityGain = m_link.getIVariableLong(n * 100 + 9);  // Ix09

  link::Dialogs& dialogs = m_link.dialogs();
  dialogs.setCursor(link::MouseCursor::Busy);
  m_stopRequested = false;
  // The program drives the output offset register of a motor the controller does not commutate.
  m_link.SendCommand("M1001->X:" + link::HexAddress(static_cast<uint32_t>(60 * n + 58)) + ",4,20,S");
  if (!run.change("I19", std::to_string(kGatherPeriod)) || !run.keep("I5") || !run.keep("M1001"))
    return Outcome::LinkLost;
  run.usesTestPrograms();
  if (!run.mayMove()) {
    dialogs.ShowMessage(texts::openLoopCancelled(n), texts::kStoppedTitle, link::style::kInformation);
    return Outcome::Cancelled;
  }
  m_running = true;
  m_link.driver().DownloadOpenLoopTestProgramForVEXA1(
      m_link.DeviceNumber(), n, static_cast<int16_t>(settings.magnitudePercent),
      static_cast<int16_t>(settings.timeMs), static_cast<int16_t>(settings.repetitions), 0, 0);
  const int64_t limitMs = openLoopWaitLimitMs(settings);
  const WaitResult waited = waitForFinish(limitMs);
  m_running = false;
  if (waited == WaitResult::LinkLost) return Outcome::LinkLost;
  if (waited == WaitResult::Finished) {
    m_link.SendCommand("#" + m + "k");
  } else {
    stopProgram(n);
  }

  if (waited == WaitResult::Stopped) {
    run.finish();
    dialogs.setCursor(link::MouseCursor::Default);
    dialogs.ShowMessage(texts::openLoopCancelled(n), texts::kStoppedTitle, link::style::kInformation);
    return Outcome::Cancelled;
  }
  if (waited == WaitResult::TimedOut) {
    run.finish();
    dialogs.setCursor(link::MouseCursor::Default);
    dialogs.ShowMessage(texts::openLoopTimedOut(n, limitMs), texts::kTimedOutTitle, link::style::kStop);
    return Outcome::TimedOut;
  }
  if (m_link.CheckStatusFlags() != 0) return Outcome::StatusFlagSet;
  GatheredData& data = m_plotter.data();
  data.source(1).scaleFactor = float(kFactoryVelocityScale);
  data.source(2).scaleFactor = float(velocityGain > 0 ? 1.0 / (32.0 * velocityGain) : kFactoryVelocityScale);
  data.source(3).scaleFactor = float(kOutputScale);
  data.stepSize = settings.magnitudePercent;
  data.repetitions = static_cast<int16_t>(settings.repetitions);
  if (!run.finish() && run.linkLost()) return Outcome::LinkLost;
  if (run.killRefused()) return Outcome::KillRefused;
  if (!m_plotter.upload()) {
    dialogs.ShowMessage(texts::kNoGatheredData, texts::kNoGatheredDataTitle, link::style::kExclamation);
    return Outcome::NoData;
  }
  // The samples were gathered at the test's own period; the upload read I19 after the run had put it back.
  data.gatherPeriod = kGatherPeriod;
  m_plotter.plot(static_cast<int32_t>(PlotKind::OpenLoop), motor.plot);
  return Outcome::Plotted;
}

}  // namespace kelvane::commissioning
