#pragma once
// What the frequency response of a loop tells: resonance peaks and anti-resonances, the closed loop's -3 dB
// bandwidth and peak, and the responses the controller's own law gives with and without its filter
// (Ix36..Ix39), computed from a measured plant or closed loop and the gains the controller holds.

#include <complex>
#include <optional>
#include <vector>

#include "tuning/transfer_estimate.h"

namespace kelvane::tuning {

// The position loop as the controller holds it (Ix30..Ix39, Ix08, Ix09, Ix60, I10).
struct LoopSettings {
  double ix30 = 2000, ix31 = 1280, ix32 = 1280, ix33 = 0;
  double ix08 = 96, ix09 = 96;
  double n1 = 0, n2 = 0, d1 = 0, d2 = 0;  // Ix36..Ix39
  double ix60 = 0;
  int i10 = 3713707;
  bool hasFilter() const { return d1 != 0 || d2 != 0 || n1 != 0 || n2 != 0; }
  double updatePeriodS() const;  // (Ix60 + 1) servo cycles [s]
};

// The filter (1 + N1 z^-1 + N2 z^-2) / (1 + D1 z^-1 + D2 z^-2) at f [Hz].
std::complex<double> filterResponse(const LoopSettings& loop, double hz);
// The controller from following error to output [output units per count], without the filter: the
// proportional and integral paths; and from actual position (the velocity feedback path), and the command's
// velocity feed-forward.
struct ControllerPaths {
  std::complex<double> error;     // u per count of following error
  std::complex<double> feedback;  // u per count of actual position (velocity feedback, subtracted)
  std::complex<double> forward;   // u per count of command (velocity feed-forward)
};
ControllerPaths controllerPaths(const LoopSettings& loop, double hz);

// Closed loop (command -> position) from the plant P (position per output unit), with or without the filter.
std::complex<double> closedLoopFromPlant(std::complex<double> plant, const LoopSettings& loop, double hz,
                                         bool withFilter);
// The plant behind a measured closed loop T (taken with the filter the settings hold).
std::complex<double> plantFromClosedLoop(std::complex<double> closedLoop, const LoopSettings& loop,
                                         double hz);

// Responses over the measured frequencies: the filter alone, and the closed loop the gains give with and
// without it.
struct LoopOverlay {
  std::vector<std::complex<double>> filter;
  std::vector<std::complex<double>> withFilter;
  std::vector<std::complex<double>> withoutFilter;
};
enum class MeasuredKind { Plant, ClosedLoop };
LoopOverlay loopOverlay(const FrequencyResponse& measured, MeasuredKind kind, const LoopSettings& loop);

struct ResponseFeature {
  double hz = 0;
  double magnitudeDb = 0;
  double prominenceDb = 0;  // above (peak) or below (dip) the response's trend around it
};
struct ResponseFeatures {
  std::vector<ResponseFeature> resonances;      // peaks, largest first
  std::vector<ResponseFeature> antiResonances;  // dips, deepest first
};
// Peaks and dips that stand out from the response's trend (the slope of log magnitude over log frequency
// fitted over the band) by at least minProminenceDb, where the coherence is at least minCoherence, between
// loHz and hiHz. Frequencies are interpolated between bins.
ResponseFeatures findFeatures(const FrequencyResponse& r, double loHz, double hiHz,
                              double minProminenceDb = 6, double minCoherence = 0.5);

struct ClosedLoopFigures {
  std::optional<double> bandwidthHz;  // first fall to -3 dB below the low-frequency level
  double peakDb = 0;                  // largest magnitude above the low-frequency level
  double peakHz = 0;
};
ClosedLoopFigures closedLoopFigures(const std::vector<double>& frequencyHz,
                                    const std::vector<std::complex<double>>& response, double loHz);

}  // namespace kelvane::tuning
