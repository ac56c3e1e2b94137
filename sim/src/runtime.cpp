#include "kelvane/sim/runtime.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

namespace kelvane::sim {

namespace {

using Clock = std::chrono::steady_clock;

// The clock thread wakes this often and runs the cycles that real time asks for since the last wake.
constexpr auto kTick = std::chrono::milliseconds(1);
// Behind by more than this (the process was stopped, the machine was busy) the clock re-bases on the wall
// clock instead of sprinting through the missed cycles.
constexpr auto kMaxLag = std::chrono::milliseconds(50);
// Free-running: cycles per hold of the lock, small enough that commands get in between.
constexpr std::int64_t kFreeRunChunk = 200;

}  // namespace

struct Runtime::Impl {
  Impl(ControllerConfig config, double speedFactor) : controller(std::move(config)), speed(speedFactor) {}

  void loop() {
    Clock::time_point base = Clock::now();
    std::int64_t baseCycles = 0;
    {
      std::lock_guard lock(mutex);
      baseCycles = controller.cycles();
    }
    while (!stop.load(std::memory_order_relaxed)) {
      if (speed <= 0.0) {
        {
          std::lock_guard lock(mutex);
          controller.advance(kFreeRunChunk);
        }
        std::this_thread::yield();
        continue;
      }
      std::this_thread::sleep_for(kTick);
      std::lock_guard lock(mutex);
      const auto now = Clock::now();
      const double periodMs = controller.servoPeriodMs();
      const double elapsedMs = std::chrono::duration<double, std::milli>(now - base).count() * speed;
      const auto target = baseCycles + static_cast<std::int64_t>(elapsedMs / periodMs);
      const std::int64_t behind = target - controller.cycles();
      const auto lagLimit =
          static_cast<std::int64_t>(std::chrono::duration<double, std::milli>(kMaxLag).count() * speed /
                                    periodMs) +
          1;
      if (behind > lagLimit) {
        controller.advance(1);
        base = now;  // re-base: the stall is not made up
        baseCycles = controller.cycles();
      } else if (behind > 0) {
        controller.advance(behind);
      }
      if (controller.servoPeriodMs() != periodMs) {  // I10 changed: keep the clock continuous
        base = now;
        baseCycles = controller.cycles();
      }
    }
  }

  Controller controller;
  double speed;
  std::mutex mutex;
  std::atomic<bool> stop{false};
  std::thread thread;
};

Runtime::Runtime(ControllerConfig config, double speed)
    : m_impl(std::make_unique<Impl>(std::move(config), speed)) {
  m_impl->thread = std::thread([impl = m_impl.get()] { impl->loop(); });
}

Runtime::~Runtime() {
  m_impl->stop = true;
  if (m_impl->thread.joinable()) m_impl->thread.join();
}

Reply Runtime::execute(std::string_view line) {
  std::lock_guard lock(m_impl->mutex);
  return m_impl->controller.execute(line);
}

void Runtime::withController(const std::function<void(Controller&)>& f) {
  std::lock_guard lock(m_impl->mutex);
  f(m_impl->controller);
}

}  // namespace kelvane::sim
