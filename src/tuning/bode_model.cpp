/*
 * Turns a completed sweep into the data a Bode plot draws. buildBodeModel copies the measured
 * frequencies, coherence and curve. When the response is not empty, it adds the overlays that
 * loopOverlay derives from the loop settings and marks peaks and dips from findFeatures. It then
 * writes a closed-loop read-out from closedLoopFigures. saveBodeCsv writes only the measured
 * curve, and notchResonanceText turns a marker's frequency into the notch window's field.
 */
#include "tuning/bode_model.h"

#include <cmath>
#include <cstdio>
#include <fstream>

namespace kelvane::tuning {
namespace {

// Passed to findFeatures as the least prominence and the least coherence a feature needs to be
// marked.
constexpr double kMinProminenceDb = 6;
constexpr double kMinCoherence = 0.8;
// Features are taken in the order findFeatures returns them, and any past the third are dropped.
constexpr std::size_t kMaxMarkers = 3;

// Parameters the pattern does not use are ignored, and output longer than 159 characters is
// truncated. For example, format("%.1f Hz", 90.06) gives "90.1 Hz".
std::string format(const char* pattern, double a, double b = 0, double c = 0) {
  char text[160];
  std::snprintf(text, sizeof text, pattern, a, b, c);
  return text;
}

// Wraps the values in a FrequencyResponse so its magnitude and phase unwrapping can be reused. The
// frequencies are resized to match, with every entry 0.
BodeCurve curveOf(const std::string& legend, const std::vector<std::complex<double>>& values) {
  FrequencyResponse r;
  r.response = values;
  r.frequencyHz.resize(values.size());
  BodeCurve c{legend, {}, unwrappedPhaseDeg(r)};
  for (std::size_t i = 0; i < values.size(); ++i) c.magnitudeDb.push_back(r.magnitudeDb(i));
  return c;
}

std::vector<BodeMarker> markers(const std::vector<ResponseFeature>& features, const char* name) {
  std::vector<BodeMarker> out;
  for (const ResponseFeature& f : features) {
    if (out.size() == kMaxMarkers) break;
    out.push_back({f.hz, f.magnitudeDb, std::string(name) + " " + format("%.1f Hz", f.hz)});
  }
  return out;
}

}  // namespace

BodeModel buildBodeModel(const SweepOutcome& outcome, MeasuredKind kind, int motor) {
  BodeModel m;
  const bool plant = kind == MeasuredKind::Plant;
  const std::string number = std::to_string(motor);
  m.title = plant ? "Motor #" + number + " plant (output -> position)"
                  : "Motor #" + number + " closed loop (command -> position)";
  m.magnitudeUnit = plant ? "dB re 1 cts/output unit" : "dB re 1 cts/cts";
  const FrequencyResponse& r = outcome.response;
  m.frequencyHz = r.frequencyHz;
  m.coherence = r.coherence;
  m.measured = curveOf("Measured", r.response);
  // An empty response leaves no overlays, markers or read-out, and it keeps front() and back()
  // below off an empty vector.
  if (r.size() == 0) return m;

  const LoopOverlay overlay = loopOverlay(r, kind, outcome.loop);
  if (outcome.loop.hasFilter()) m.overlays.push_back(curveOf("Filter (Ix36-Ix39)", overlay.filter));
  m.overlays.push_back(
      curveOf(outcome.loop.hasFilter() ? "Closed loop with filter" : "Closed loop", overlay.withFilter));
  if (outcome.loop.hasFilter())
    m.overlays.push_back(curveOf("Closed loop without filter", overlay.withoutFilter));

  // Features and the read-out cover the whole measured band.
  const double lo = r.frequencyHz.front(), hi = r.frequencyHz.back();
  const ResponseFeatures features = findFeatures(r, lo, hi, kMinProminenceDb, kMinCoherence);
  m.resonances = markers(features.resonances, "Resonance");
  m.antiResonances = markers(features.antiResonances, "Anti-resonance");

  // The closed loop read-out: measured when the closed loop was measured, else what the gains close.
  const auto& closed = plant ? overlay.withFilter : r.response;
  const ClosedLoopFigures f = closedLoopFigures(r.frequencyHz, closed, lo);
  // When closedLoopFigures finds no -3 dB point, the text names the top of the sweep instead. For
  // example, with hi = 500 it reads "-3 dB bandwidth above 500 Hz".
  m.readout = std::string(plant ? "Closed loop from the gains: " : "Closed loop: ") +
              (f.bandwidthHz ? format("-3 dB bandwidth %.1f Hz", *f.bandwidthHz)
                             : format("-3 dB bandwidth above %.0f Hz", hi)) +
              format(", peak %.1f dB at %.1f Hz", f.peakDb, f.peakHz);
  return m;
}

bool saveBodeCsv(const std::string& path, const BodeModel& model) {
  std::ofstream out(path);
  if (!out) return false;
  out << "frequency [Hz],magnitude [" << model.magnitudeUnit << "],phase [deg],coherence [0..1]\n";
  // Each row indexes the measured curve and the coherence by frequency, so both must hold at least
  // as many entries as frequencyHz.
  for (std::size_t i = 0; i < model.frequencyHz.size(); ++i) {
    char line[128];
    std::snprintf(line, sizeof line, "%.4f,%.4f,%.3f,%.4f\n", model.frequencyHz[i],
                  model.measured.magnitudeDb[i], model.measured.phaseDeg[i], model.coherence[i]);
    out << line;
  }
  // Flushing first lets a failed write show in the stream state that is returned.
  out.flush();
  return static_cast<bool>(out);
}

std::string notchResonanceText(double hz) {
  // std::lround rounds half away from zero, so 90.5 Hz becomes "91".
  return std::to_string(static_cast<long long>(std::lround(hz)));
}

}  // namespace kelvane::tuning
