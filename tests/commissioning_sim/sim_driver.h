#pragma once
// The commissioning cores against a simulated VEXA1's deterministic core: a driver whose command lines go to
// the simulator's interpreter and whose test routines are the driver library's own, a Waiter whose sleeps
// advance the servo clock, and a progress window that ticks its form on that clock. Nothing here waits on
// the wall clock.

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "commissioning/task_form.h"
#include "fake_driver.h"
#include "kelvane/sim/controller.h"
#include "link/command_text.h"
#include "link/waiter.h"
#include "routines.h"
#include "vexalink_port.h"

namespace kelvane::testing {

class SimDriver : public FakeDriver {
 public:
  explicit SimDriver(const std::string& plantFile = {}) : m_port(*this) {
    sim::ControllerConfig config;
    config.plantFile = plantFile;
    m_controller = std::make_unique<sim::Controller>(config);
  }

  sim::Controller& controller() { return *m_controller; }
  double value(const std::string& query) { return link::ReplyNumber(text(query)); }
  std::string text(const std::string& query) { return lineOf(m_controller->execute(query)); }
  void runMs(double ms) { m_controller->advance(std::llround(ms / m_controller->servoPeriodMs())); }

  int32_t VexaGetResponseA(int32_t, char* reply, int32_t capacity, const char* command) override {
    const std::string line = command ? command : "";
    commands.push_back(line);
    const sim::Reply r = m_controller->execute(line);
    if (onCommand) onCommand(line);
    if (reply && capacity > 0) reply[0] = '\0';
    if (!r.ok()) {
      refused.push_back(line);
      return 0;
    }
    std::string text;
    for (size_t k = 0; k < r.lines.size(); ++k) text += (k ? "\r" : "") + r.lines[k];
    if (reply && capacity > 0) {
      const size_t n = std::min(text.size(), static_cast<size_t>(capacity - 1));
      text.copy(reply, n);
      reply[n] = '\0';
    }
    return static_cast<int32_t>(std::max<size_t>(1, r.lines.size()));
  }
  int32_t VexaSendCharA(int32_t, int32_t character) override {
    commands.push_back("<" + std::to_string(character) + ">");
    m_controller->execute(std::string(1, static_cast<char>(character)));
    return 1;
  }
  int16_t VexaGetIVariable(int32_t, int32_t number, int16_t) override {
    return static_cast<int16_t>(value("I" + std::to_string(number)));
  }
  int32_t VexaGetIVariableLong(int32_t, int32_t number, int32_t) override {
    return static_cast<int32_t>(value("I" + std::to_string(number)));
  }
  int32_t VexaAmpEnabled(int32_t, int32_t motorIndex) override { return statusBit(motorIndex, 6); }
  // The amplifier enable output one servo cycle from now (the status word follows a kill at the next cycle).
  bool enabledNextCycle(int motor) {
    m_controller->advance(1);
    return VexaAmpEnabled(0, motor - 1) == 1;
  }
  int32_t VexaAmpFault(int32_t, int32_t motorIndex) override { return statusBit(motorIndex, 3); }
  int32_t VexaOnPositiveLimit(int32_t, int32_t motorIndex) override { return statusBit(motorIndex, 9); }
  int32_t VexaOnNegativeLimit(int32_t, int32_t motorIndex) override { return statusBit(motorIndex, 10); }
  int16_t DownloadCurrentSixStepTestProgram(int32_t, int32_t motor, float magnitudePercent, int32_t,
                                            int32_t) override {
    return static_cast<int16_t>(driver::startSixStepTest(m_port, motor, magnitudePercent));
  }
  int16_t ReadResultsFromSixStepTest(int32_t, int32_t* steps, int32_t) override {
    return static_cast<int16_t>(driver::readSixStepResults(m_port, steps));
  }

  // The driver routines' port onto this controller.
  driver::CommandPort& port() { return m_port; }

  std::vector<std::string> refused;  // lines the controller answered with an error

 private:
  // The driver routines' port onto the same controller.
  class Port : public driver::CommandPort {
   public:
    explicit Port(SimDriver& owner) : m_owner(owner) {}
    std::optional<std::vector<std::string>> exchange(std::string_view line) override {
      auto reply = m_owner.m_controller->execute(line);
      if (!reply.ok()) return std::nullopt;
      return std::move(reply.lines);
    }

   private:
    SimDriver& m_owner;
  };

  static std::string lineOf(const sim::Reply& r) { return r.ok() && !r.lines.empty() ? r.lines.front() : ""; }
  int32_t statusBit(int32_t motorIndex, int bit) {
    const auto word = static_cast<uint32_t>(
        static_cast<int64_t>(value("RX" + link::HexAddress(static_cast<uint32_t>(0x5D + 60 * motorIndex)))));
    return static_cast<int32_t>((word >> bit) & 1u);
  }

  std::unique_ptr<sim::Controller> m_controller;
  Port m_port;
};

// Sleeping runs the controller for that long.
class SimWaiter : public link::Waiter {
 public:
  explicit SimWaiter(SimDriver& driver) : m_driver(driver) {}
  void processEvents() override {
    if (onEvents) onEvents();
  }
  void sleepMs(int milliseconds) override {
    m_driver.runMs(milliseconds);
    m_nowMs += milliseconds;
  }
  int64_t nowMs() const override { return m_nowMs; }
  std::function<void()> onEvents;

 private:
  SimDriver& m_driver;
  int64_t m_nowMs = 1'000'000;
};

// The progress window on the simulated clock: each timer interval runs the controller, then ticks the form.
// beforeTick may press the window's buttons (tick number from 1).
class SimProgressWindow : public commissioning::ProgressWindow, public commissioning::TaskTimer {
 public:
  explicit SimProgressWindow(SimDriver& driver) : m_driver(driver) {}

  void run(commissioning::TaskForm& form) override {
    ++shown;
    ticks = 0;
    form.load(*this);
    if (onShown) onShown(form);
    while (!form.closed() && m_running && ticks < maxTicks) {
      m_driver.runMs(m_intervalMs);
      ++ticks;
      if (beforeTick && beforeTick(ticks, form)) continue;
      if (form.closed()) break;
      form.tick();
      percents.push_back(form.state().percent);
    }
  }
  void start(int intervalMs) override {
    m_intervalMs = intervalMs;
    m_running = true;
    intervals.push_back(intervalMs);
  }
  void stop() override { m_running = false; }

  int shown = 0;
  int ticks = 0;
  int maxTicks = 100000;
  std::vector<int> intervals;
  std::vector<int> percents;
  std::function<void(commissioning::TaskForm&)> onShown;
  // Returns true when it handled the tick itself (the form is not ticked).
  std::function<bool(int, commissioning::TaskForm&)> beforeTick;

 private:
  SimDriver& m_driver;
  int m_intervalMs = 100;
  bool m_running = false;
};

}  // namespace kelvane::testing
