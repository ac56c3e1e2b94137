#pragma once
// The one way into a simulated controller's inside, for white-box tests, benchmarks and the fuzzer: what they
// look at and set directly (variables, memory, programs, the plants) without going through commands.

#include "controller_impl.h"
#include "kelvane/sim/controller.h"

namespace kelvane::sim {

struct ControllerTestSeam {
  static Controller::Impl& inside(Controller& c) { return *c.m_impl; }
};

inline Controller::Impl& insideOf(Controller& c) {
  return ControllerTestSeam::inside(c);
}

}  // namespace kelvane::sim
