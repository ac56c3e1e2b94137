#pragma once
// Keeps a Controller's clock running beside the host: in real time (the default for kelvane and vexa-sim), at a
// multiple of real time, or free-running (as fast as the CPU allows). Commands are serialised with the clock.

#include <functional>
#include <memory>
#include <string_view>

#include "kelvane/sim/controller.h"

namespace kelvane::sim {

class Runtime {
 public:
  // speed: simulated seconds per wall-clock second; 1 = real time; 0 = free-running.
  explicit Runtime(ControllerConfig config = {}, double speed = 1.0);
  ~Runtime();  // stops the clock thread
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  Reply execute(std::string_view line);

  // Runs f with the clock held, for callers that need several steps to be atomic.
  void withController(const std::function<void(Controller&)>& f);

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace kelvane::sim
