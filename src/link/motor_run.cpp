#include "link/motor_run.h"

#include <algorithm>

#include "link/command_text.h"
#include "link/controller_link.h"

namespace kelvane::link {

MotorRun::MotorRun(ControllerLink& link) : m_link(link) {
  m_link.runOpened();
}

MotorRun::~MotorRun() {
  finish();
}

bool MotorRun::isKept(const std::string& variable) const {
  return std::any_of(m_kept.begin(), m_kept.end(), [&](const Kept& k) { return k.variable == variable; });
}

bool MotorRun::keep(const std::string& variable, RestoreForm form) {
  if (!m_link.isOpen() || isKept(variable)) return true;
  const int32_t count = m_link.SendCommand(variable);
  if (count == -1) m_noAnswer = true;
  if (count < 1) {
    m_linkLost = true;
    return false;
  }
  const auto value = ReplyValueText(m_link.ResponseBuffer());
  if (!value) {
    m_linkLost = true;
    return false;
  }
  m_kept.push_back({variable, *value, form});
  return true;
}

std::optional<std::string> MotorRun::keptValue(const std::string& variable) const {
  for (const Kept& k : m_kept)
    if (k.variable == variable) return k.value;
  return std::nullopt;
}

void MotorRun::keepValue(const std::string& variable, const std::string& valueText) {
  if (!isKept(variable)) m_kept.push_back({variable, valueText});
}

bool MotorRun::change(const std::string& variable, const std::string& value) {
  if (stopped() || !keep(variable)) return false;
  m_link.SendCommand(variable + "=" + value);
  return true;
}

void MotorRun::keepsResult(const std::string& variable) {
  m_kept.erase(
      std::remove_if(m_kept.begin(), m_kept.end(), [&](const Kept& k) { return k.variable == variable; }),
      m_kept.end());
}

void MotorRun::killsOnExit(int motor) {
  if (std::find(m_killMotors.begin(), m_killMotors.end(), motor) == m_killMotors.end())
    m_killMotors.push_back(motor);
}

bool MotorRun::stopped() const {
  return m_finished ? m_wasStopped : m_link.motionBlocked();
}

bool MotorRun::mayMove() {
  m_link.waiter().processEvents();
  return !m_link.motionBlocked() && !m_link.checkForReset();
}

bool MotorRun::finish() {
  if (m_finished) return !m_linkLost && !m_killRefused && m_restoredAll;
  m_finished = true;
  // A controller that stops answering gets nothing more: every line would wait out the time-out, and one that
  // restarted meanwhile holds its own settings, not this run's.
  const auto send = [this](const std::string& line) {
    if (m_noAnswer) return 0;
    const int32_t count = m_link.SendCommand(line);
    if (count == -1) m_noAnswer = m_linkLost = true;
    return count;
  };
  // A controller that was reset holds its power-on settings: nothing of this run is put back into it but its
  // kills, which are never wrong. (A run with nothing to put back sends nothing, not even this look.)
  const bool putsBack = !m_killMotors.empty() || m_clearPrograms || !m_kept.empty();
  const bool reset = putsBack && m_link.checkForReset();
  if (reset) m_noAnswer = m_linkLost = true;
  if (m_link.isOpen()) {
    // A refused or unanswered kill is said, never taken for one that took.
    for (int motor : m_killMotors) {
      const std::string kill = MotorCommand(motor, "k");
      if ((reset ? m_link.SendCommand(kill) : send(kill)) < -1) m_killRefused = true;
    }
    // The programs go before the variables come back: a program still running would change them again.
    if (m_clearPrograms && !m_noAnswer) m_link.ClearTestPrograms();
    for (auto k = m_kept.rbegin(); k != m_kept.rend(); ++k) {
      const std::string line = k->form == RestoreForm::Plain
                                   ? k->variable + "=" + k->value
                                   : k->variable + " = " + (k->value[0] == '-' ? "" : " ") + k->value;
      if (send(line) < 0 || m_noAnswer) m_restoredAll = false;
    }
  }
  m_wasStopped = m_link.motionBlocked();
  m_link.runClosed();
  return !m_linkLost && !m_killRefused && m_restoredAll;
}

}  // namespace kelvane::link
