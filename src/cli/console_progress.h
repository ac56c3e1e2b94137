#pragma once
// The progress window of the commissioning tests without a display: the same task form, ticked on the
// waiter's clock, its percentage printed as it moves. Ctrl+C ends the wait with every motor killed.

#include <iosfwd>

#include "commissioning/task_form.h"
#include "link/waiter.h"

namespace kelvane::cli {

class ConsoleProgressWindow : public commissioning::ProgressWindow, public commissioning::TaskTimer {
 public:
  ConsoleProgressWindow(link::Waiter& waiter, std::ostream& out, bool quiet)
      : m_waiter(waiter), m_out(out), m_quiet(quiet) {}

  void run(commissioning::TaskForm& form) override;
  void start(int intervalMs) override;
  void stop() override { m_running = false; }

 private:
  link::Waiter& m_waiter;
  std::ostream& m_out;
  bool m_quiet;
  bool m_running = false;
  int m_intervalMs = commissioning::TaskForm::kDefaultIntervalMs;
};

}  // namespace kelvane::cli
