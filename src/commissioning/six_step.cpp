#include "commissioning/six_step.h"

#include <cmath>
#include <cstdlib>

#include "commissioning/commissioning_texts.h"
#include "commissioning/offset_calibration.h"
#include "link/command_text.h"
#include "link/controller_link.h"
#include "link/motor_run.h"

namespace kelvane::commissioning {

namespace {

constexpr std::array<double, 5> kMagnitudes = {1, 2, 5, 7, 10};  // [%] of the fixed options
constexpr int16_t kUserDefined = 5;
constexpr int16_t kNothingChosen = 6;
constexpr int kShortestTimeMs = 500;   // [ms] refused, as is anything shorter
constexpr int kLongestTimeMs = 10000;  // [ms] refused, as is anything longer

constexpr int kRoutineCancelled = -5;
constexpr int kRoutineStarted = 1;

std::string notCommutatedText(int motor) {
  const std::string n = std::to_string(motor);
  return "Motor #" + n + " is not commutated by VEXA (I" + n +
         "01 = 0).  The Six Step test drives the phases of a brushless motor; a DC brush motor can run away "
         "under it.  Run the test anyway?";
}

// Connections over which the download takes long enough to need a notice: serial, bus card, USB.
bool slowDownload(int32_t location) {
  return location == 2 || location == 4 || location == 5;
}

std::string phaseRegisterDefinition(int motor) {
  return link::MVariableName(motor, 71) + "->X:" + link::HexAddress(static_cast<uint32_t>(60 * motor + 5)) +
         ",0,24,S";
}

}  // namespace

SixStepAnalysis analyseSixSteps(const std::array<int32_t, 6>& steps) {
  SixStepAnalysis a;
  for (int32_t step : steps) a.sum += step;
  // Half-way averages go to the even neighbour.
  a.average = static_cast<int32_t>(std::nearbyint(static_cast<double>(a.sum) / 6.0));
  for (int32_t step : steps) {
    if (step == 0) {
      a.problem = true;
      continue;
    }
    const double size = std::abs(step);
    const double usual = std::abs(a.average);
    const double ratio = size < usual ? size / usual : usual / size;
    if (ratio < SixStepTest::kStepTolerance) a.problem = true;
  }
  return a;
}

SixStepTest::SixStepTest(link::ControllerLink& link, TaskSession& session, ProgressWindow& window,
                         CommutationWork& work)
    : m_link(link), m_session(session), m_window(window), m_work(work) {}

bool SixStepTest::magnitudeFrom(int motor, SixStepEntries& entries, double& percent) {
  MotorCommutation& record = m_work.motors.at(static_cast<size_t>(motor));
  link::Dialogs& dialogs = m_link.dialogs();
  const int option = entries.magnitudeOption;
  if (option >= 0 && option < static_cast<int>(kMagnitudes.size())) {
    percent = kMagnitudes.at(static_cast<size_t>(option));
    record.magnitudeChoice = static_cast<int16_t>(option);
    return true;
  }
  if (option == kUserDefined) {
    const auto typed = readTypedNumber(entries.MagText);
    if (!typed || typed->value > 100 || typed->value < 0) {
      dialogs.ShowMessage(texts::kMagnitudeBlank, "Warning", 1);
      entries.MagText = "10";
      return false;
    }
    if (typed->value > 10 &&
        dialogs.ShowMessage(texts::kMagnitudeAbove10, "Warning", link::style::kYesNo) != link::answer::kYes) {
      return false;
    }
    percent = typed->value;
    record.magnitudeChoice = kUserDefined;
    return true;
  }
  dialogs.ShowMessage(texts::kChooseSelection, "Invalid Selection", link::style::kStop);
  record.magnitudeChoice = kNothingChosen;
  return false;
}

// Every motor is deactivated for the test; the run puts each activation back, as the page writes it.
bool SixStepTest::deactivateAll(link::MotorRun& run) {
  for (int m = 1; m <= 8; ++m) {
    const std::string ix00 = link::IVariableName(m, 0);
    const std::string ix01 = link::IVariableName(m, 1);
    if (!run.keep(ix00, link::RestoreForm::Spaced)) return false;
    m_work.savedIx00.at(static_cast<size_t>(m)) = static_cast<int32_t>(m_link.replyValue());
    if (!run.keep(ix01, link::RestoreForm::Spaced)) return false;
    m_work.savedIx01.at(static_cast<size_t>(m)) = static_cast<int32_t>(m_link.replyValue());
    m_link.SendCommand(ix00 + "=0 " + ix01 + "=0");
  }
  return true;
}

int SixStepTest::run(int motor, SixStepEntries& entries, int16_t& page) {
  MotorCommutation& record = m_work.motors.at(static_cast<size_t>(motor));
  m_linkLost = false;
  m_refusedBySafety = false;
  m_lastRun = {};
  double percent = 0;
  if (!magnitudeFrom(motor, entries, percent)) return -1;
  m_lastRun.magnitudePercent = percent;

  if (!m_link.isOpen()) {
    record.steps.fill(kDryRunStep);
    record.measured = true;
    return 1;
  }

  // Every entry is checked before anything is energised.
  const auto time = readTypedNumber(entries.PhaseTimeTxt);
  const int timeMs = time ? static_cast<int>(time->value) : 0;
  if (timeMs <= kShortestTimeMs || timeMs >= kLongestTimeMs) {
    m_link.dialogs().ShowMessage(texts::kBadTime, "Invalid Selection", link::style::kStop);
    return -1;
  }
  // The test commutates the motor itself: on a motor the controller does not commutate (a DC brush motor)
  // its phase vectors drive the motor away.
  if (entries.askWhenNotCommutated && m_link.getIVariable(link::IVariableNumber(motor, 1), 0) == 0 &&
      m_link.dialogs().ShowMessage(notCommutatedText(motor), "Warning",
                                   link::style::kYesNo | link::style::kExclamation) != link::answer::kYes) {
    return -1;
  }

  // The run owns every motor from here: whatever ends it, the tested motor is killed, the test programs go
  // and every variable the test changed comes back. What forbids moving the motor is read first, inside the
  // run (a kill during the amplifier check is final) and before it keeps anything: a refused motor gets
  // nothing but the check's own lines.
  link::MotorRun run(m_link);
  m_link.SetCurrentMotor(static_cast<int16_t>(motor));
  if (m_link.CheckBeforeMotion(motor)) {
    m_refusedBySafety = true;
    return -1;
  }
  run.killsOnExit(motor);
  if (!deactivateAll(run)) {
    m_linkLost = true;
    return -1;
  }
  m_link.SendCommand(link::IVariableName(motor, 0) + "=1");
  m_link.SendCommand(link::IVariableName(motor, 1) + "=1");
  m_link.SendCommand(link::MotorCommand(motor, "O0"));
  if (m_link.CheckAmpFault() || m_link.CheckLimits()) {
    m_refusedBySafety = true;
    return -1;
  }
  m_link.SendCommand(link::MotorCommand(motor, "K"));

  m_link.SendCommand("P999=" + std::to_string(timeMs));

  int32_t readStatus = 0;
  const bool finished = measure(run, motor, percent, readStatus);
  // A measured motor keeps its commutation size zeroed until the size check writes it; otherwise it comes
  // back with everything else.
  if (finished) {
    run.keepsResult(link::IVariableName(motor, 70));
    run.keepsResult(link::IVariableName(motor, 71));
  }
  if (!run.finish() && run.linkLost()) m_linkLost = true;
  if (run.killRefused()) {
    m_link.dialogs().ShowMessage(texts::killRefused(motor), "Error", link::style::kStop);
    return -1;
  }
  if (readStatus == kRoutineCancelled || run.stopped()) {
    m_lastRun.stopped = m_lastRun.started;
    return -1;
  }
  if (m_linkLost || !finished) {
    m_link.dialogs().ShowMessage("The Six Step Test did not finish (driver status " +
                                     std::to_string(readStatus) +
                                     "). Please check the connection to VEXA and re-do the test.",
                                 "Error", link::style::kStop);
    return -1;
  }
  return analyse(motor, page);
}

// Downloads and watches the test program. True when six steps were read.
bool SixStepTest::measure(link::MotorRun& run, int motor, double percent, int32_t& readStatus) {
  MotorCommutation& record = m_work.motors.at(static_cast<size_t>(motor));
  link::Dialogs& dialogs = m_link.dialogs();
  if (showTitle) showTitle(texts::kSixStepTitle);
  m_link.NotifyMotorsKilled();
  const bool notice = slowDownload(m_link.driver().VexaGetLocation(m_link.DeviceNumber()));
  if (notice) dialogs.ShowBusyNotice(texts::kDownloadingTitle, texts::kDownloadingText);
  m_session.Cancelled = false;

  const std::string ix70 = link::IVariableName(motor, 70);
  const std::string ix71 = link::IVariableName(motor, 71);
  // The test program drives the output offsets Ix29/Ix79 and switches the PLCs on (I5).
  bool kept = run.keep(ix70);
  record.savedIx70 = static_cast<int16_t>(m_link.replyValue());
  kept = kept && run.keep(ix71);
  record.savedIx71 = static_cast<int32_t>(m_link.replyValue());
  kept = kept && run.keep(link::IVariableName(motor, 29)) && run.keep(link::IVariableName(motor, 79)) &&
         run.keep("I5");
  if (!kept) {
    if (notice) dialogs.HideBusyNotice();
    m_linkLost = true;
    return false;
  }
  m_link.SendCommand(ix70 + "=0");
  m_link.SendCommand(ix71 + "=0");
  m_link.SendCommand(phaseRegisterDefinition(motor));
  m_link.SendCommand(link::MVariableName(motor, 71) + "=0");
  run.usesTestPrograms();
  // After a kill the program is neither downloaded nor started.
  const int16_t started = run.mayMove() ? m_link.driver().DownloadCurrentSixStepTestProgram(
                                              m_link.DeviceNumber(), motor, static_cast<float>(percent), 0, 0)
                                        : int16_t{kRoutineCancelled};
  m_link.SendCommand(phaseRegisterDefinition(motor));
  if (notice) dialogs.HideBusyNotice();
  m_lastRun.started = started == kRoutineStarted;

  // A program that did not start would leave the window waiting for progress that never comes.
  bool lost = false;
  if (started == kRoutineStarted && !run.stopped()) {
    m_session.TaskCode = task::kDefault;
    TaskForm form(m_link, m_session);
    form.setMessage(texts::kSixStepTitle);
    m_window.run(form);
    if (!form.closed()) form.close();
    lost = form.state().linkLost;
    // A program that stalled is stopped; it has no result to read.
    if (form.state().stalled) {
      m_link.SendCommand("P996=999");
      readStatus = -1;
      return false;
    }
  }
  if (lost) {
    m_linkLost = true;
    readStatus = -1;
    return false;
  }
  std::array<int32_t, 6> steps{};
  readStatus = run.stopped()
                   ? kRoutineCancelled
                   : m_link.driver().ReadResultsFromSixStepTest(m_link.DeviceNumber(), steps.data(), 0);
  if (started != kRoutineStarted && readStatus != kRoutineCancelled) readStatus = started;
  if (readStatus != kRoutineStarted) return false;
  record.steps = steps;
  record.measured = true;
  m_lastRun.measured = true;
  return true;
}

int SixStepTest::analyse(int motor, int16_t& page) {
  MotorCommutation& record = m_work.motors.at(static_cast<size_t>(motor));
  link::Dialogs& dialogs = m_link.dialogs();
  const SixStepAnalysis a = analyseSixSteps(record.steps);
  if (std::abs(a.sum) < 1) {
    dialogs.ShowMessage(texts::kNoEncoderCounts, "Bad Encoder Data", link::style::kStop);
    return -1;
  }
  const std::string ix72 = link::IVariableName(motor, 72);
  if (a.average != 0) {
    record.ix72 = a.average < 0 ? 85 : 171;
    m_link.SendCommand(ix72 + "=" + std::to_string(record.ix72));
    dialogs.ShowMessage("Based upon the results of this test, " + ix72 + " has been be set to a value of " +
                            std::to_string(record.ix72) + ".",
                        "Success", link::style::kInformation);
  }
  int ok = 1;
  if (a.problem) {
    ok = -1;
    std::string text = "Measured steps: ";
    for (int32_t step : record.steps) text += std::to_string(step) + " ";
    text += "\r\r";
    text += texts::kUnevenSteps;
    const int choice = dialogs.AskTroubleChoice("", text, texts::kRedoSixStep, texts::kReenterEncoder, "");
    if (choice == 2) page = static_cast<int16_t>(page - 2);
    if (choice == 3) ok = 1;
  }
  if (refreshIVariableList) refreshIVariableList();
  return ok;
}

}  // namespace kelvane::commissioning
