#pragma once
// Frequency-response estimate from sampled signals: Welch-averaged auto- and cross-spectra (segments with a
// window and overlap, each with its linear trend removed), the transfer function as cross- over auto-spectrum
// and the coherence. The transforms come from FFTW3; windowing, averaging and coherence are ours.

#include <complex>
#include <cstddef>
#include <span>
#include <vector>

namespace kelvane::tuning {

enum class SpectralWindow { Rectangular, Hann };
// What is taken out of each segment before its transform: its mean, or its least-squares line (a drift of a
// position over a segment would otherwise leak into every low bin through a tapered window).
enum class Detrend { Mean, Linear };

struct WelchSettings {
  std::size_t segmentLength = 1024;  // [samples]; at least 8
  double overlap = 0.5;              // fraction of a segment shared with the next, 0..0.9
  SpectralWindow window = SpectralWindow::Hann;
  Detrend detrend = Detrend::Linear;
};

// One estimated response: H(f) at each frequency and the coherence of the measurement (0..1).
struct FrequencyResponse {
  std::vector<double> frequencyHz;
  std::vector<std::complex<double>> response;
  std::vector<double> coherence;
  std::size_t segments = 0;  // segments averaged
  double sampleRateHz = 0;   // of the signals the estimate came from

  std::size_t size() const { return frequencyHz.size(); }
  double magnitudeDb(std::size_t i) const;
  double phaseDeg(std::size_t i) const;  // wrapped to -180..180
};

// H = S_xy / S_xx of output y against input x sampled at sampleRateHz; coherence |S_xy|^2 / (S_xx S_yy).
// Bins from the first above 0 Hz to Nyquist. Empty when the signals are shorter than one segment or differ
// in length.
FrequencyResponse estimateResponse(std::span<const double> input, std::span<const double> output,
                                   double sampleRateHz, const WelchSettings& settings);

// The same through a reference r that drives a loop: H = S_ry / S_rx, which leaves out whatever the loop
// feeds back into x from y (noise, quantisation) since that is not correlated with r. Coherence: the product
// of the coherences r -> x and r -> y. With x = r it is estimateResponse(r, y).
FrequencyResponse estimateResponseThrough(std::span<const double> reference, std::span<const double> input,
                                          std::span<const double> output, double sampleRateHz,
                                          const WelchSettings& settings);

// Window coefficients of a segment (periodic Hann: zero at the first sample).
std::vector<double> windowCoefficients(SpectralWindow window, std::size_t length);

// Phase with the jumps of 360 deg taken out along the frequencies [deg], starting in -180..180.
std::vector<double> unwrappedPhaseDeg(const FrequencyResponse& r);

}  // namespace kelvane::tuning
