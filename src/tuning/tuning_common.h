#pragma once
// What the tuning windows share: reading the numbers typed into their fields, the checks before a motor is
// moved (time base, activation, gantry pair) and the kill toggle.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelvane::link {
class ControllerLink;
}

namespace kelvane::tuning {

// A field's number: blanks around it are allowed, a decimal comma is read as a point; anything else that is
// not wholly a number gives nullopt.
std::optional<double> parseNumber(std::string_view text);
// True when the text is empty or has a blank inside (after trimming nothing is left, or a blank remains).
bool emptyOrBlank(std::string_view text);
// A number as plain decimal text: up to seven significant digits, no exponent for ordinary magnitudes.
std::string plainNumber(double value);

// I-variables of the open device; without one the default comes back and nothing is written.
int16_t readShortIVariable(link::ControllerLink& link, int number, int16_t defaultValue);
int32_t readLongIVariable(link::ControllerLink& link, int number, int32_t defaultValue);
void writeIVariable(link::ControllerLink& link, int number, int32_t value);

// The time base must be 100 %: below it the user is told and "%100" is sent.
void ensureFullTimeBase(link::ControllerLink& link, int motor);
// Ix00 of the motor must be 1. When it is 0 the user is asked (the text starts with lead, e.g. "Motor #1's
// I100 is set to 0."); Yes activates it, anything else returns false.
bool ensureActivated(link::ControllerLink& link, int motor, const std::string& lead);
std::string activationLead(int motor);        // "Motor #m's Im00 is set to 0."
std::string gantryActivationLead(int motor);  // "The second gantry motor #m's Im00 is set to 0."

// The second motor of a gantry pair typed by the user: nullopt (after the message) when it is the motor
// itself or not 1..8.
std::optional<int> gantryPartner(link::ControllerLink& link, int motor, std::string_view text);
// The questions before a gantry pair moves: both calibrated, and the proportional gains within 30 %. False
// when the user stops there.
bool confirmGantryPair(link::ControllerLink& link, int motor, int partner);
// True when Kp2 lies within 30 % of Kp1 (inclusive).
bool gainsComparable(double kp1, double kp2);

// The kill button of the tuning windows: "Kill Motor #m" kills the motor, "Re-enable Motor #m" closes its
// loop again.
class KillToggle {
 public:
  static constexpr uint32_t kKillColour = 128;         // dark red
  static constexpr uint32_t kReenableColour = 0x8000;  // green
  explicit KillToggle(int motor = 1) { reset(motor); }
  void reset(int motor);
  // As on activation: the caption follows the motor only while it reads "Kill ...".
  void follow(int motor);
  void press(link::ControllerLink& link);
  const std::string& caption() const { return m_caption; }
  uint32_t colour() const { return m_colour; }
  bool killed() const { return m_caption.rfind("Kill", 0) != 0; }

 private:
  int m_motor = 1;
  std::string m_caption;
  uint32_t m_colour = kKillColour;
};

}  // namespace kelvane::tuning
