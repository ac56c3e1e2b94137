#pragma once
// Waits that poll the controller go through a Waiter: the windows let their events through while waiting,
// tests run the same waits on a clock they advance themselves.

#include <chrono>
#include <cstdint>
#include <thread>

namespace kelvane::link {

class Waiter {
 public:
  virtual ~Waiter() = default;
  // Lets pending window events through (kill buttons and Ctrl+K stay usable during a wait).
  virtual void processEvents() = 0;
  virtual void sleepMs(int milliseconds) = 0;
  // A monotonic clock (never jumps, no wrap at midnight). [ms]
  virtual int64_t nowMs() const = 0;
};

// Waiting without a user interface: plain sleeps on the steady clock.
class SteadyWaiter : public Waiter {
 public:
  void processEvents() override {}
  void sleepMs(int milliseconds) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
  int64_t nowMs() const override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
};

}  // namespace kelvane::link
