#include "commissioning/task_form.h"

#include <cmath>

#include "commissioning/commissioning_texts.h"
#include "link/command_text.h"
#include "link/controller_link.h"

namespace kelvane::commissioning {

namespace {
constexpr double kFullScaleBits = 32767.0;  // [output units] at 10 V
constexpr double kFullScaleVolts = 10.0;    // [V]
}  // namespace

TaskForm::TaskForm(link::ControllerLink& link, TaskSession& session) : m_link(link), m_session(session) {}

void TaskForm::load(TaskTimer& timer) {
  m_timer = &timer;
  m_state.closed = false;
  m_state.percent = 0;
  m_state.percentVisible = false;
  if (m_session.TaskCode == task::kCalibration) {
    m_session.Cancelled = false;
    // One tick per 5 / step size ms: 500 ms for 0.01 V, so 100 ticks outlast the controller's search.
    m_intervalMs = static_cast<int>(5.0 / m_calibration.stepVolts + 1e-9);
    if (m_intervalMs < 1) m_intervalMs = 1;
  } else {
    m_intervalMs = kDefaultIntervalMs;
  }
  m_timer->start(m_intervalMs);
  m_timerRunning = true;
}

void TaskForm::tick() {
  if (m_state.closed) return;
  // A kill (Ctrl+K, a kill button) during the test ends the watch: the program is told to stop and nothing
  // more is asked of it; the test then only puts back what it changed.
  if (m_link.motionBlocked()) {
    if (m_session.TaskCode != task::kCalibration) m_link.SendCommand("P996=999");
    close();
    m_session.Cancelled = true;
    return;
  }
  m_state.percentVisible = true;
  if (m_session.TaskCode == task::kCalibration) {
    tickCalibration();
  } else {
    tickDefault();
  }
}

double TaskForm::query(const std::string& command) {
  // No answer at all is a lost controller, not a progress of 0: the window stops watching.
  if (m_link.SendCommand(command) == -1) m_state.linkLost = true;
  return m_link.replyValue();
}

void TaskForm::tickCalibration() {
  const int n = m_calibration.motor;
  const double status = query("P998");
  if (m_state.linkLost) {
    close();
    return;
  }
  // Half-way lifts the count to 50 % but never holds it there: the window still gives up after 100 ticks.
  if (status == 1 && m_state.percent < 50) m_state.percent = 50;
  if (status == 2) {
    m_state.percent = 100;
    offerOffset();
  }
  if (calibrationLimitReached()) {
    m_link.SendCommand(link::MotorCommand(n, "k"));
    m_state.limitReached = true;
    m_link.dialogs().ShowMessage(texts::kCalibrationLimit, "Failure", link::style::kStop);
    close();
    return;
  }
  if (m_state.percent < 100) ++m_state.percent;
  if (m_state.percent >= 100) {
    m_link.SendCommand(link::MotorCommand(n, "k"));
    if (query("P998") != 2) {
      m_state.notCalibrated = true;
      m_link.dialogs().ShowMessage(texts::kNotCalibrated, "Warning", link::style::kExclamation);
    }
    close();
  }
}

void TaskForm::offerOffset() {
  const int n = m_calibration.motor;
  const std::string ix29 = link::IVariableName(n, 29);
  m_link.SendCommand(link::MotorCommand(n, "k"));
  m_link.SendCommand("P3");
  const std::string offset = m_link.replyLine();
  m_state.offsetFound = offset;
  const int answer =
      m_link.dialogs().ShowMessage("The DAC offset of " + offset + " need to be added to the variable " +
                                       ix29 + ". Do you wish to make the change?",
                                   "Success", link::style::kYesNo);
  if (answer == link::answer::kYes) m_link.SendCommand(ix29 + "=" + ix29 + "+P3");
  m_state.offsetAdded = answer == link::answer::kYes;
  m_link.SendCommand(ix29);
  m_state.ix29After = m_link.replyLine();
  m_link.dialogs().ShowMessage("The DAC offset " + ix29 + "=" + m_link.replyLine(), "Notice",
                               link::style::kInformation);
}

// The output offset the controller program has reached, against the user's voltage limit. Either sign
// counts: a search running away downwards drives the amplifier just as hard as one running upwards.
bool TaskForm::calibrationLimitReached() {
  const double offset = query("M90");
  const double limit = m_calibration.voltageLimitVolts * kFullScaleBits / kFullScaleVolts;
  return std::fabs(offset) >= limit;
}

void TaskForm::tickDefault() {
  const int percent = static_cast<int>(std::lround(10.0 * query("P998")));
  if (m_state.linkLost) {
    close();
    return;
  }
  // A program moves its progress on at least once a step; one that stands still far longer than the longest
  // step stalled, or the controller restarted under it: the window stops watching.
  m_stalledTicks = percent == m_state.percent ? m_stalledTicks + 1 : 0;
  if (m_stalledTicks >= kStallTicks) {
    m_state.stalled = true;
    close();
    return;
  }
  if (percent != m_state.percent) m_state.percent = percent;
  if (m_state.percent >= 100) close();
}

void TaskForm::cancel() {
  if (m_state.closed) return;
  if (m_link.isOpen()) {
    if (m_session.TaskCode == task::kCalibration) {
      m_link.KillAll();
      stopTimer();
      m_link.dialogs().ShowMessage("All the motors were killed.", "Notice", link::style::kInformation);
    } else {
      m_link.SendCommand("P996=999");
    }
  }
  close();
  m_session.Cancelled = true;
}

void TaskForm::killAll() {
  if (m_state.closed) return;
  if (m_link.isOpen()) {
    m_link.KillAll();
    stopTimer();
    m_link.dialogs().ShowMessage("Motor killed.", "Success", link::style::kInformation);
  }
  m_link.SendCommand("P996=999");
  close();
  m_session.Cancelled = true;
}

void TaskForm::killAllKey() {
  m_link.KillAll();
}

void TaskForm::stopTimer() {
  if (m_timerRunning && m_timer != nullptr) m_timer->stop();
  m_timerRunning = false;
}

void TaskForm::close() {
  stopTimer();
  m_state.closed = true;
  m_session.TaskCode = task::kClosed;
}

}  // namespace kelvane::commissioning
