/*
 * Supplies the process's steady clock through one function-local static Clock, created on first
 * call.
 */
#include "clock.h"

namespace kelvane::driver {

namespace {
class SteadyClock : public Clock {
 public:
  TimePoint now() const override { return std::chrono::steady_clock::now(); }
};
}  // namespace

const Clock& steadyClock() {
  static const SteadyClock clock;
  return clock;
}

}  // namespace kelvane::driver
