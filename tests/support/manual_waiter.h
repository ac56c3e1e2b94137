#pragma once
// A Waiter on a clock the test owns: sleeping advances it at once, so waits of seconds take no time.

#include <cstdint>
#include <functional>

#include "link/waiter.h"

namespace kelvane::testing {

class ManualWaiter : public link::Waiter {
 public:
  explicit ManualWaiter(int64_t startMs = 0) : m_nowMs(startMs) {}

  void processEvents() override {
    ++m_eventPasses;
    if (onEvents) onEvents();
  }
  void sleepMs(int milliseconds) override {
    m_sleptMs += milliseconds;
    m_nowMs += milliseconds;
  }
  int64_t nowMs() const override { return m_nowMs; }

  void advance(int64_t milliseconds) { m_nowMs += milliseconds; }
  int64_t sleptMs() const { return m_sleptMs; }  // [ms] total asked for
  int eventPasses() const { return m_eventPasses; }

  std::function<void()> onEvents;  // runs on each processEvents (e.g. a key press arriving during a wait)

 private:
  int64_t m_nowMs;  // [ms]
  int64_t m_sleptMs = 0;
  int m_eventPasses = 0;
};

}  // namespace kelvane::testing
