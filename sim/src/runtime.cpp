#include "kelvane/sim/runtime.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "fair_mutex.h"

namespace kelvane::sim {

namespace {

using namespace std::chrono_literals;
using TimePoint = RuntimeClock::TimePoint;

// The clock thread wakes this often and runs the cycles that real time asks for since the last wake.
constexpr auto kTick = 1ms;
// Behind by more than this (the process was stopped, the machine was busy, the servo cycles cost more than
// real time allows) the clock re-bases instead of sprinting through the missed cycles.
constexpr auto kMaxLag = 50ms;
// The clock thread lets go of the controller at least this often, and between two servo cycles or two PLCs
// when a command is waiting, once it has had its minimum share.
constexpr auto kMaxHold = 1ms;
// However hard the hosts poll, the servo cycles that are due get this much of each hold: as on the
// controller, the servo clock is not held up by its hosts.
constexpr auto kMinServoShare = 300us;
// Of each hold, background PLC scans get at most this much, and only while no command waits.
constexpr auto kPlcShare = 400us;
// Free-running: cycles per hold of the lock, small enough that commands get in between, and the cycles run
// whoever waits.
constexpr std::int64_t kFreeRunChunk = 200;
constexpr std::int64_t kFreeRunMinChunk = 50;

class SteadyClock : public RuntimeClock {
 public:
  TimePoint now() override { return std::chrono::steady_clock::now(); }
  void sleepFor(std::chrono::nanoseconds d) override {
    std::unique_lock lock(m_mutex);
    m_woken.wait_for(lock, d, [&] { return m_stop; });
  }
  void wake() override {
    {
      std::lock_guard lock(m_mutex);
      m_stop = true;
    }
    m_woken.notify_all();
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_woken;
  bool m_stop = false;
};

double milliseconds(std::chrono::nanoseconds d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace

std::unique_ptr<RuntimeClock> makeSteadyClock() {
  return std::make_unique<SteadyClock>();
}

struct Runtime::Impl {
  Impl(ControllerConfig config, double speedFactor, std::unique_ptr<RuntimeClock> c)
      : controller(std::move(config)), speed(speedFactor), clock(std::move(c)) {}

  // Takes the controller in turn; the clock thread steps aside for a caller that waits here.
  std::unique_lock<FairMutex> hold() { return std::unique_lock(mutex); }
  int waiting() const { return mutex.waiting(); }

  Reply execute(std::string_view line, const void* host) {
    auto lock = hold();
    const bool wasOpen = controller.bufferOpen();
    Reply reply = controller.execute(line);
    if (!controller.bufferOpen()) {
      bufferOwner = nullptr;
    } else if (!wasOpen) {
      bufferOwner = host;
    }
    followPeriod();
    return reply;
  }

  // The target cycle count is counted from a base at one servo period; whoever changes I10 (a command, a
  // program) the count goes on from the current cycle at the new period instead of being recomputed over
  // the whole run.
  void rebase(TimePoint now) {
    base = now;
    baseCycles = controller.cycles();
    basePeriodMs = controller.servoPeriodMs();
  }
  void followPeriod() {
    if (controller.servoPeriodMs() != basePeriodMs) rebase(clock->now());
  }
  std::int64_t cyclesDue(TimePoint now) const {
    return baseCycles + static_cast<std::int64_t>(milliseconds(now - base) * speed / basePeriodMs) -
           controller.cycles();
  }

  // The mutex is handed over in turn: whoever waits now runs before the clock has it back.
  void stepAside(std::unique_lock<FairMutex>& lock) {
    if (waiting() == 0) return;
    lock.unlock();
    lock.lock();
  }

  void loop() {
    if (speed <= 0.0) return freeRun();
    {
      std::lock_guard lock(mutex);
      rebase(clock->now());
    }
    while (!stop.load()) {
      clock->sleepFor(kTick);
      if (stop.load()) break;
      wakeUp();
    }
  }

  // Runs the servo cycles real time asks for, each followed by what is left of the PLC share of the hold,
  // in holds of at most kMaxHold.
  void wakeUp() {
    std::unique_lock lock(mutex);
    while (!stop.load()) {
      const TimePoint holdStart = clock->now();
      followPeriod();
      std::int64_t due = cyclesDue(holdStart);
      const auto lagLimit = static_cast<std::int64_t>(milliseconds(kMaxLag) * speed / basePeriodMs) + 1;
      if (due > lagLimit) {
        controller.servoCycle();
        rebase(holdStart);  // the stall is not made up
        return;
      }
      if (due <= 0) return;
      const TimePoint servoEnd = holdStart + kMinServoShare;
      const TimePoint plcEnd = holdStart + kPlcShare;
      const TimePoint holdEnd = holdStart + kMaxHold;
      const auto plcMayRun = [&] { return waiting() == 0 && clock->now() < plcEnd; };
      while (due > 0) {
        controller.servoCycle();
        --due;
        if (plcMayRun()) controller.backgroundScan(plcMayRun);
        if (controller.servoPeriodMs() != basePeriodMs) break;
        const TimePoint now = clock->now();
        if (now >= holdEnd || (waiting() > 0 && now >= servoEnd)) break;
      }
      stepAside(lock);
    }
  }

  void freeRun() {
    while (!stop.load()) {
      auto lock = hold();
      for (std::int64_t k = 0; k < kFreeRunChunk; ++k) {
        if (k >= kFreeRunMinChunk && waiting() > 0) break;
        controller.advance(1);
      }
      lock.unlock();  // in turn: a waiting command runs before the next chunk
    }
  }

  Controller controller;
  double speed;
  std::unique_ptr<RuntimeClock> clock;
  FairMutex mutex;
  std::atomic<bool> stop{false};
  TimePoint base;
  std::int64_t baseCycles = 0;
  double basePeriodMs = 1.0;
  const void* bufferOwner = nullptr;  // the host whose OPEN left a buffer open
  std::thread thread;
};

Runtime::Runtime(ControllerConfig config, double speed)
    : Runtime(std::move(config), speed, makeSteadyClock()) {}

Runtime::Runtime(ControllerConfig config, double speed, std::unique_ptr<RuntimeClock> clock)
    : m_impl(std::make_unique<Impl>(std::move(config), speed, std::move(clock))) {
  m_impl->thread = std::thread([impl = m_impl.get()] { impl->loop(); });
}

Runtime::~Runtime() {
  m_impl->stop = true;
  m_impl->clock->wake();
  if (m_impl->thread.joinable()) m_impl->thread.join();
}

Reply Runtime::execute(std::string_view line) {
  return m_impl->execute(line, m_impl.get());
}

void Runtime::withController(const std::function<void(Controller&)>& f) {
  auto lock = m_impl->hold();
  f(m_impl->controller);
  m_impl->followPeriod();
}

Runtime::Connection::~Connection() {
  Impl& impl = *m_runtime.m_impl;
  auto lock = impl.hold();
  if (impl.bufferOwner == this && impl.controller.bufferOpen()) impl.controller.closeBuffer();
  if (impl.bufferOwner == this) impl.bufferOwner = nullptr;
}

Reply Runtime::Connection::execute(std::string_view line) {
  return m_runtime.m_impl->execute(line, this);
}

}  // namespace kelvane::sim
