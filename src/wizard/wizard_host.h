#pragma once
// What the wizard engine asks of the program around it: the window that draws the pages, the connection's
// reset check, and the windows and page actions that other parts of the program provide. The defaults are
// what the wizard does when such a part is absent: nothing, and the page action succeeds.

#include <cstdint>
#include <string>

namespace kelvane::wizard {

class WizardHost {
 public:
  virtual ~WizardHost() = default;

  // The page area changed: draw the engine's frame() and controls().
  virtual void pageChanged() {}
  // The controller was reset since the stamp was written (false); the host has already asked the user.
  virtual bool checkControllerReset() { return true; }
  // The user refused to let I9 be corrected: the program ends.
  virtual void closeProgram() {}
  // Motor tabs and Motor menu entries of motors above `motors` are disabled; those up to it enabled.
  virtual void limitMotorTabs(int motors) { (void)motors; }
  // Selects a tab of the main window's tab strip (0..7 motors, 8 terminal) without side effects.
  virtual void selectTab(int index) { (void)index; }
  // The I-variable list window shows the stored values again.
  virtual void refreshIVariableList() {}
  // The gathered-data plot window's blinking warning stops with every page change.
  virtual void stopPlotWarning() {}
  // The current protection window, shown modally between commutation and feedback pages.
  virtual void showCurrentProtection() {}
  // The controller stopped answering and the user chose to go on without it: the connection switches to
  // simulation mode (no device, the simulation title).
  virtual void continueInSimulation() {}
  // A short report of what an action without a window of its own did (the status bar).
  virtual void showStatus(const std::string& text) { (void)text; }

  // Continue actions of the commissioning pages (six-step test, commutation size, resolver power-on phasing).
  // Each returns the page result: 1 lets the wizard move on; it may move the motor's page back itself.
  virtual int continueSixStep(int16_t& page) {
    (void)page;
    return 1;
  }
  virtual int continueCommutationSize(int16_t& page) {
    (void)page;
    return 1;
  }
  virtual int continueResolverPhasing() { return 1; }
};

}  // namespace kelvane::wizard
