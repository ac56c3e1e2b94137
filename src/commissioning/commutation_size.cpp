/*
 * Checks the encoder counts per commutation cycle that the six-step test measured against the
 * count implied by the user's motor entries, then writes Ix70 and Ix71 once the user agrees. run
 * validates the entries through entriesAccepted and sums the step travel into the measured count.
 * It then stores the expected count and pole number in the motor's MotorCommutation record inside
 * the shared CommutationWork, builds the verification text and passes it to confirm. confirm
 * either sends the new I-variables over the link or, on refusal, moves the page back or restores
 * the saved settings. Results are 0 for refused entries or no counts, -1 to stay on the page and 1
 * to move on.
 */
#include "commissioning/commutation_size.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "commissioning/commissioning_texts.h"
#include "commissioning/offset_calibration.h"
#include "commissioning/six_step.h"
#include "link/command_text.h"
#include "link/controller_link.h"

namespace kelvane::commissioning {

namespace {

// Indexed by polesOption 0..3. Option 4 is user defined and never reaches this table.
constexpr std::array<int, 4> kPoleOptions = {2, 4, 6, 8};
// An option index, not a pole count: it is the radio choice that makes UserDefPolesText count.
constexpr int kUserDefinedPoles = 4;

// An entry's value; text that is not a number reads as 0, as an empty entry does.
double valueOf(const std::string& text) {
  const auto typed = readTypedNumber(text);
  return typed ? typed->value : 0.0;
}

// A count that may have a fraction (2 x 2500 / 6 = 833.333), as short decimal text.
std::string countText(double value) {
  std::ostringstream out;
  // Seven significant digits in the default format: 833.33333 prints as 833.3333 and a whole 1000
  // as 1000, with no trailing zeros.
  out.precision(7);
  out << value;
  return out.str();
}

// No trailing blank, because signedText supplies the blank before a non-negative count.
const char* const kMeasuredIs = "The MEASURED number of counts per commutation cycle is";

}  // namespace

bool CommutationSize::entriesAccepted(const CommutationSizeEntries& entries) {
  // Shows the stop dialog and yields false, so each check below can return it directly.
  const auto refuse = [&](const char* text, const char* title) {
    m_link.dialogs().ShowMessage(text, title, link::style::kStop);
    return false;
  };
  // Linear motors are checked on their two entries only, and the rotary entries are ignored. An
  // unreadable entry reads as 0 and so fails the < 1 tests.
  if (entries.linear) {
    if (valueOf(entries.UnitsPerCommText) < 1)
      return refuse(texts::kBadUnitsPerPolePair, "Bad Number of Units Per Pole Pair");
    if (valueOf(entries.CtsPerUnitText) < 1)
      return refuse(texts::kBadCountsPerUnit, "Bad Number of Encoder Counts Per Unit");
    return true;
  }
  if (valueOf(entries.CtsPerRevText) < 1) return refuse(texts::kBadCounts, "Bad Number of Encoder Counts");
  // User-defined poles must be a positive even number: 7 gives fmod 1 and is refused, 0.5 is below
  // 1 and is refused, and 6 passes.
  if (!entries.autoDetectPoles && entries.polesOption == kUserDefinedPoles) {
    const double poles = valueOf(entries.UserDefPolesText);
    if (poles < 1 || std::fmod(poles, 2.0) != 0) return refuse(texts::kBadPoles, "Bad Number of Poles");
  }
  return true;
}

int CommutationSize::run(int motor, const CommutationSizeEntries& entries, int16_t& page) {
  if (!entriesAccepted(entries)) return 0;
  // at() throws std::out_of_range for a motor number above 8.
  MotorCommutation& record = m_work.motors.at(static_cast<size_t>(motor));
  link::Dialogs& dialogs = m_link.dialogs();
  // A six-step test that saw no encoder counts measured nothing to size the commutation by: Ix70 would be 0.
  if (std::abs(analyseSixSteps(record.steps).sum) < 1) {
    dialogs.ShowMessage(texts::kNoEncoderCounts, "Bad Encoder Data", link::style::kStop);
    return 0;
  }

  int32_t measured = 0;  // [cts] per commutation cycle
  // Direction is ignored, so the travel of each step counts. Six steps of about 139 counts add up
  // to 833.
  for (int32_t step : record.steps) measured += std::abs(step);

  std::string text;
  double expected = 0;  // [cts] per commutation cycle
  if (entries.linear) {
    record.unitsPerPolePair = static_cast<float>(valueOf(entries.UnitsPerCommText));
    record.countsPerUnit = static_cast<int32_t>(valueOf(entries.CtsPerUnitText));
    // The rounded product of the entries, for example 10.5 units x 80 cts/unit = 840.
    // countsPerUnit was truncated to an integer on the line above.
    expected = std::round(record.unitsPerPolePair * static_cast<double>(record.countsPerUnit));
    record.expectedCounts = static_cast<int32_t>(expected);
    text = "Based on YOUR information, the number of encoder counts per commutation cycle should be " +
           countText(std::fabs(expected)) + ". \r" + kMeasuredIs + signedText(measured) + ". ";
  } else {
    const double countsPerRev = valueOf(entries.CtsPerRevText);
    record.countsPerRev = static_cast<int32_t>(countsPerRev);
    if (entries.autoDetectPoles) {
      // Example: 2 x 2500 / 833 = 6.002, which rounds to 6 poles. A measured count of 0 gives 0
      // poles, which confirm later refuses.
      record.poles = measured > 0 ? static_cast<int32_t>(std::lround(2.0 * countsPerRev / measured)) : 0;
      record.polesDetected = true;
    } else {
      record.poles = entries.polesOption == kUserDefinedPoles
                         ? static_cast<int32_t>(valueOf(entries.UserDefPolesText))
                         : kPoleOptions.at(static_cast<size_t>(std::clamp(entries.polesOption, 0, 3)));
      record.polesDetected = false;
    }
    // With no positive pole count, expected stays 0 and expectedCounts keeps its previous value.
    // The deviation then works out to 2, so the values never match.
    if (record.poles > 0) {
      // expected keeps the fraction for the text and the match test (2 x 2500 / 6 = 833.333),
      // while expectedCounts holds the rounded 833.
      expected = 2.0 * countsPerRev / record.poles;
      record.expectedCounts = static_cast<int32_t>(std::lround(countsPerRev / (record.poles / 2.0)));
    }
    if (countsPerRev < measured) {
      const int choice =
          dialogs.AskTroubleChoice("Bad Number of Encoder Counts", texts::kCountsBelowMeasured,
                                   texts::kRedoWithHigherPwm, texts::kReenterMotor, texts::kIgnoreProblem);
      // Answer 1 steps the page entry back by one so the six-step test can be redone.
      if (choice == 1) page = static_cast<int16_t>(page - 1);
      // Any answer other than 3 returns -1 and leaves the record half filled. Answer 3 carries on
      // with the check.
      if (choice != 3) return -1;
    }
    text = "Based on YOUR input, the number of encoder counts per commutation cycle should be " +
           countText(std::fabs(expected)) + ". \r" + kMeasuredIs + signedText(measured) + ". ";
  }

  // Deviation relative to the mean of the two counts: expected 833.333 and measured 820 give
  // 13.333 / 826.667 = 0.016, below kMatchTolerance.
  const double deviation = std::fabs((expected - measured) / ((expected + measured) * 0.5));
  // For a linear motor, poles holds whatever an earlier rotary check or kUnset (-999, which is
  // odd) left. That is why linear motors skip the even test.
  const bool evenPoles = record.poles % 2 == 0;
  if (deviation < kMatchTolerance && (entries.linear || evenPoles)) {
    text += "These two values seem to closely match each other.  ";
    if (!entries.linear && record.polesDetected)
      text += "Also, your motor is detected to have" + signedText(record.poles) + " poles . ";
    text += "Do you agree?";
  } else if (deviation < kMatchTolerance) {
    text += "These two values seem to closely match each other.  However, the detected number of poles is" +
            signedText(record.poles) + ". This is incorrect. Are you sure you want to use these values?";
  } else {
    text +=
        "These two values do NOT seem to closely match each other.  Are you sure you want to use these "
        "value?";
  }
  return confirm(motor, entries, text, page);
}

// Both refusal paths reuse the answer numbering of run: 1 steps back a page and 3 goes on. Only
// the Yes path writes the newly derived values.
int CommutationSize::confirm(int motor, const CommutationSizeEntries& entries, const std::string& text,
                             int16_t& page) {
  MotorCommutation& record = m_work.motors.at(static_cast<size_t>(motor));
  link::Dialogs& dialogs = m_link.dialogs();
  const std::string ix70 = link::IVariableName(motor, 70);
  const std::string ix71 = link::IVariableName(motor, 71);
  if (dialogs.ShowMessage(text, "Please Verify", link::style::kYesNo | link::style::kQuestion) !=
      link::answer::kYes) {
    const int choice =
        dialogs.AskTroubleChoice("", "", texts::kRedoWithHigherVoltage, texts::kReenterMotor, "");
    if (choice == 1) page = static_cast<int16_t>(page - 1);
    if (choice != 3) return -1;
    // The commutation settings found before the six-step test zeroed them (none: nothing to put back).
    if (record.savedIx70 != kUnset && record.savedIx71 != kUnset) {
      m_link.SendCommand(ix70 + "=" + std::to_string(record.savedIx70));
      m_link.SendCommand(ix71 + "=" + std::to_string(record.savedIx71));
    }
    return 1;
  }
  // Linear: one commutation cycle per Ix71 counts, taken from the user's entries (840 in the
  // example above), not from the measurement.
  if (entries.linear) {
    record.ix70 = 1;
    record.ix71 = record.expectedCounts;
    m_link.SendCommand(ix70 + "=1");
    m_link.SendCommand(ix71 + "=" + std::to_string(record.ix71));
    dialogs.ShowMessage("Based upon the results of this test, \r" + ix70 +
                            " has been be set to a value of 1 and " + ix71 + " has been set to" +
                            signedText(record.ix71) + ".",
                        "Success", link::style::kInformation);
  } else if (record.poles / 2 < 1) {
    // Ix70 = 0 would leave the motor without commutation cycles.
    dialogs.ShowMessage(texts::kBadPoles, "Bad Number of Poles", link::style::kStop);
    return -1;
  } else {
    // Rotary: pole pairs and counts per revolution, for example 6 poles and 2500 counts give 3 and
    // 2500. An odd count kept after the warning truncates, so 7 poles give 3.
    record.ix70 = record.poles / 2;
    record.ix71 = record.countsPerRev;
    m_link.SendCommand(ix70 + "=" + std::to_string(record.ix70));
    m_link.SendCommand(ix71 + "=" + std::to_string(record.ix71));
    dialogs.ShowMessage("Based upon the results of this test, \r" + ix70 + " has been be set to a value of" +
                            signedText(record.ix70) + "and " + ix71 + " has been set to" +
                            signedText(record.ix71) + ".",
                        "Success", link::style::kInformation);
  }
  // Called only when the owner set it, and only after new values were written. The restore path
  // returns before this line.
  if (refreshIVariableList) refreshIVariableList();
  return 1;
}

}  // namespace kelvane::commissioning
