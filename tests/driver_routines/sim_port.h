#pragma once
// A command port straight onto a simulated controller's deterministic core: the routines' lines go to the
// interpreter and the test advances the servo clock itself.

#include <optional>
#include <string>
#include <vector>

#include "kelvane/sim/controller.h"
#include "vexalink_port.h"

namespace kelvane::driver::testing {

class SimPort : public CommandPort {
 public:
  explicit SimPort(sim::ControllerConfig config = {}) : m_controller(std::move(config)) {}

  std::optional<std::vector<std::string>> exchange(std::string_view line) override {
    auto reply = m_controller.execute(line);
    if (!reply.ok()) {
      m_refused.emplace_back(line);
      return std::nullopt;
    }
    return std::move(reply.lines);
  }

  sim::Controller& controller() { return m_controller; }
  const std::vector<std::string>& refused() const { return m_refused; }

  // The leading number of a query's reply (0 when none).
  double value(const std::string& query) {
    const auto reply = m_controller.execute(query);
    return reply.lines.empty() ? 0.0 : std::stod(reply.lines.front());
  }

  // Advances until P996 reads 123 (or, with stopToo, 999: a test that stopped) or the limit passes; the servo
  // cycles it took, or -1.
  long long runUntilFinished(long long limitCycles, long long stepCycles = 100, bool stopToo = false) {
    const auto ended = [&] {
      const double p996 = value("P996");
      return p996 == 123 || (stopToo && p996 == 999);
    };
    for (long long done = 0; done < limitCycles; done += stepCycles) {
      if (ended()) return done;
      m_controller.advance(stepCycles);
    }
    return ended() ? limitCycles : -1;
  }

 private:
  sim::Controller m_controller;
  std::vector<std::string> m_refused;
};

}  // namespace kelvane::driver::testing
