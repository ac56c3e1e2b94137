/*
 * Estimates a frequency response and its coherence by Welch averaging. The signals are cut into
 * overlapping segments, and each segment is detrended, windowed and transformed with FFTW. Auto-
 * and cross-spectra of a reference, an input and an output are summed over the segments. The
 * response at each bin is the reference-to-output cross spectrum divided by the reference-to-input
 * one; estimateResponse uses the input as its own reference. Every SegmentTransform makes and
 * destroys its plan under the one shared planner lock, while execution runs without it.
 */
#include "tuning/transfer_estimate.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>

namespace kelvane::tuning {
namespace {

// FFTW's planner is not re-entrant; plans are made and destroyed under one lock, executed without it.
std::mutex& plannerMutex() {
  // A function-local static is created on first use, so the lock exists before any transform needs
  // it.
  static std::mutex m;
  return m;
}

// A real-to-complex transform of one segment length, with its own buffers.
class SegmentTransform {
 public:
  explicit SegmentTransform(std::size_t n) : m_n(n) {
    // fftw_alloc gives the aligned buffers FFTW plans for; a real input of n samples yields n/2+1
    // complex bins.
    m_in = fftw_alloc_real(n);
    m_out = fftw_alloc_complex(n / 2 + 1);
    std::lock_guard lock(plannerMutex());
    m_plan = fftw_plan_dft_r2c_1d(static_cast<int>(n), m_in, m_out, FFTW_ESTIMATE);
  }
  ~SegmentTransform() {
    {
      std::lock_guard lock(plannerMutex());
      fftw_destroy_plan(m_plan);
    }
    fftw_free(m_in);
    fftw_free(m_out);
  }
  // Copies would free the same buffers and destroy the same plan twice.
  SegmentTransform(const SegmentTransform&) = delete;
  SegmentTransform& operator=(const SegmentTransform&) = delete;

  // The windowed, detrended segment's spectrum into `spectrum` (bins 0..n/2).
  void transform(std::span<const double> segment, const std::vector<double>& window, Detrend kind,
                 std::vector<std::complex<double>>& spectrum) {
    // The segment and window must both hold exactly m_n values; detrend writes the input buffer
    // that the plan reads.
    detrend(segment, kind);
    for (std::size_t i = 0; i < m_n; ++i) m_in[i] *= window[i];
    fftw_execute(m_plan);
    spectrum.resize(m_n / 2 + 1);
    for (std::size_t k = 0; k <= m_n / 2; ++k) spectrum[k] = {m_out[k][0], m_out[k][1]};
  }

 private:
  // Copies the segment less its mean or its least-squares line.
  void detrend(std::span<const double> s, Detrend kind) {
    const double n = static_cast<double>(m_n);
    const double meanT = (n - 1) / 2;
    double meanY = 0;
    for (double v : s) meanY += v;
    meanY /= n;
    double sty = 0, stt = 0;
    for (std::size_t i = 0; i < m_n; ++i) {
      const double t = static_cast<double>(i) - meanT;
      sty += t * (s[i] - meanY);
      stt += t * t;
    }
    // The mean is always removed, while the slope is removed only for Linear and needs more than
    // one sample. Example: 1, 2, 3 detrended linearly gives mean 2, slope 1, and all zeros.
    const double slope = stt > 0 && kind == Detrend::Linear ? sty / stt : 0;
    for (std::size_t i = 0; i < m_n; ++i) m_in[i] = s[i] - meanY - slope * (static_cast<double>(i) - meanT);
  }

  std::size_t m_n;
  double* m_in = nullptr;
  fftw_complex* m_out = nullptr;
  fftw_plan m_plan = nullptr;
};

// These are sums over segments rather than means: the response ratio and the coherence are
// unchanged by dividing every sum by the same count.
struct Averages {
  std::vector<double> rr, xx, yy;
  std::vector<std::complex<double>> rx, ry;
  std::size_t segments = 0;
};

// Sums of the segment spectra products of r, x and y (x and y may be the same span as r).
Averages average(std::span<const double> r, std::span<const double> x, std::span<const double> y,
                 const WelchSettings& s) {
  Averages a;
  const std::size_t n = s.segmentLength;
  const std::size_t bins = n / 2 + 1;
  a.rr.assign(bins, 0);
  a.xx.assign(bins, 0);
  a.yy.assign(bins, 0);
  a.rx.assign(bins, {});
  a.ry.assign(bins, {});
  const double overlap = std::clamp(s.overlap, 0.0, 0.9);
  // Overlap is clamped to 0..0.9, and the hop is at least one sample. Example: n = 256 with
  // overlap 0.5 gives a hop of 128; with overlap 0.9 it gives lround(25.6) = 26.
  const std::size_t hop = std::max<std::size_t>(1, static_cast<std::size_t>(std::lround(n * (1 - overlap))));
  const std::vector<double> window = windowCoefficients(s.window, n);
  SegmentTransform fft(n);
  std::vector<std::complex<double>> R, X, Y;
  // Only whole segments are used. Example: 1000 samples with n = 256 and a hop of 128 give
  // segments starting at 0, 128, ... 640, six in all, and samples from 896 on are unused.
  for (std::size_t start = 0; start + n <= r.size(); start += hop) {
    fft.transform(r.subspan(start, n), window, s.detrend, R);
    fft.transform(x.subspan(start, n), window, s.detrend, X);
    fft.transform(y.subspan(start, n), window, s.detrend, Y);
    for (std::size_t k = 0; k < bins; ++k) {
      a.rr[k] += std::norm(R[k]);
      a.xx[k] += std::norm(X[k]);
      a.yy[k] += std::norm(Y[k]);
      a.rx[k] += std::conj(R[k]) * X[k];
      a.ry[k] += std::conj(R[k]) * Y[k];
    }
    ++a.segments;
  }
  return a;
}

double coherenceOf(std::complex<double> cross, double autoA, double autoB) {
  const double d = autoA * autoB;
  // Clamped so rounding cannot push it outside 0..1; it is 0 when either auto spectrum is zero.
  return d > 0 ? std::clamp(std::norm(cross) / d, 0.0, 1.0) : 0.0;
}

bool usable(std::size_t length, std::size_t other, std::size_t other2, const WelchSettings& s,
            double sampleRateHz) {
  // Fails for segments under 8 samples, for signals of unequal length or shorter than one segment,
  // and for a rate that is not positive; a failed check gives an empty response.
  return s.segmentLength >= 8 && length >= s.segmentLength && length == other && length == other2 &&
         sampleRateHz > 0;
}

}  // namespace

double FrequencyResponse::magnitudeDb(std::size_t i) const {
  const double m = std::abs(response[i]);
  // A zero magnitude gives -400 dB, a finite floor instead of minus infinity.
  return m > 0 ? 20.0 * std::log10(m) : -400.0;
}

double FrequencyResponse::phaseDeg(std::size_t i) const {
  return std::arg(response[i]) * 180.0 / std::numbers::pi;
}

std::vector<double> windowCoefficients(SpectralWindow window, std::size_t length) {
  std::vector<double> w(length, 1.0);
  if (window == SpectralWindow::Hann) {
    for (std::size_t i = 0; i < length; ++i)
      w[i] =
          0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(length));
  }
  return w;
}

FrequencyResponse estimateResponseThrough(std::span<const double> reference, std::span<const double> input,
                                          std::span<const double> output, double sampleRateHz,
                                          const WelchSettings& settings) {
  FrequencyResponse out;
  if (!usable(reference.size(), input.size(), output.size(), settings, sampleRateHz)) return out;
  const Averages a = average(reference, input, output, settings);
  // Equal data pointers mark the single-input case, where the coherence is that of input and
  // output alone.
  const bool direct = reference.data() == input.data();
  const std::size_t n = settings.segmentLength;
  for (std::size_t k = 1; k <= n / 2; ++k) {
    // Bin 0 (DC) is skipped. Example: at 1000 Hz with n = 256, the bins are 3.906 Hz apart, up to
    // 500 Hz.
    out.frequencyHz.push_back(sampleRateHz * static_cast<double>(k) / static_cast<double>(n));
    out.response.push_back(std::abs(a.rx[k]) > 0 ? a.ry[k] / a.rx[k] : std::complex<double>{});
    const double ry = coherenceOf(a.ry[k], a.rr[k], a.yy[k]);
    // With a separate reference, the coherence is the product of reference-output and
    // reference-input coherences.
    out.coherence.push_back(direct ? ry : ry * coherenceOf(a.rx[k], a.rr[k], a.xx[k]));
  }
  out.segments = a.segments;
  out.sampleRateHz = sampleRateHz;
  return out;
}

FrequencyResponse estimateResponse(std::span<const double> input, std::span<const double> output,
                                   double sampleRateHz, const WelchSettings& settings) {
  return estimateResponseThrough(input, input, output, sampleRateHz, settings);
}

std::vector<double> unwrappedPhaseDeg(const FrequencyResponse& r) {
  std::vector<double> phase(r.size());
  double offset = 0;
  for (std::size_t i = 0; i < r.size(); ++i) {
    const double p = r.phaseDeg(i);
    if (i > 0) {
      const double previous = phase[i - 1] - offset;
      // The previous raw phase is recovered with the offset as it stands, so each jump past 180
      // degrees shifts the offset by 360. Example: raw 170 then -175 differ by -345, so the offset
      // becomes +360 and the second point is drawn at 185.
      if (p - previous > 180) offset -= 360;
      if (p - previous < -180) offset += 360;
    }
    phase[i] = p + offset;
  }
  return phase;
}

}  // namespace kelvane::tuning
