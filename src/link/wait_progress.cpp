/*
 * Shows and re-labels a busy notice during a timed wait. Nothing shows until kQuietMs has passed;
 * after that the notice gives the seconds left, rounded up. Redraws happen only when that count
 * changes, and the notice is hidden when the object is destroyed.
 */
#include "link/wait_progress.h"

#include <algorithm>
#include <utility>

#include "link/dialogs.h"

namespace kelvane::link {

WaitProgress::WaitProgress(Dialogs& dialogs, std::string title, std::string what, int64_t totalMs,
                           int64_t startMs)
    : m_dialogs(dialogs),
      m_title(std::move(title)),
      m_what(std::move(what)),
      m_totalMs(totalMs),
      m_startMs(startMs) {}

WaitProgress::~WaitProgress() {
  if (m_shown) m_dialogs.HideBusyNotice();
}

std::string WaitProgress::text(const std::string& what, int64_t leftS, int64_t totalS) {
  return what + ": " + std::to_string(leftS) + " s of " + std::to_string(totalS) +
         " s left. The kill button or Ctrl+K stops it.";
}

void WaitProgress::update(int64_t nowMs) {
  const int64_t elapsed = nowMs - m_startMs;
  if (elapsed < kQuietMs) return;
  // Rounded up: 4001 ms left shows 5 s, 1000 ms shows 1 s. Past the total it stays at 0.
  const int64_t leftS = (std::max<int64_t>(m_totalMs - elapsed, 0) + 999) / 1000;
  if (m_shown && leftS == m_shownLeftS) return;
  m_dialogs.ShowBusyNotice(m_title, text(m_what, leftS, (m_totalMs + 999) / 1000));
  m_shown = true;
  m_shownLeftS = leftS;
}

}  // namespace kelvane::link
