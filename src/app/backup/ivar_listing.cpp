/*
 * Builds the text lines of the I-variable list for one motor. The list starts with an I10 line
 * when I10 is set, then one "name = value" line per variable in a fixed order, mostly from the
 * motor's setup record. Ix77 and Ix78 are asked of the controller. A value that is not set leaves
 * the right side empty, but its line still appears.
 */
#include "app/backup/ivar_listing.h"

#include <cmath>
#include <cstdio>

#include "link/command_text.h"
#include "wizard/number_text.h"

namespace kelvane::app {

// Whole numbers below 1e15 are rounded and printed without decimals, so 3.0 gives "3". Others get
// six decimals with trailing zeros cut: 2.5 gives "2.500000", then "2.5".
std::string storedValueText(double value) {
  if (!wizard::isSet(value)) return {};
  if (value == std::floor(value) && std::fabs(value) < 1e15)
    return wizard::trimmedNumber(std::llround(value));
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", value);
  std::string out(text);
  out.erase(out.find_last_not_of('0') + 1);
  // A whole number of 1e15 or more reaches this point: "1000000000000000.000000" loses its zeros,
  // and the dot left at the end is removed here.
  if (out.back() == '.') out.pop_back();
  return out;
}

std::string iVariablePrintHeading(int motor) {
  return "I-variables set for Motor #" + std::to_string(motor);
}

namespace {
// A stored address as "$" + hexadecimal, "" when not set.
std::string addressText(double value) {
  // Negative values are treated like unset ones and give an empty line.
  if (!wizard::isSet(value) || value < 0) return {};
  return link::HexAddress(static_cast<uint32_t>(std::llround(value)));
}

std::string fromController(link::ControllerLink& link, int number) {
  // A result below 1 from SendCommand counts as no reply, so replyLine is read only after a send
  // that reports one.
  if (!link.isOpen() || link.SendCommand(link::IVariableName(number)) < 1) return {};
  return link.replyLine();
}
}  // namespace

std::vector<std::string> iVariableListLines(const wizard::MotorSetup& setup, int motor,
                                            link::ControllerLink& link) {
  const wizard::MotorSetupRecord& record = setup[motor];
  std::vector<std::string> lines;
  if (wizard::isSet(setup.globals().I10))
    lines.push_back("I10 =" + wizard::numberText(std::llround(setup.globals().I10)));
  const auto line = [&](int suffix, const std::string& value) {
    lines.push_back(link::IVariableName(motor, suffix) + " = " + value);
  };
  // Values the wizard does not keep in the record (Ix76) are listed without one.
  line(2, addressText(record.DacAddress));
  line(10, addressText(record.PowerOnPositionAddress));
  line(25, addressText(record.FlagWord));
  line(57, storedValueText(record.I2TLimit));
  line(58, storedValueText(record.I2TTime));
  line(69, storedValueText(record.OutputLimit));
  line(70, storedValueText(record.CommCycles));
  line(71, storedValueText(record.CommCycleSize));
  line(72, storedValueText(record.CommPhaseAngle));
  line(76, {});
  // The variable number is motor times 100 plus the suffix: motor 2 asks for I277.
  line(77, fromController(link, motor * 100 + 77));
  line(78, fromController(link, motor * 100 + 78));
  line(81, storedValueText(record.PowerOnPhaseAddress));
  line(83, addressText(record.CommAddress));
  return lines;
}

}  // namespace kelvane::app
