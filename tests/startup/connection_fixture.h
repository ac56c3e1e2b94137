// A connection on the fake driver with scripted dialogs, device 0 offered by the driver.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fake_driver.h"
#include "link/connection.h"
#include "manual_waiter.h"
#include "scripted_dialogs.h"

namespace kelvane::link {

// The fake driver with opens that succeed or fail in a scripted order (then as openSucceeds says), and a
// controller that keeps talking for a given number of lines.
class StartupDriver : public testing::FakeDriver {
 public:
  std::deque<bool> openResults;
  int endlessLines = 0;
  int linesRead = 0;

  int32_t OpenVexaDevice(int32_t device) override {
    const int32_t base = FakeDriver::OpenVexaDevice(device);
    if (openResults.empty()) return base;
    const bool ok = openResults.front();
    openResults.pop_front();
    return ok ? 1 : 0;
  }
  int32_t VexaGetLineA(int32_t device, char* buffer, int32_t capacity) override {
    if (linesRead < endlessLines) {
      ++linesRead;
      buffer[0] = 'x';
      buffer[1] = '\0';
      return 1;
    }
    return FakeDriver::VexaGetLineA(device, buffer, capacity);
  }
};

class ConnectionTest : public ::testing::Test {
 protected:
  ConnectionTest() {
    ConnectionHooks hooks;
    hooks.resetMotorSetup = [this](int motor, bool restart) { resets.emplace_back(motor, restart); };
    hooks.random01 = [this] { return random; };
    hooks.currentDate = [] { return std::string("12/24/2026"); };
    hooks.currentTime = [] { return std::string("09:05:00"); };
    ProgramInfo info;
    info.major = 1;
    info.minor = 2;
    info.revision = 3;
    info.fileDate = "12/12/2026";
    info.folder = "/opt/kelvane";
    connection = std::make_unique<Connection>(link, selector, info, hooks);
  }

  // Opens device 0 as the start-up does, then forgets what that took.
  void connected() {
    ASSERT_EQ(connection->startUp("0"), Outcome::Continue);
    ASSERT_EQ(link.DeviceNumber(), 0);
    driver.clearRecords();
    resets.clear();
  }

  std::vector<std::string> titlesOfQuestions() const {
    std::vector<std::string> titles;
    for (const auto& q : dialogs.questions()) titles.push_back(q.title);
    return titles;
  }

  static constexpr const char* kSimTitle = "Kelvane Version 1.2.3 12/12/2026  - Simulation mode";

  StartupDriver driver;
  testing::ScriptedDialogs dialogs;
  testing::ManualWaiter waiter;
  ControllerLink link{driver, dialogs, waiter};
  ListDeviceSelector selector{driver, dialogs};
  std::unique_ptr<Connection> connection;
  std::vector<std::pair<int, bool>> resets;
  double random = 0.5;
};

}  // namespace kelvane::link
