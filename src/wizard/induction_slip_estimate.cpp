/*
 * Estimates an induction motor's slip gain Ix78 and writes it. open() shows the controller's
 * current value, calculate() derives a value from the name plate entries, and close() validates
 * the edited text, asks before accepting large values and sends it. Bad input is answered with a
 * dialog, and the entry is then either kept or replaced by 1000.
 */
#include "wizard/induction_slip_estimate.h"

#include <cmath>

#include "link/command_text.h"
#include "link/controller_link.h"
#include "wizard/induction_entry.h"
#include "wizard/induction_texts.h"

namespace kelvane::wizard {

namespace {

constexpr double kSlipGainPerHz = 928.0;
constexpr long long kLargestSlipGain = 8388607;
// A value above this is written only after the user answers Yes.
constexpr long long kCautiousSlipGain = 84000;   // about 10 % of the largest
constexpr double kImplausibleSlipGain = 500000;  // a reply at or above this is not a set-up value

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  // Text that is empty or all blanks yields an empty string, so find_last_not_of never meets npos.
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

int64_t estimatedSlipGain(double lineFrequencyHz, double fullLoadSpeedRpm, int poles, double amplifierMaxRmsA,
                          double ratedCurrentA) {
  // Synchronous speed in Hz is rpm × poles / 120. Example: 60 Hz, 1750 rpm and 4 poles give a slip
  // of 60 − 58.333 = 1.667 Hz.
  const double slipHz = lineFrequencyHz - fullLoadSpeedRpm * poles / 120.0;
  // Continuing the example with Imax 10 A and Irated 5 A: 928 × 1.667 × 2 ≈ 3093.3, which rounds
  // to 3093.
  return static_cast<int64_t>(std::nearbyint(kSlipGainPerHz * slipHz * amplifierMaxRmsA / ratedCurrentA));
}

SlipGainEstimate::SlipGainEstimate(link::ControllerLink& link, int motor, int poles)
    : m_link(link), m_motor(motor), m_poles(poles) {}

std::string SlipGainEstimate::open() {
  if (!m_link.isOpen()) return kSafeSlipGain;
  m_link.SendCommand("I9");
  // I9 is read first and rewritten only when it is not already 2, before Ix78 is queried.
  if (m_link.replyValue() != 2) m_link.SendCommand("I9=2");
  m_link.SendCommand(link::IVariableName(m_motor, 78));
  const double value = m_link.replyValue();
  // A reply of zero, a negative value, or 500000 and above falls back to 1000. Any other reply is
  // shown as the controller formatted it, trimmed.
  if (value >= kImplausibleSlipGain || value <= 0) return kSafeSlipGain;
  return trimmed(m_link.replyLine());
}

std::optional<std::string> SlipGainEstimate::calculate(const NamePlate& plate) {
  link::Dialogs& dialogs = m_link.dialogs();
  const auto f = typedNumber(plate.lineFrequencyHz);
  const auto s = typedNumber(plate.fullLoadSpeedRpm);
  const auto rated = typedNumber(plate.ratedCurrentA);
  const auto max = typedNumber(plate.amplifierMaxRmsA);
  // If any entry is not a number, a warning appears and the current slip gain text stays.
  if (!f || !s || !rated || !max) {
    dialogs.ShowMessage(texts::kMissingNamePlate, texts::kWarningTitle, link::style::kExclamation);
    return std::nullopt;
  }
  // Without the number of poles (no six-step test yet) the slip frequency cannot be told either.
  if (*f <= 0 || *s <= 0 || *rated <= 0 || *max <= 0 || m_poles <= 0) {
    dialogs.ShowMessage(texts::kInadequateNamePlate, texts::kNoticeTitle, link::style::kInformation);
    return std::string(kSafeSlipGain);
  }
  // A full-load speed above synchronous speed makes this result zero or negative, and close() then
  // refuses it.
  return std::to_string(estimatedSlipGain(*f, *s, m_poles, *max, *rated));
}

bool SlipGainEstimate::close(const std::string& slipGainText) {
  if (!m_link.isOpen()) return true;
  link::Dialogs& dialogs = m_link.dialogs();
  const auto value = typedWholeNumber(slipGainText);
  // Accepted values are whole numbers from 1 to 8388607. Anything else keeps the window open.
  if (!value || *value < 1 || *value > kLargestSlipGain) {
    dialogs.ShowMessage(texts::kSlipGainInvalid, texts::kNoticeTitle, link::style::kInformation);
    return false;
  }
  // Any answer other than Yes leaves Ix78 unchanged on the controller.
  if (*value > kCautiousSlipGain &&
      dialogs.ShowMessage(texts::kSlipGainLarge, texts::kWarningTitle,
                          link::style::kYesNo + link::style::kExclamation) != link::answer::kYes) {
    dialogs.ShowMessage(texts::kSlipGainNotSet, texts::kNoticeTitle, link::style::kInformation);
    return false;
  }
  // The value is sent as rendered from the parsed integer, so " 3093 " or "3093,0" goes out as
  // 3093.
  const std::string text = std::to_string(*value);
  m_link.SendCommand(link::IVariableName(m_motor, 78) + "=" + text);
  dialogs.ShowMessage(texts::slipGainSet(m_motor, text), texts::kNoticeTitle, link::style::kInformation);
  return true;
}

}  // namespace kelvane::wizard
