#pragma once
// The simulated VEXA1: one controller object holds all state (variables, memory, programs, motors).
// `Controller` is the deterministic core and is not thread-safe; `Runtime` (runtime.h) owns one and keeps its
// clock running in real time or as fast as possible, serialising commands with the servo clock.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kelvane/sim/controller_types.h"

namespace kelvane::sim {

class Controller {
 public:
  explicit Controller(ControllerConfig config = {});
  ~Controller();
  Controller(const Controller&) = delete;
  Controller& operator=(const Controller&) = delete;

  // One command line as the host sends it (without the CR), or one control character sent alone.
  Reply execute(std::string_view line);

  // Runs the controller for a number of servo cycles (servo loops, physics, PLC scans, gathering).
  void advance(std::int64_t cycles);

  // The two halves of advance() for a runtime that gives the servo priority over the background PLC scan:
  // one servo cycle (counter, servo loops, physics, gathering) without the scan, and the scan continued from
  // where it stopped, one PLC at a time while more() allows. True when the scan reached its end (its CMD
  // lines have run and the next call starts a new scan).
  void servoCycle();
  bool backgroundScan(const std::function<bool()>& more);

  // A PLC or motion program buffer is open for download; closeBuffer() closes it as CLOSE would (used when
  // the host that opened it has gone).
  bool bufferOpen() const;
  void closeBuffer();

  std::int64_t cycles() const;   // servo cycles since power-on
  double servoPeriodMs() const;  // I10 / 8388608

  const ControllerConfig& config() const;

  struct Impl;

 private:
  // White-box tests, benchmarks and the fuzzer reach the inside only through this seam (controller_test_seam.h).
  friend struct ControllerTestSeam;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace kelvane::sim
