#include "cli/console_progress.h"

#include <ostream>

#include "cli/cli_session.h"

namespace kelvane::cli {

void ConsoleProgressWindow::start(int intervalMs) {
  m_intervalMs = intervalMs > 0 ? intervalMs : commissioning::TaskForm::kDefaultIntervalMs;
  m_running = true;
}

void ConsoleProgressWindow::run(commissioning::TaskForm& form) {
  form.load(*this);
  const CancelOnInterrupt killAll(m_interrupts, [&form] { form.killAll(); });
  // Ctrl+C came while the test was being prepared: it is stopped as soon as it has started.
  if (m_interrupts && m_interrupts->cancelledByInterrupt()) form.killAll();
  int shown = -1;
  try {
    // A form whose timer stopped without closing has nothing more to watch.
    while (!form.closed() && m_running) {
      m_waiter.sleepMs(m_intervalMs);
      form.tick();
      const auto& state = form.state();
      if (!m_quiet && state.percentVisible && state.percent != shown && state.percent % 10 == 0) {
        shown = state.percent;
        m_out << "  " << shown << " %\n" << std::flush;
      }
    }
  } catch (...) {
    form.close();
    throw;
  }
  if (!form.closed()) form.close();
}

}  // namespace kelvane::cli
