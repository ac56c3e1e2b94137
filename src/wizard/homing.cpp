/*
 * Runs the homing page of the motor setup wizard. It fills the page's choice lists, reads the
 * capture condition and capture flag of the chosen flag channel from the controller, writes them
 * back when the user changes a choice, and checks a typed speed before starting a home move.
 * buildPage reads the controller and stores that selection as the previous one, so each later
 * captureTick writes only what changed since. The home button alternates between starting a home
 * move and killing the motor, switched by homeButtonIsHome. The motor setup record mirrors what
 * was read or written, and the controller is touched only while the link is open.
 */
#include "wizard/homing.h"

#include <cmath>
#include <cstdlib>
#include <regex>

#include "link/command_text.h"
#include "link/motor_run.h"
#include "wizard/motor_setup_record.h"
#include "wizard/number_text.h"
#include "wizard/wizard_engine.h"

namespace kelvane::wizard {
namespace {

const char* const kSpeedBlank = "Home Speed is left blank. Please re-enter a value.";
const char* const kSpeedTooFast = "Home Speed is too fast! Do you want to proceed with this value?.";
const char* const kNotANumber = "Please check the numbers you entered to make sure they are correct. ";
const char* const kSpeedRange =
    "Home Speed must not be 0 and may be at most 8388607 counts/msec either way. Please re-enter a value.";
// A speed above this magnitude, in either direction, is accepted only after a Yes.
constexpr double kCautiousSpeed = 10000;   // [cts/ms] above this the user confirms
// Magnitudes above this are refused outright, and so is zero.
constexpr double kFastestSpeed = 8388607;  // [cts/ms] the most Ix23 holds

std::string quoted(const char* word) {
  return std::string("\"") + word + "\"";
}

// The plain decimal the text holds (a decimal comma counts as a point; blanks around it are dropped), or ""
// when it holds anything else: the controller takes no exponent, hexadecimal, nan or inf for a speed.
std::string plainDecimal(const std::string& text) {
  // Static, so the pattern is built once. Group 1 is a signed decimal with digits before or after
  // an optional point: "12", "12.", ".5" and "-3.25" match, while "1e3", "0x10", "nan", "inf" and
  // "." do not.
  static const std::regex decimal(R"(\s*([+-]?(\d+\.?\d*|\.\d+))\s*)");
  std::smatch match;
  const std::string point = link::PointDecimal(text);
  // The blanks matched outside group 1 are dropped, so " 1,5 " gives "1.5".
  return std::regex_match(point, match, decimal) ? match[1].str() : std::string();
}

}  // namespace

// Follows the order captureIndexOf maps to: entries 0 and 1 name the C-channel alone, 2 and 3 the
// flag alone, and 4 to 7 both.
std::vector<std::string> captureItems() {
  const std::string c = "C-channel ", flag = "FLAGn ", andFlag = " and FLAGn ";
  const std::string high = quoted("high"), low = quoted("low");
  return {c + high,
          c + low,
          flag + high,
          flag + low,
          c + high + andFlag + high,
          c + high + andFlag + low,
          c + low + andFlag + high,
          c + low + andFlag + low};
}

// Several controller values share one entry (1 and 9 give entry 0, 5 and 13 give entry 1), while
// 3, 11, 7 and 15 each have their own. Any other value gives -1, which buildPage treats as a
// condition the list lacks.
int captureIndexOf(int value) {
  switch (value) {
    case 1:
    case 9:
      return 0;
    case 5:
    case 13:
      return 1;
    case 2:
    case 6:
      return 2;
    case 10:
    case 14:
      return 3;
    case 3:
      return 4;
    case 11:
      return 5;
    case 7:
      return 6;
    case 15:
      return 7;
    default:
      return -1;
  }
}

std::vector<std::string> flagSelectItems(int positionChannel, int motor) {
  // The entry's index is the value written to the flag-select variable, and buildPage reads values
  // 0 to 3 back as indices.
  const std::string encoder = trimmedNumber(positionChannel);
  return {"Home Flag for encoder #" + encoder, "Postive Position Limit for encoder #" + encoder,
          "Negative Position Limit for encoder #" + encoder,
          "Amplifier fault for motor#" + trimmedNumber(motor)};
}

Homing::Homing(link::ControllerLink& link, WizardEngine& engine) : m_link(link), m_engine(engine) {}

int Homing::flagChannel() const {
  // Uses the page's own flagIndex, not the engine's choice from page 4.
  return m_engine.flagChannelOf(m_controls.flagIndex);
}

std::string Homing::captureVariable(int channel) const {
  // Channel 1 gives I902 and channel 3 gives I912; the three leading blanks stay in both the label
  // and the command sent.
  return "   I" + std::to_string(902 + 5 * (channel - 1));
}

std::string Homing::flagVariable(int channel) const {
  // One above the capture variable, so channel 3 gives I913.
  return "   I" + std::to_string(903 + 5 * (channel - 1));
}

void Homing::buildPage() {
  MotorSetupRecord& r = m_engine.motorRecord();
  const int m = m_engine.currentMotor();
  const int channel = flagChannel();
  auto& c = m_controls;
  c.flagItems = m_engine.controls().flags.flagComboItems;
  // The page's own copy of the choice: picking another channel here selects which capture variables it sets,
  // never the motor's flag inputs (Ix25) chosen on page 4.
  c.flagIndex = m_engine.controls().flags.flagIndex;

  c.captureItems = captureItems();
  // Entry 0 stays shown when the link is closed.
  c.captureIndex = 0;
  if (m_link.isOpen()) {
    const int number = 902 + 5 * (channel - 1);
    const int value = m_link.getIVariable(number);
    r.HomeCapture = static_cast<float>(value);
    const int index = captureIndexOf(value);
    if (index >= 0) {
      c.captureIndex = index;
    } else {
      // A condition the list lacks: the controller is set to the first one the list shows.
      m_link.setIVariable(number, 1);
      // The record follows the write, so it matches the controller.
      r.HomeCapture = 1;
    }
  }

  c.flagSelectItems = flagSelectItems(r.PositionChannel, m);
  c.flagSelectIndex = 0;
  if (m_link.isOpen()) {
    const int value = m_link.getIVariable(903 + 5 * (channel - 1));
    r.HomeFlagSelect = static_cast<float>(value);
    // Values 0 to 3 are list indices; any other value leaves entry 0 shown while the record keeps
    // the value read.
    if (value >= 0 && value <= 3) c.flagSelectIndex = value;
  }
  // Flag selection only applies to entries 2 to 7, the ones that name a FLAG.
  c.flagSelectEnabled = c.captureIndex > 1;
  c.homeButtonIsHome = true;
  c.cmdHome = "Home #" + trimmedNumber(m);
  // What was read is what the controller holds: the first tick writes only what the user changes.
  m_previous = {channel, c.captureIndex, c.flagSelectIndex};
}

void Homing::selectFlagChannel(int index) {
  // Out-of-range indices are ignored, and no change is signalled for them.
  if (index < 0 || index >= static_cast<int>(m_controls.flagItems.size())) return;
  m_controls.flagIndex = index;
  m_engine.pageControlsChanged();
}

void Homing::selectCapture(int index) {
  // Eight capture entries here, and four flag-select entries in selectFlag.
  if (index < 0 || index >= 8) return;
  m_controls.captureIndex = index;
  m_controls.flagSelectEnabled = index > 1;
  m_engine.pageControlsChanged();
}

void Homing::selectFlag(int index) {
  if (index < 0 || index >= 4) return;
  m_controls.flagSelectIndex = index;
  m_engine.pageControlsChanged();
}

void Homing::editSpeed(const std::string& text) {
  m_controls.txtHome = text;
}

void Homing::toggleDirection() {
  // Anything other than "+" becomes "+", so an unset direction turns positive on the first toggle.
  m_controls.ComDir = m_controls.ComDir == "+" ? "-" : "+";
  m_engine.pageControlsChanged();
}

void Homing::captureTick() {
  MotorSetupRecord& r = m_engine.motorRecord();
  const int channel = flagChannel();
  const std::string captureName = captureVariable(channel);
  const std::string flagName = flagVariable(channel);
  // The label is built from the record before any write in this tick, so a change shows up on the
  // next tick.
  m_controls.LabelFlag = captureName + " = " + trimmedNumber(std::lround(r.HomeCapture)) + flagName + " = " +
                         trimmedNumber(std::lround(r.HomeFlagSelect));
  const Selection now{channel, m_controls.captureIndex, m_controls.flagSelectIndex};
  // Nothing is sent unless the channel, capture or flag choice changed.
  if (now == m_previous) return;
  const int capture = kCaptureValues[m_controls.captureIndex];
  if (m_link.isOpen()) m_link.SendCommand(captureName + "=" + std::to_string(capture));
  r.HomeCapture = static_cast<float>(capture);
  // The flag variable is written only for capture entries that use a flag, which are 2 to 7.
  if (m_controls.captureIndex >= 2) {
    if (m_link.isOpen()) m_link.SendCommand(flagName + "=" + numberText(m_controls.flagSelectIndex));
    r.HomeFlagSelect = static_cast<float>(m_controls.flagSelectIndex);
  }
  // Stored even while the link is closed, so the record and the previous selection follow the page
  // offline.
  m_previous = now;
}

bool Homing::speedIsAccepted(const std::string& speed) {
  link::Dialogs& dialogs = m_link.dialogs();
  // Only truly empty text gets the blank message; text of spaces alone fails the decimal test
  // below and gets the number-format message.
  if (speed.empty()) {
    dialogs.ShowMessage(kSpeedBlank, "Notice", 0);
    return false;
  }
  const std::string decimal = plainDecimal(speed);
  if (decimal.empty()) {
    dialogs.ShowMessage(kNotANumber, "Invalid number format", link::style::kExclamation);
    return false;
  }
  const double value = std::stod(decimal);
  // For "-20000" the value is nonzero and within 8388607, but above 10000 in magnitude, so the
  // user is asked.
  if (value == 0 || std::fabs(value) > kFastestSpeed) {
    dialogs.ShowMessage(kSpeedRange, "Bad Value", link::style::kStop);
    return false;
  }
  if (std::fabs(value) > kCautiousSpeed &&
      dialogs.ShowMessage(kSpeedTooFast, "Notice", link::style::kYesNo) != link::answer::kYes)
    return false;
  return true;
}

void Homing::homeButton() {
  // The flag decides between starting and killing, and pageControlsChanged follows either one.
  if (m_controls.homeButtonIsHome) {
    startHoming();
  } else {
    killMotor();
  }
  m_engine.pageControlsChanged();
}

void Homing::startHoming() {
  const std::string speed = m_controls.txtHome;
  if (!speedIsAccepted(speed)) return;
  const int m = m_engine.currentMotor();
  const std::string motor = std::to_string(m);
  if (m_link.isOpen()) {
    // When CheckBeforeMotion returns true, the method stops here without moving.
    if (m_link.CheckBeforeMotion(m)) return;
    // When m_run is set, both keep calls, for Ix00 and then Ix23, must return true for the move to
    // go on.
    if (m_run && !(m_run->keep(link::IVariableName(m, 0)) && m_run->keep(link::IVariableName(m, 23)))) return;
    m_engine.statusMonitor().labels().lblIX25 = " Motor #" + motor + "Homing";
    // Ix00 = 0 gets the same activation question as the tuning windows; any answer but Yes returns
    // before a speed is written.
    if (m_link.getIVariable(link::IVariableNumber(m, 0)) == 0) {
      const std::string question =
          "Motor #" + motor + "'s I" + motor + "00 is set to 0." + kLineBreak + "Set it to 1 and proceed?";
      if (m_link.dialogs().ShowMessage(question, "Problem", link::style::kYesNo) != link::answer::kYes)
        return;
      m_link.SendCommand("i" + motor + "00=1");
    }
    // The speed is sent as direction then plain decimal: motor 2, ComDir "-" and text "1,5" give
    // "I223 =-1.5", and then "#2hm" starts the home move.
    m_link.SendCommand("I" + motor + "23 =" + m_controls.ComDir + plainDecimal(speed));
    m_link.SendCommand("#" + motor + "hm");
  }
  // The caption and flag switch even with the link closed, so the next press kills.
  m_controls.cmdHome = "Kill motor #" + motor;
  m_controls.homeButtonIsHome = false;
  m_engine.showHomingStatus(true);
}

void Homing::killMotor() {
  const std::string motor = std::to_string(m_engine.currentMotor());
  // "#mk" kills the motor, and the page returns to its Home state whether or not a link is open.
  if (m_link.isOpen()) m_link.SendCommand("#" + motor + "k");
  m_controls.cmdHome = "Home #" + motor;
  m_controls.homeButtonIsHome = true;
  m_engine.showHomingStatus(false);
}

}  // namespace kelvane::wizard
