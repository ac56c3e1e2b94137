#include "wizard/induction_progress.h"

#include <algorithm>

#include "link/controller_link.h"
#include "wizard/induction_tuning.h"

namespace kelvane::wizard {

namespace {
constexpr int kFinishedHandshake = 123;
constexpr int kTicksPerMove = 50;  // the move lasts about 50 ticks of its interval
constexpr int kSpareMs = 5000;     // [ms] download, gathering and a slow line
}  // namespace

InductionProgress::InductionProgress(link::ControllerLink& link, int16_t taskCode, int intervalMs)
    : m_link(link), m_taskCode(taskCode), m_intervalMs(intervalMs > 0 ? intervalMs : kDefaultIntervalMs) {
  // The move: its own time twice over and a few seconds; magnetizing: a fixed time.
  m_tickLimit = m_taskCode == InductionMoveHost::kOpenLoopTask ? 2 * kTicksPerMove + kSpareMs / m_intervalMs
                                                               : std::max(1, kMagnetizingMs / m_intervalMs);
}

bool InductionProgress::tick() {
  if (m_finished || m_cancelled) return false;
  ++m_ticks;
  if (m_taskCode == InductionMoveHost::kOpenLoopTask) {
    if (m_link.isOpen()) {
      m_link.SendCommand("P996");
      if (static_cast<long long>(m_link.replyValue()) == kFinishedHandshake) m_finished = true;
    } else {
      m_finished = true;
    }
    m_percent = m_finished ? 100 : std::min(99, m_ticks * 100 / kTicksPerMove);
  } else {
    m_percent = std::min(100, m_ticks * 100 / m_tickLimit);
    m_finished = m_ticks >= m_tickLimit;
  }
  return !m_finished && m_ticks < m_tickLimit;
}

void InductionProgress::cancel() {
  if (m_link.isOpen()) m_link.SendCommand("P996=999");
  m_cancelled = true;
}

}  // namespace kelvane::wizard
