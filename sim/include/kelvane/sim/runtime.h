#pragma once
// Keeps a Controller's clock running beside the host: in real time (the default for kelvane and vexa-sim), at
// a multiple of real time, or free-running (as fast as the CPU allows). Commands are serialised with the
// clock.
//
// As on the controller, the servo cycle (motion, gathering) has priority: it keeps real time, while the
// background PLC scan gets a bounded share of each wake-up and the clock never holds the controller for long,
// so a command waits at most about a millisecond whatever the programs do.

#include <chrono>
#include <functional>
#include <memory>
#include <string_view>

#include "kelvane/sim/controller.h"

namespace kelvane::sim {

// Where the clock thread reads the time and how it waits for its next wake-up; tests inject their own.
class RuntimeClock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  virtual ~RuntimeClock() = default;
  virtual TimePoint now() = 0;
  // Waits about d; returns early after wake().
  virtual void sleepFor(std::chrono::nanoseconds d) = 0;
  // Ends the current and every later sleepFor at once (the runtime is stopping).
  virtual void wake() = 0;
};

// The wall clock.
std::unique_ptr<RuntimeClock> makeSteadyClock();

class Runtime {
 public:
  // speed: simulated seconds per wall-clock second; 1 = real time; 0 = free-running (the clock is not used).
  explicit Runtime(ControllerConfig config = {}, double speed = 1.0);
  Runtime(ControllerConfig config, double speed, std::unique_ptr<RuntimeClock> clock);
  ~Runtime();  // stops the clock thread
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  Reply execute(std::string_view line);

  // Runs f with the clock held, for callers that need several steps to be atomic.
  void withController(const std::function<void(Controller&)>& f);

  // One host on its own line (a TCP connection, the pseudo-terminal). A buffer it opened and left open is
  // closed when it ends, so one host that went away cannot leave the others' commands taken as program text.
  class Connection {
   public:
    explicit Connection(Runtime& runtime) : m_runtime(runtime) {}
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    Reply execute(std::string_view line);

   private:
    Runtime& m_runtime;
  };

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace kelvane::sim
