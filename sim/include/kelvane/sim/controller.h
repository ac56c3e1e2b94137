#pragma once
// The simulated VEXA1: one controller object holds all state (variables, memory, programs, motors).
// `Controller` is the deterministic core and is not thread-safe; `Runtime` (runtime.h) owns one and keeps its
// clock running in real time or as fast as possible, serialising commands with the servo clock.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kelvane::sim {

// What a controller says back to one command line: zero or more reply lines, or an error number
// (sent on the wire as BEL "ERRnnn" CR instead of the ACK).
struct Reply {
  std::vector<std::string> lines;
  int error = 0;  // 0 = accepted
  bool ok() const { return error == 0; }
};

// Factory configuration of one simulated controller.
struct ControllerConfig {
  int channels = 8;              // servo channels on the main board: 2, 4 or 8
  int expansion = 0;             // AXB-16: 0 none, 1 channels 9..12, 2 channels 9..16
  std::string firmwareDate = "06/15/98";  // answer to "date"; empty = no date
  std::string version = "1.16F";          // answer to "ver"
  std::string saveFile;          // where SAVE writes the I-variables ($$$ reloads them); empty = in memory
  std::string plantFile;         // motor/amplifier/encoder physics (JSON); empty = built-in default plant
};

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

  std::int64_t cycles() const;   // servo cycles since power-on
  double servoPeriodMs() const;  // I10 / 8388608

  const ControllerConfig& config() const;

  struct Impl;
  Impl& impl() { return *m_impl; }  // for the simulator's own parts and white-box tests

 private:
  std::unique_ptr<Impl> m_impl;
};

}  // namespace kelvane::sim
