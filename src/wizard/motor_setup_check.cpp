/*
 * Lists the I-variables the program last wrote for one motor or for the globals, and checks them
 * against the controller. storedIVariables gathers the set values in comparing order, and
 * storedValueText renders each one as the text used both to compare and to write back.
 * CheckGlobalIVariables needs an open link and asks the user once, at the first difference. It
 * then rewrites the whole list, resets the setup memory with restart, or leaves everything as it
 * is.
 */
#include "wizard/motor_setup_check.h"

#include <charconv>
#include <cmath>

#include "link/command_text.h"
#include "wizard/page_texts.h"

namespace kelvane::wizard {

namespace {
constexpr const char* kGlobalMismatch =
    "One or more of the 'global' motor setup I-variables in VEXA do not match the values in your session "
    "file.  "
    "Therefore, you can:";
constexpr const char* kMotorMismatch =
    "One or more of the motor setup I-variables in VEXA do not match the values in your session file.  "
    "Therefore, "
    "you can:";
constexpr const char* kWriteBack = "Re-vexaDownloada these specific I-variable(s) to VEXA and continue on.";
constexpr const char* kStartOver = "Start over the setup again for all motors.";
constexpr const char* kIgnore = "Ignore this problem and continue\r(NOT RECOMMENDED!)";

// Fields left at -999 never enter the list, so they are neither compared nor written back.
void addIfSet(std::vector<StoredIVariable>& out, int number, double value) {
  if (isSet(value)) out.emplace_back(number, value);
}
}  // namespace

std::string storedValueText(double value) {
  // Sixty-four characters hold any single in fixed form, which needs at most 39 integer digits and
  // a sign.
  char digits[64] = {};
  // Stored values are single precision: print them with the digits a single holds, no noise beyond, and
  // always as plain decimal: the controller refuses exponent form ("2e+05") in an assignment.
  const float single = static_cast<float>(value);
  const auto result = std::to_chars(digits, digits + sizeof digits, single, std::chars_format::fixed);
  const std::string text(digits, result.ptr);
  return value < 0 ? text : " " + text;
}

std::vector<StoredIVariable> storedIVariables(const MotorSetup& setup, int motor) {
  std::vector<StoredIVariable> out;
  if (motor == 0) {
    const StoredGlobals& g = setup.globals();
    addIfSet(out, 900, g.I900);
    addIfSet(out, 901, g.I901);
    addIfSet(out, 902, g.I902);
    addIfSet(out, 10, g.I10);
    return out;
  }
  // Any other motor outside 1..8 yields an empty list, so CheckGlobalIVariables finds no mismatch
  // for it.
  if (motor < 1 || motor > kMotorCount) return out;
  const MotorSetupRecord& r = setup[motor];
  // link::IVariableNumber turns each suffix into this motor's own I-variable number.
  const auto ix = [motor](int suffix) { return link::IVariableNumber(motor, suffix); };
  addIfSet(out, ix(2), r.DacAddress);
  addIfSet(out, ix(10), r.PowerOnPositionAddress);
  addIfSet(out, ix(25), r.FlagWord);
  addIfSet(out, ix(61), r.CurrentLoopIntegralGain);
  addIfSet(out, ix(62), r.CurrentLoopPropGain);
  addIfSet(out, ix(70), r.CommCycles);
  addIfSet(out, ix(71), r.CommCycleSize);
  addIfSet(out, ix(72), r.CommPhaseAngle);
  addIfSet(out, ix(81), r.PowerOnPhaseAddress);
  addIfSet(out, ix(82), r.CurrentFeedbackAddress);
  addIfSet(out, ix(83), r.CommAddress);
  addIfSet(out, ix(84), r.CurrentFeedbackMask);
  // The decode the program set belongs to the commutation encoder's own decode variable; comparing it
  // elsewhere would report (and write back) a decode onto an unrelated channel.
  if (r.CommChannel >= 1 && r.CommChannel <= 16) addIfSet(out, decodeVariable(r.CommChannel), r.StoredDecode);
  return out;
}

MismatchChoice CheckGlobalIVariables(link::ControllerLink& link, MotorSetup& setup, int motor) {
  if (!link.isOpen()) return MismatchChoice::None;
  const auto stored = storedIVariables(setup, motor);
  bool mismatch = false;
  // The first differing value ends the comparison, so the user is asked once however many values
  // differ.
  for (const auto& [number, value] : stored) {
    // Comparison and write-back both use storedValueText, so a value is sent in the same form it
    // was compared in.
    if (!link.iVariableEquals(number, storedValueText(value))) {
      mismatch = true;
      break;
    }
  }
  if (!mismatch) return MismatchChoice::None;

  const int choice = link.dialogs().AskTroubleChoice("Warning", motor == 0 ? kGlobalMismatch : kMotorMismatch,
                                                     kWriteBack, kStartOver, kIgnore);
  // Answers 1 and 2 are the first two buttons; every other answer counts as Ignore and changes
  // nothing.
  switch (choice) {
    case 1:
      // Every stored value is rewritten, not only the one that differed.
      for (const auto& [number, value] : stored)
        link.SendCommand(link::IVariableName(number) + "=" + storedValueText(value));
      return MismatchChoice::WriteBack;
    case 2:
      // Resets the globals and all eight records, and puts every motor's page at 2.
      setup.ResetMotorSetup(0, true);
      return MismatchChoice::StartOver;
    default:
      return MismatchChoice::Ignore;
  }
}

}  // namespace kelvane::wizard
