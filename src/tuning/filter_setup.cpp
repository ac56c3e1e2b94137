/*
 * Drives a low-pass or notch filter window for the current motor. activate reads Kp, N1, N2, D1,
 * D2 and Ix60 into the actual column and disables the filter buttons while D1 is not 0. design
 * parses the fields, computes coefficients from the controller's Ix30, Ix60 and I10, fills the
 * proposed column and, when implementing, writes them. removeFilter restores the unfiltered Kp and
 * zeroes the coefficients, and every refusal shows a stop dialog.
 */
#include "tuning/filter_setup.h"

#include <cmath>
#include <cstdio>

#include "link/command_text.h"
#include "link/controller_link.h"
#include "link/dialogs.h"
#include "tuning/tuning_results.h"
#include "tuning/tuning_texts.h"

namespace kelvane::tuning {

namespace {

std::string wholeText(double value) {
  char text[32];
  // nearbyint rounds halves to even; the zero test turns a negative zero into 0, so "-0" is never
  // sent.
  std::snprintf(text, sizeof text, "%.0f", std::nearbyint(value) == 0 ? 0.0 : std::nearbyint(value));
  return text;
}

}  // namespace

std::string coefficientText(double value) {
  if (value == 0) return "0";
  char text[40];
  // Prints ten decimals, then drops trailing zeros and a bare point: -0.782 prints as
  // -0.7820000000 and leaves -0.782.
  std::snprintf(text, sizeof text, "%.10f", value);
  std::string s = text;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

FilterSetup::FilterSetup(link::ControllerLink& link, FilterKind kind)
    : m_link(link), m_kind(kind), m_kill(link.CurrentMotor()) {}

std::string FilterSetup::title() const {
  const std::string m = std::to_string(m_link.CurrentMotor());
  return m_kind == FilterKind::LowPass ? "Low Pass Filter Setup for Motor #" + m
                                       : "Notch Filter Setup for Motor #" + m;
}

std::array<std::string, kFilterRows> FilterSetup::rowLabels() const {
  const std::string i = "I" + std::to_string(m_link.CurrentMotor());
  return {i + "30 - Kp", i + "36 - N1", i + "37 - N2", i + "38 - D1", i + "39 - D2", i + "60 - Ts"};
}

bool FilterSetup::refuse(const char* text, const char* title) {
  // Returning false lets each validation step end its caller with return refuse(...).
  m_link.dialogs().ShowMessage(text, title, link::style::kStop);
  return false;
}

void FilterSetup::refreshActual() {
  if (!m_link.isOpen()) return;
  for (int row = 0; row < kFilterRows; ++row) {
    m_actual[static_cast<size_t>(row)] =
        queryIVariable(m_link, m_link.CurrentMotor(), kFilterSuffixes[static_cast<size_t>(row)]);
  }
}

void FilterSetup::checkForPresentFilter() {
  if (!m_link.isOpen()) return;
  // Index 3 is D1 (suffix 38). A reply that is not a number counts as a filter in place, so the
  // buttons stay off.
  if (parseNumber(m_actual[3]).value_or(1) != 0) {
    m_link.dialogs().ShowMessage(texts::kRemovePreviousFilter, texts::kNotice, link::style::kInformation);
    m_buttonsEnabled = false;
  } else {
    m_buttonsEnabled = true;
  }
}

void FilterSetup::activate() {
  // The kill toggle moves to the current motor before reading, and the check then runs on the
  // fresh readings.
  m_kill.follow(m_link.CurrentMotor());
  refreshActual();
  checkForPresentFilter();
}

bool FilterSetup::designLowPass(double kp, double ts) {
  const auto cutoff = parseNumber(m_lowPass.cutoff);
  if (!cutoff) return refuse(texts::kInvalidFormat, texts::kInvalidFormatTitle);
  // A cutoff at or below 0 Hz has no filter behind it (and 0 divides by zero).
  if (*cutoff <= 0) return refuse(texts::kCutoffPositive, texts::kBadValue);
  m_coefficients =
      m_lowPass.secondOrder ? secondOrderLowPass(kp, *cutoff, ts) : firstOrderLowPass(kp, *cutoff, ts);
  return true;
}

bool FilterSetup::designNotch(double kp, double ts) {
  const auto resonance = parseNumber(m_notch.resonance);
  if (!resonance) return refuse(texts::kInvalidFormat, texts::kInvalidFormatTitle);
  if (*resonance < 1 || *resonance > 100000) return refuse(texts::kResonantRange, texts::kBadValue);
  NotchFrequencies f;
  // The automatic choice is written back into the fields so the user sees it: a 50 Hz resonance
  // gives zeros at 45 Hz and poles at 72 Hz, with 72.5 rounding to even.
  if (m_notch.automatic) {
    f = automaticNotch(*resonance);
    m_notch.zeroFrequency = plainNumber(f.zeroHz);
    m_notch.zeroDamping = plainNumber(f.zeroDamping);
    m_notch.poleFrequency = plainNumber(f.poleHz);
    m_notch.poleDamping = plainNumber(f.poleDamping);
  } else {
    const auto fz = parseNumber(m_notch.zeroFrequency);
    const auto zz = parseNumber(m_notch.zeroDamping);
    const auto fp = parseNumber(m_notch.poleFrequency);
    const auto zp = parseNumber(m_notch.poleDamping);
    if (!fz || !zz || !fp || !zp) return refuse(texts::kInvalidFormat, texts::kInvalidFormatTitle);
    f = {*fz, *zz, *fp, *zp};
  }
  // Automatic and typed values pass the same ranges, so an automatic notch above about 69000 Hz is
  // refused at its 1.45 times higher pole.
  for (double hz : {f.zeroHz, f.poleHz}) {
    if (hz < 1 || hz > 100000) return refuse(texts::kFrequencyRange, texts::kBadValue);
  }
  for (double zeta : {f.zeroDamping, f.poleDamping}) {
    if (zeta < 0.001 || zeta > 2.0) return refuse(texts::kDampingRatioRange, texts::kBadValue);
  }
  m_coefficients = notchFilter(kp, f, ts);
  return true;
}

bool FilterSetup::design(bool implement) {
  const int motor = m_link.CurrentMotor();
  // Only one filter at a time: a filter in place is removed first, or the gain it corrected would be
  // corrected again and its removal could not give the original back.
  if (implement && m_link.isOpen()) {
    refreshActual();
    checkForPresentFilter();
    if (!m_buttonsEnabled) return false;
  }
  // When implementing, the check above has just confirmed that no filter is in place, so this Ix30
  // is the unfiltered gain that gets corrected.
  const double kp = readLongIVariable(m_link, motor * 100 + 30, 0);
  m_ix60 = readShortIVariable(m_link, motor * 100 + 60, 0);
  const int i10 = readLongIVariable(m_link, 10, 10);
  const double ts = loopSamplePeriodS(m_ix60, i10);
  const bool ok = m_kind == FilterKind::LowPass ? designLowPass(kp, ts) : designNotch(kp, ts);
  if (!ok) return false;
  const auto& c = m_coefficients;
  // The Ts row shows Ix60 itself, not the period in seconds; Kp is shown rounded as it will be
  // written.
  m_proposed = {wholeText(c.kp),   plainNumber(c.n1), plainNumber(c.n2),
                plainNumber(c.d1), plainNumber(c.d2), plainNumber(m_ix60)};
  // With the link closed, only the proposed column is filled.
  if (implement && m_link.isOpen()) write();
  return true;
}

void FilterSetup::write() {
  const int motor = m_link.CurrentMotor();
  const auto& c = m_coefficients;
  // Kp goes first, then N1, N2, D1 and D2 as Ix36 to Ix39.
  m_link.SendCommand(link::IVariableName(motor, 30) + "=" + wholeText(c.kp));
  const double values[] = {c.n1, c.n2, c.d1, c.d2};
  for (int i = 0; i < 4; ++i) {
    m_link.SendCommand(link::IVariableName(motor, 36 + i) + "=" +
                       link::PointDecimal(coefficientText(values[i])));
  }
  refreshActual();
  // The filter now in place blocks another until it is removed.
  m_buttonsEnabled = parseNumber(m_actual[3]).value_or(1) == 0;
}

void FilterSetup::close() {
  m_kill.reset(m_link.CurrentMotor());
}

void FilterSetup::removeFilter() {
  if (!m_link.isOpen()) return;
  const int motor = m_link.CurrentMotor();
  auto number = [&](int suffix) { return parseNumber(queryIVariable(m_link, motor, suffix)).value_or(0); };
  const double d1 = number(38);
  const double d2 = number(39);
  // Reads the controller directly rather than the actual column; when D1 and D2 are both 0, or
  // unreadable, there is nothing to undo.
  if (d1 == 0 && d2 == 0) return;
  const double kp = number(30);
  const double n1 = number(36);
  const double n2 = number(37);
  const Removal removal = tuning::removeFilter(kp, n1, n2, d1, d2);
  if (removal.replacedTooHigh) {
    const std::string m = std::to_string(motor);
    m_link.dialogs().ShowMessage("Calculated proportional gain (I" + m +
                                     "30) is set too high. It will be replaced with more conservative value.",
                                 texts::kNotice, link::style::kInformation);
  }
  const int first = motor * 100 + 36;
  // One range command zeroes Ix36 to Ix39 (motor 2 sends I236..239=0), and the restored Kp
  // follows.
  m_link.SendCommand("I" + std::to_string(first) + ".." + std::to_string(first + 3) + "=0");
  m_link.SendCommand(link::IVariableName(motor, 30) + "=" + wholeText(removal.kp));
  refreshActual();
  // Once D1 reads 0, the check re-enables the filter buttons.
  checkForPresentFilter();
}

}  // namespace kelvane::tuning
