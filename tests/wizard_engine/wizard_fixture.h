#pragma once
// One main window's wizard on a fake controller: a link, the setup records and a host that records what the
// engine asked of the window.

#include <functional>
#include <string>
#include <vector>

#include "fake_driver.h"
#include "link/controller_link.h"
#include "manual_waiter.h"
#include "scripted_dialogs.h"
#include "wizard/motor_setup.h"
#include "wizard/wizard_engine.h"

namespace kelvane::wizard {

struct RecordingHost : WizardHost {
  int resetChecks = 0;
  bool resetDetected = false;  // the next reset check reports a reset once
  bool closed = false;
  int currentProtectionShown = 0;
  int listRefreshes = 0;
  int motorTabs = 8;
  int simulationChosen = 0;
  std::function<void()> onPageChanged;  // e.g. a window drawing the page
  void pageChanged() override {
    if (onPageChanged) onPageChanged();
  }
  bool checkControllerReset() override {
    ++resetChecks;
    if (!resetDetected) return true;
    resetDetected = false;
    return false;
  }
  void closeProgram() override { closed = true; }
  void showCurrentProtection() override { ++currentProtectionShown; }
  void refreshIVariableList() override { ++listRefreshes; }
  void limitMotorTabs(int motors) override { motorTabs = motors; }
  void continueInSimulation() override { ++simulationChosen; }
  std::string status;  // the last status report
  void showStatus(const std::string& text) override { status = text; }
};

class WizardFixture {
 public:
  explicit WizardFixture(bool connected = true) : link(driver, dialogs, waiter), engine(link, setup, host) {
    driver.iVariables[9] = 2;
    for (int m = 1; m <= 8; ++m) {
      driver.iVariables[100 * m] = 1;
      driver.iVariables[100 * m + 8] = 96;
      driver.iVariables[100 * m + 9] = 96;
    }
    for (int c = 1; c <= 16; ++c) driver.iVariables[900 + 5 * (c - 1)] = 7;
    setup.ResetMotorSetup(0, false);
    if (connected) link.SetDeviceNumber(0);
  }

  // Starts a session for motor 1 on the system description screen and confirms it.
  void startAtPageOne() {
    engine.showSystemDescriptionPage();
    engine.nextButton();
  }

  std::vector<std::string> takeCommands() {
    std::vector<std::string> out = driver.commands;
    driver.clearRecords();
    return out;
  }

  testing::FakeDriver driver;
  testing::ScriptedDialogs dialogs;
  testing::ManualWaiter waiter;
  link::ControllerLink link;
  MotorSetup setup;
  RecordingHost host;
  WizardEngine engine;
};

}  // namespace kelvane::wizard
