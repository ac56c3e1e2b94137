#pragma once
// The time that bounds a whole exchange with the controller. The library runs on the steady clock; tests of
// the transports drive a clock of their own, so late, trickling and endless replies are played without
// waiting.

#include <chrono>

namespace kelvane::driver {

class Clock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  virtual ~Clock() = default;
  virtual TimePoint now() const = 0;
};

// The process's monotonic clock.
const Clock& steadyClock();

}  // namespace kelvane::driver
