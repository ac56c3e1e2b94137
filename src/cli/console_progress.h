#pragma once
// The progress window of the commissioning tests without a display: the same task form, ticked on the
// waiter's clock, its percentage printed as it moves. Ctrl+C is the window's "KILL ALL": every motor is
// killed and the test ends on its own cancel path.

#include <iosfwd>

#include "commissioning/task_form.h"
#include "link/waiter.h"

namespace kelvane::cli {

class InterruptibleWaiter;

class ConsoleProgressWindow : public commissioning::ProgressWindow, public commissioning::TaskTimer {
 public:
  // interrupts: the run's Ctrl+C watch (null: Ctrl+C is not watched here).
  ConsoleProgressWindow(link::Waiter& waiter, InterruptibleWaiter* interrupts, std::ostream& out, bool quiet)
      : m_waiter(waiter), m_interrupts(interrupts), m_out(out), m_quiet(quiet) {}

  void run(commissioning::TaskForm& form) override;
  void start(int intervalMs) override;
  void stop() override { m_running = false; }

 private:
  link::Waiter& m_waiter;
  InterruptibleWaiter* m_interrupts;
  std::ostream& m_out;
  bool m_quiet;
  bool m_running = false;
  int m_intervalMs = commissioning::TaskForm::kDefaultIntervalMs;
};

}  // namespace kelvane::cli
