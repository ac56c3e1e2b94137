#pragma once
// The commissioning cores on the fake driver: scripted dialogs, a manual clock and a progress window that
// ticks its form until it closes (or a test's hook presses a button).

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "commissioning/task_form.h"
#include "fake_driver.h"
#include "link/controller_link.h"
#include "manual_waiter.h"
#include "scripted_dialogs.h"

namespace kelvane::testing {

class TickingWindow : public commissioning::ProgressWindow, public commissioning::TaskTimer {
 public:
  void run(commissioning::TaskForm& form) override {
    ++shown;
    form.load(*this);
    for (int tick = 1; !form.closed() && running && tick <= maxTicks; ++tick) {
      if (beforeTick) beforeTick(tick, form);
      if (form.closed()) break;
      form.tick();
      percents.push_back(form.state().percent);
    }
  }
  void start(int intervalMs) override {
    running = true;
    intervals.push_back(intervalMs);
  }
  void stop() override { running = false; }

  int shown = 0;
  int maxTicks = 1000;
  bool running = false;
  std::vector<int> intervals;
  std::vector<int> percents;
  std::function<void(int, commissioning::TaskForm&)> beforeTick;
};

struct CoreFixture : ::testing::Test {
  CoreFixture() { link.SetDeviceNumber(0); }

  // The command lines sent, from the first one that starts with `from` on.
  std::vector<std::string> sentFrom(const std::string& from) const {
    const auto first = std::find_if(driver.commands.begin(), driver.commands.end(),
                                    [&](const std::string& c) { return c.rfind(from, 0) == 0; });
    return {first, driver.commands.end()};
  }
  bool sent(const std::string& command) const {
    return std::find(driver.commands.begin(), driver.commands.end(), command) != driver.commands.end();
  }

  FakeDriver driver;
  ScriptedDialogs dialogs;
  ManualWaiter waiter;
  link::ControllerLink link{driver, dialogs, waiter};
  commissioning::TaskSession session;
  TickingWindow window;
};

}  // namespace kelvane::testing
