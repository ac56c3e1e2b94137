/*
 * Helpers shared by the tuning windows: reading and printing field numbers, I-variable access that
 * falls back to defaults while the link is closed, the checks made before a motor moves, and the
 * state of the kill button. The checks send a command and then take its answer with replyValue, so
 * each reading is the reply to the command sent just before it. KillToggle keeps its killed state
 * only in its caption text, so reset, follow and press must keep the "Kill" prefix in step with
 * the motor.
 */
#include "tuning/tuning_common.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "link/command_text.h"
#include "link/controller_link.h"
#include "link/dialogs.h"
#include "tuning/tuning_texts.h"

namespace kelvane::tuning {

namespace {

// Only spaces and tabs are trimmed, and text made only of blanks gives an empty view. For "  12 ",
// first is 2 and last is 3, so the length 3 - 2 + 1 = 2 gives "12".
std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

std::string decimalText(double value, const char* format) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

// Trims, turns a decimal comma into a point, and then requires strtod to use the whole string and
// give a finite value. strtod also reads inf, nan and hexadecimal forms; the finiteness test and
// the x/p scan turn these away. An exponent such as "1e3" is still accepted and gives 1000.
std::optional<double> parseNumber(std::string_view text) {
  const std::string s = link::PointDecimal(trimmed(text));
  if (s.empty()) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(s.c_str(), &end);
  if (end != s.c_str() + s.size() || !std::isfinite(value)) return std::nullopt;
  if (s.find_first_of("xXpP") != std::string::npos) return std::nullopt;  // no hexadecimal forms
  return value;
}

// Also true for "1 2", where a space is left after trimming. Only a space counts here, so "1\t2"
// gives false.
bool emptyOrBlank(std::string_view text) {
  const auto t = trimmed(text);
  return t.empty() || t.find(' ') != std::string_view::npos;
}

std::string plainNumber(double value) {
  // Zero, including negative zero, comes out as "0" and never as "-0".
  if (value == 0) return "0";
  std::string s = decimalText(value, "%.7g");
  // When %.7g chose an exponent and the magnitude is below 1e15, the value is printed again in
  // fixed point, then trailing zeros and a bare point are dropped. For example, 1.5e-5 first gives
  // "1.5e-05", then "0.0000150", then "0.000015". %.7f always prints a point, so the stripping
  // stops there and never removes integer digits.
  if (s.find('e') != std::string::npos && std::fabs(value) < 1e15) {
    s = decimalText(value, "%.7f");
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  return s;
}

int16_t readShortIVariable(link::ControllerLink& link, int number, int16_t defaultValue) {
  return link.isOpen() ? link.getIVariable(number, defaultValue) : defaultValue;
}

int32_t readLongIVariable(link::ControllerLink& link, int number, int32_t defaultValue) {
  return link.isOpen() ? link.getIVariableLong(number, defaultValue) : defaultValue;
}

void writeIVariable(link::ControllerLink& link, int number, int32_t value) {
  if (link.isOpen()) link.setIVariable(number, value);
}

void ensureFullTimeBase(link::ControllerLink& link, int motor) {
  if (!link.isOpen()) return;
  link.SendCommand("%");
  // A bare "%" asks for the time base, and the reply read here is in percent.
  const double percent = link.replyValue();
  if (percent >= 100) return;
  link.dialogs().askOkCancel(texts::kWarning, "Your timebase for motor #" + std::to_string(motor) + " is " +
                                                  decimalText(percent, "%.1f") +
                                                  "%. The program will change it to 100% and proceed");
  link.SendCommand("%100");
}

std::string activationLead(int motor) {
  const std::string m = std::to_string(motor);
  return "Motor #" + m + "'s I" + m + "00 is set to 0.";
}

std::string gantryActivationLead(int motor) {
  const std::string m = std::to_string(motor);
  return "The second gantry motor #" + m + "'s I" + m + "00 is set to 0.";
}

bool ensureActivated(link::ControllerLink& link, int motor, const std::string& lead) {
  // The default of 1 makes a closed link count as activated, so no question is asked then. For
  // motor 3 the variable read is I300 (3 * 100).
  if (readShortIVariable(link, motor * 100, 1) != 0) return true;
  // The lead and kSetItToOne are joined by a carriage return.
  const int reply = link.dialogs().ShowMessage(lead + "\r" + texts::kSetItToOne, texts::kProblem,
                                               link::style::kYesNo | link::style::kQuestion);
  if (reply != link::answer::kYes) return false;
  link.SendCommand("i" + std::to_string(motor) + "00=1");
  return true;
}

std::optional<int> gantryPartner(link::ControllerLink& link, int motor, std::string_view text) {
  const auto value = parseNumber(text);
  // The typed number is rounded to the nearest integer, so "2.6" names motor 3. Text that is not a
  // number counts as partner 0 and so falls to the range message.
  const int partner = value ? static_cast<int>(std::lround(*value)) : 0;
  const char* problem = nullptr;
  // The same-motor test comes first, so typing the motor's own number shows that message and not
  // the range one.
  if (value && partner == motor) {
    problem = texts::kGantrySameMotor;
  } else if (!value || partner < 1 || partner > 8) {
    problem = texts::kGantryOutOfRange;
  }
  if (problem != nullptr) {
    link.dialogs().ShowMessage(problem, texts::kBadValue, link::style::kStop);
    return std::nullopt;
  }
  return partner;
}

bool gainsComparable(double kp1, double kp2) {
  // For kp1 = 100, any kp2 from 70 to 130 passes.
  return 0.7 * kp1 <= kp2 && kp2 <= 1.3 * kp1;
}

bool confirmGantryPair(link::ControllerLink& link, int motor, int partner) {
  auto& dialogs = link.dialogs();
  const int yesNo = link::style::kYesNo | link::style::kExclamation;
  if (dialogs.ShowMessage(texts::kGantryCalibrated, texts::kWarning, yesNo) != link::answer::kYes)
    return false;
  // Ix30 is queried for both motors, and each reply is truncated toward zero before the
  // comparison.
  link.SendCommand("i" + std::to_string(motor) + "30");
  const double kp1 = std::trunc(link.replyValue());
  link.SendCommand("i" + std::to_string(partner) + "30");
  const double kp2 = std::trunc(link.replyValue());
  if (gainsComparable(kp1, kp2)) return true;
  // This question asks whether to check the gains first, so Yes stops (false) and any other answer
  // goes on.
  return dialogs.ShowMessage(texts::kGantryGainsDiffer, texts::kWarning, yesNo) != link::answer::kYes;
}

void KillToggle::reset(int motor) {
  m_motor = motor;
  m_caption = "Kill Motor #" + std::to_string(motor);
  m_colour = kKillColour;
}

// A killed toggle keeps its motor, so a later press re-enables the motor that was killed even
// after another motor was chosen.
void KillToggle::follow(int motor) {
  if (!killed()) reset(motor);
}

void KillToggle::press(link::ControllerLink& link) {
  if (!link.isOpen()) return;
  const std::string m = std::to_string(m_motor);
  // killed() reads the caption, so this branch depends on the caption last set by reset or by the
  // kill below.
  if (!killed()) {
    link.KillMotor(m_motor);  // a kill: a run in progress moves nothing more
    m_caption = "Re-enable Motor #" + m;
    m_colour = kReenableColour;
    link.dialogs().ShowMessage(texts::kMotorKilled, texts::kSuccess, link::style::kInformation);
  } else {
    // Sends "#mJ/" to close the motor's loop again, then reset brings back the Kill caption and
    // colour.
    link.SendCommand("#" + m + "J/");
    reset(m_motor);
  }
}

}  // namespace kelvane::tuning
