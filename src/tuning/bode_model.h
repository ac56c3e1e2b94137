#pragma once
// What the Bode view shows for one frequency-response measurement, computed without any widget: the measured
// magnitude, phase and coherence, the filter's own response and the loop's response with and without it,
// the marked resonances and the closed-loop read-out. Also the CSV file of the measurement.

#include <string>
#include <vector>

#include "tuning/frequency_response_run.h"
#include "tuning/loop_response.h"

namespace kelvane::tuning {

struct BodeCurve {
  std::string legend;
  std::vector<double> magnitudeDb;
  std::vector<double> phaseDeg;  // unwrapped
};

struct BodeMarker {
  double hz = 0;
  double magnitudeDb = 0;
  std::string label;  // "Resonance 90.1 Hz"
};

struct BodeModel {
  std::string title;                       // "Motor #1 plant (output -> position)"
  std::string magnitudeUnit;               // "dB re 1 cts/output unit" or "dB re 1 cts/cts"
  std::vector<double> frequencyHz;         // [Hz]
  BodeCurve measured;                      // what was measured
  std::vector<double> coherence;           // 0..1
  std::vector<BodeCurve> overlays;         // the filter, the closed loop with and without it
  std::vector<BodeMarker> resonances;      // marked peaks, most prominent first
  std::vector<BodeMarker> antiResonances;  // marked dips
  std::string readout;                     // "Closed loop: -3 dB bandwidth 14.2 Hz, peak 3.1 dB at 20.5 Hz"
};

// Builds the view of a completed measurement of `motor`.
BodeModel buildBodeModel(const SweepOutcome& outcome, MeasuredKind kind, int motor);

// "frequency [Hz],magnitude [<magnitudeUnit>],phase [deg],coherence [0..1]", one line per frequency. False
// when the file cannot be written.
bool saveBodeCsv(const std::string& path, const BodeModel& model);

// The notch window's resonance field for a marked peak: whole hertz.
std::string notchResonanceText(double hz);

}  // namespace kelvane::tuning
