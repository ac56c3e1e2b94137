#pragma once
// The homing page (page 21): which captureable input defines the home position of the current motor, the
// encoder capture variables written by the page's timer while the user edits, and the homing move, whose
// button then turns into a kill button for the motor.

#include <string>
#include <vector>

#include "link/controller_link.h"

namespace kelvane::wizard {

class WizardEngine;

// The capture conditions of the capture list: their I9n2 values by list index.
inline constexpr int kCaptureValues[8] = {1, 5, 2, 10, 3, 11, 7, 15};
// The capture list's items (C-channel and FLAGn conditions, the words high and low quoted).
std::vector<std::string> captureItems();
// The list index that an I9n2 value read from the controller selects; -1 for a value the list lacks.
int captureIndexOf(int value);
// The flag list's items: home flag, limits of the position encoder's channel, the motor's amplifier fault.
std::vector<std::string> flagSelectItems(int positionChannel, int motor);

// The page's controls.
struct HomingControls {
  std::vector<std::string> flagItems;  // FlagCombo_1: the homing page's copy of the flag channel list
  int flagIndex = 0;                   // its choice: which channel's capture variables the page sets
  std::vector<std::string> captureItems;
  int captureIndex = 0;  // CaptureCombo
  std::vector<std::string> flagSelectItems;
  int flagSelectIndex = 0;  // FlagsCombo
  bool flagSelectEnabled = false;
  std::string LabelFlag;
  std::string txtHome;       // homing speed as typed
  std::string ComDir = "+";  // homing direction
  std::string cmdHome = "Home #1";
  bool homeButtonIsHome = true;  // HomeButtonIsHome: cmdHome homes (true) or kills (false)
};

class Homing {
 public:
  Homing(link::ControllerLink& link, WizardEngine& engine);

  const HomingControls& controls() const { return m_controls; }

  // Fills the page as it is built: lists, capture settings read from the controller, the home button.
  void buildPage();
  // The user's edits.
  void selectFlagChannel(int index);  // FlagCombo_1
  void selectCapture(int index);      // CaptureCombo
  void selectFlag(int index);         // FlagsCombo
  void editSpeed(const std::string& text);
  void toggleDirection();  // ComDir
  // cmdHome: starts a homing move, or kills the motor.
  void homeButton();
  // Timer2: writes the capture variables when a selection changed since the previous tick.
  void captureTick();

 private:
  struct Selection {
    int flagChannel = -1, capture = -1, flag = -1;
    bool operator==(const Selection&) const = default;
  };
  int flagChannel() const;
  std::string captureVariable(int channel) const;
  std::string flagVariable(int channel) const;
  void startHoming();
  void killMotor();
  bool speedIsAccepted(const std::string& speed);

  link::ControllerLink& m_link;
  WizardEngine& m_engine;
  HomingControls m_controls;
  Selection m_previous;  // the selections at the previous Timer2 tick
};

}  // namespace kelvane::wizard
