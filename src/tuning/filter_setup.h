#pragma once
// The low-pass and notch filter windows' core: the proposed and actual columns, the design from the fields,
// writing a filter with its corrected proportional gain, and removing it again. Only one filter can be in
// place: a new one is refused while the motor's D1 is not 0.

#include <array>
#include <string>

#include "tuning/filter_design.h"
#include "tuning/tuning_common.h"

namespace kelvane::tuning {

enum class FilterKind { LowPass, Notch };

inline constexpr int kFilterRows = 6;
// Suffix of each row: Kp, N1, N2, D1, D2, Ts.
inline constexpr std::array<int, kFilterRows> kFilterSuffixes = {30, 36, 37, 38, 39, 60};
using FilterColumn = std::array<std::string, kFilterRows>;

struct LowPassFields {
  bool secondOrder = false;
  std::string cutoff = "100";  // [Hz]
};

struct NotchFields {
  std::string resonance = "50";  // [Hz]
  bool automatic = false;
  std::string zeroFrequency;  // [Hz]
  std::string zeroDamping;
  std::string poleFrequency;  // [Hz]
  std::string poleDamping;
};

class FilterSetup {
 public:
  FilterSetup(link::ControllerLink& link, FilterKind kind);

  std::string title() const;
  // "I" + motor + "30 - Kp" ... "60 - Ts".
  std::array<std::string, kFilterRows> rowLabels() const;

  // On activation: reads the actual column; with a filter in place the user is told and the filter buttons
  // are disabled.
  void activate();
  // The low-pass window repeats the check when a filter order is chosen.
  void checkForPresentFilter();
  bool filterButtonsEnabled() const { return m_buttonsEnabled; }

  LowPassFields& lowPass() { return m_lowPass; }
  NotchFields& notch() { return m_notch; }
  // Calculates the proposed column from the fields; implement = true also writes the filter. False when a
  // field was refused (the user was told).
  bool design(bool implement);
  void removeFilter();
  // Closing the window: the kill button reads "Kill Motor #m" again.
  void close();

  const FilterColumn& proposed() const { return m_proposed; }
  const FilterColumn& actual() const { return m_actual; }
  const FilterCoefficients& coefficients() const { return m_coefficients; }
  KillToggle& killToggle() { return m_kill; }

 private:
  void refreshActual();
  bool designLowPass(double kp, double ts);
  bool designNotch(double kp, double ts);
  void write();
  bool refuse(const char* text, const char* title);

  link::ControllerLink& m_link;
  FilterKind m_kind;
  LowPassFields m_lowPass;
  NotchFields m_notch;
  FilterColumn m_proposed;
  FilterColumn m_actual;
  FilterCoefficients m_coefficients;
  double m_ix60 = 0;
  bool m_buttonsEnabled = true;
  KillToggle m_kill;
};

// A coefficient as sent to the controller (enough digits to keep the filter's zeros and poles where
// designed).
std::string coefficientText(double value);

}  // namespace kelvane::tuning
