/*
 * Turns four typed answers about amplifier and motor into the output limit Ix69, the continuous
 * limit Ix57 and the integrated-current limit Ix58. accept parses the entries, then checks them in
 * a fixed order, where a stop message ends the run and a yes/no question lets the user go on. It
 * computes Ix69 first, then Ix57, then Ix58 from both, through the three static formulas, and
 * sends them only when a controller is open. answerTexts turns the stored answers back into field
 * text.
 */
#include "tuning/current_protection.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "link/command_text.h"
#include "link/controller_link.h"
#include "tuning/current_protection_texts.h"

namespace kelvane::tuning {

namespace {

constexpr double kFullOutput = 32767.0;          // [output units] = 10 V
constexpr double kFullOutputVolts = 10.0;        // [V]
constexpr double kIntegratorScale = 1073741824;  // 2^30: the I2T integrator's unit of output squared
constexpr double kServoUnitsPerMs = 8388608.0;   // I10 counts 1/8388608 ms per servo cycle
constexpr int32_t kFactoryServoInterruptTime = 3713707;
constexpr int32_t kLargestIx58 = 8388607;
// Above 20 A continuous or 50 s, accept asks before going on.
constexpr double kCautiousContinuousA = 20.0;  // [A]
constexpr double kCautiousTimeS = 50.0;        // [s]

// A typed number, a decimal comma read as a point; text that is not a number reads as 0.
double entryValue(const std::string& text) {
  return link::TypedNumber(text).value_or(0.0);
}

// Whole numbers round half to even, as the program has always rounded them.
int64_t whole(double value) {
  return static_cast<int64_t>(std::nearbyint(value));
}

// %.10g drops trailing zeros, so 2.5 shows as "2.5" and not "2.5000000000".
std::string decimal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", value);
  return text;
}

}  // namespace

CurrentProtection::CurrentProtection(link::ControllerLink& link, double magnetizingOutput,
                                     int32_t servoInterruptTime)
    : m_link(link), m_magnetizingOutput(magnetizingOutput), m_servoInterruptTime(servoInterruptTime) {}

// The magnitude of the magnetizing and torque components. For example, 5 V with no magnetizing
// gives 16383.5, which rounds half to even to 16384.
double CurrentProtection::outputLimit(double maxDacVolts, double magnetizingOutput) {
  const double torqueOutput = maxDacVolts * kFullOutput / kFullOutputVolts;
  return double(whole(std::sqrt(magnetizingOutput * magnetizingOutput + torqueOutput * torqueOutput)));
}

// For example, 10 A continuous on 30 A instantaneous gives 32767 * 10 / 30 = 10922.33, so 10922.
double CurrentProtection::continuousLimit(double continuousA, double instantaneousA) {
  // On the full scale of the output, not on Ix69: the current limits are the amplifier's.
  return double(whole(continuousA * kFullOutput / instantaneousA));
}

double CurrentProtection::integratedCurrentLimit(double ix69, double ix57, double magnetizingOutput,
                                                 double seconds, int32_t servoInterruptTime) {
  // Without a servo period the factory one stands in, rather than a division by zero.
  const int32_t i10 = servoInterruptTime == 0 ? kFactoryServoInterruptTime : servoInterruptTime;
  // Servo cycles per second. With the factory period, 8388608000 / 3713707 is about 2258.8.
  // std::abs keeps a negative I10 from giving a negative count.
  const double cyclesPerSecond = 1000.0 * kServoUnitsPerMs / std::abs(double(i10));
  // The squared output above the continuous level while the output sits at its limit.
  const double excess = magnetizingOutput * magnetizingOutput + ix69 * ix69 - ix57 * ix57;
  // For example, Ix69 16384, Ix57 10922, no magnetizing, 2 s and the factory period give 149145372
  // / 2^30 * 2 * 2258.8, which is about 627.5, so 628.
  return double(whole(excess / kIntegratorScale * seconds * cyclesPerSecond));
}

std::optional<CurrentProtectionSettings> CurrentProtection::accept(int motor,
                                                                   const CurrentProtectionEntries& entries,
                                                                   CurrentProtectionAnswers& answers) {
  link::Dialogs& dialogs = m_link.dialogs();
  const double volts = entryValue(entries.maxDacVolts);
  const double instantaneous = entryValue(entries.instantaneousLimitA);
  const double continuous = entryValue(entries.continuousLimitA);
  const double seconds = entryValue(entries.maxInstantaneousTimeS);
  // An empty or unreadable field reads 0 and stops here, before answers are overwritten, so the
  // earlier answers stay.
  if (volts == 0.0 || instantaneous == 0.0 || continuous == 0.0 || seconds == 0.0) {
    dialogs.ShowMessage(texts::kInvalidSelection, texts::kInvalidSelectionTitle, link::style::kStop);
    return std::nullopt;
  }
  // The answers are kept from here on, even when a later check rejects the entries.
  answers = {volts, instantaneous, continuous, seconds};

  const int exclamation = link::style::kExclamation;
  const int question = link::style::kYesNo + link::style::kExclamation;
  auto bad = [&](const char* text) { dialogs.ShowMessage(text, texts::kBadValueTitle, exclamation); };
  auto warn = [&](const char* text) { dialogs.ShowMessage(text, texts::kWarningTitle, exclamation); };
  auto proceed = [&](const char* text) {
    return dialogs.ShowMessage(text, texts::kWarningTitle, question) == link::answer::kYes;
  };

  // The comma operator shows the message, then returns std::nullopt.
  if (volts > kFullOutputVolts) return bad(texts::kDacAboveTen), std::nullopt;
  // Zero was already rejected above, so only negative voltages reach this check.
  if (volts <= 0.0) return bad(texts::kDacNotPositive), std::nullopt;
  CurrentProtectionSettings s;
  const double ix69 = outputLimit(volts, m_magnetizingOutput);
  // An oversized Ix69 is clamped to 32767 with a message, and accept goes on.
  s.ix69 = ix69 > kFullOutput ? int32_t(kFullOutput) : int32_t(ix69);
  if (ix69 > kFullOutput) bad(texts::kIx69TooLarge);

  // Equal limits are rejected as well. A negative continuous limit passes here and is caught two
  // checks later.
  if (!(instantaneous > continuous)) return bad(texts::kInstantaneousNotLarger), std::nullopt;
  // Answering No keeps the window open, and Yes goes on to the next check.
  if (continuous > kCautiousContinuousA && !proceed(texts::kContinuousLarge)) return std::nullopt;
  if (continuous < 0.0) return warn(texts::kContinuousNegative), std::nullopt;
  s.ix57 = int32_t(continuousLimit(continuous, instantaneous));

  if (seconds > kCautiousTimeS && !proceed(texts::kTimeLarge)) return std::nullopt;
  if (seconds < 0.0) return warn(texts::kTimeNegative), std::nullopt;
  // Uses the clamped Ix69, not the raw result.
  const double ix58 =
      integratedCurrentLimit(s.ix69, s.ix57, m_magnetizingOutput, seconds, m_servoInterruptTime);
  // Too large clamps with a warning and goes on, while too small ends the run. When Ix69 does not
  // exceed Ix57 and there is no magnetizing output, the excess is at most 0, so the run ends here.
  if (ix58 > kLargestIx58) {
    warn(texts::kIx58TooLarge);
    s.ix58 = kLargestIx58;
  } else if (ix58 < 1.0) {
    return warn(texts::kIx58TooSmall), std::nullopt;
  } else {
    s.ix58 = int32_t(ix58);
  }
  // This can still fire when Ix58 is at least 1, because a large magnetizing output can make the
  // excess positive even with Ix69 below Ix57.
  if (s.ix69 < s.ix57) return bad(texts::kLimitsTooClose), std::nullopt;

  const std::string m = std::to_string(motor);
  // Without an open controller the values are still computed, reported and returned, but not sent.
  if (m_link.isOpen()) {
    // For motor 1 and Ix69 16384, this sends "I169=16384".
    m_link.SendCommand("I" + m + "69=" + std::to_string(s.ix69));
    m_link.SendCommand("I" + m + "57=" + std::to_string(s.ix57));
    m_link.SendCommand("I" + m + "58=" + std::to_string(s.ix58));
  }
  dialogs.ShowMessage("The following I variables were set; I" + m + "69 = " + std::to_string(s.ix69) + ", I" +
                          m + "57 = " + std::to_string(s.ix57) + ", I" + m + "58 = " + std::to_string(s.ix58),
                      texts::kNoticeTitle, link::style::kInformation);
  return s;
}

std::array<std::string, 4> answerTexts(const CurrentProtectionAnswers& answers) {
  // 0 means not answered, so it shows as an empty field rather than "0".
  auto text = [](double v) { return v == 0.0 ? std::string() : decimal(v); };
  return {text(answers.maxDacVolts), text(answers.instantaneousLimitA), text(answers.continuousLimitA),
          text(answers.maxInstantaneousTimeS)};
}

}  // namespace kelvane::tuning
