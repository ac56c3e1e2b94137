#pragma once
// Filters of the position loop in the controller's coefficients (1 + N1 z^-1 + N2 z^-2) / (1 + D1 z^-1 +
// D2 z^-2) at the loop's sample period, with the proportional gain corrected so that the loop gain at low
// frequency stays the same.

namespace kelvane::tuning {

struct FilterCoefficients {
  double n1 = 0, n2 = 0, d1 = 0, d2 = 0;
  double kp = 0;  // the corrected proportional gain Ix30 (a whole number when written)
};

// Ts [s] of the loop: (Ix60 + 1) x I10 / 8388608 / 1000.
double loopSamplePeriodS(double ix60, int servoInterruptTime);

// First order: tau = 1 / (2 pi fc); second order: damping 1.414 / 2.
FilterCoefficients firstOrderLowPass(double kp, double cutoffHz, double samplePeriodS);
FilterCoefficients secondOrderLowPass(double kp, double cutoffHz, double samplePeriodS);

struct NotchFrequencies {
  double zeroHz = 0;  // lightly damped zero pair
  double zeroDamping = 0;
  double poleHz = 0;  // heavily damped pole pair
  double poleDamping = 0;
};
// The automatic choice around a resonance fr: zeros at 0.9 fr (damping 0.1), poles at 1.45 fr (damping 0.8),
// frequencies rounded to whole hertz (halves to even).
NotchFrequencies automaticNotch(double resonanceHz);
FilterCoefficients notchFilter(double kp, const NotchFrequencies& f, double samplePeriodS);

// Removing a filter: the proportional gain it corrected, back at its unfiltered value.
struct Removal {
  bool needed = false;           // false when D1 = D2 = 0: there is no filter
  double kp = 0;                 // the gain to write
  bool replacedTooHigh = false;  // the gain came out above 8388607 and 50000 stands in
};
Removal removeFilter(double kp, double n1, double n2, double d1, double d2);

}  // namespace kelvane::tuning
