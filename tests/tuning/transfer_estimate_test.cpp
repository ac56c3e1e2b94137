// The frequency-response estimate against systems whose response is known exactly: a resonant filter driven
// by noise, with noise on its output, with a drift, and inside a feedback loop.

#include "tuning/transfer_estimate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

namespace kelvane::tuning {
namespace {

constexpr double kRate = 2000.0;  // [Hz]

// A resonant second-order section y[k] = b0 x[k] + b1 x[k-1] + b2 x[k-2] - a1 y[k-1] - a2 y[k-2].
struct Biquad {
  double b0, b1, b2, a1, a2;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  double step(double x) {
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1, x1 = x, y2 = y1, y1 = y;
    return y;
  }
  std::complex<double> at(double hz) const {
    const auto zi = std::polar(1.0, -2 * std::numbers::pi * hz / kRate);
    return (b0 + b1 * zi + b2 * zi * zi) / (1.0 + a1 * zi + a2 * zi * zi);
  }
};

// Poles at 120 Hz with radius 0.98: a 12 dB-or-so resonance.
Biquad resonance() {
  const double r = 0.98, w = 2 * std::numbers::pi * 120 / kRate;
  return {0.2, 0.1, 0.05, -2 * r * std::cos(w), r * r};
}

std::vector<double> noise(std::size_t n, unsigned seed, double sigma = 1.0) {
  std::mt19937 gen(seed);
  std::normal_distribution<double> d(0.0, sigma);
  std::vector<double> v(n);
  for (double& x : v) x = d(gen);
  return v;
}

WelchSettings settings(std::size_t n = 1024) {
  WelchSettings s;
  s.segmentLength = n;
  return s;
}

TEST(SpectralEstimate, ResonantFilterDrivenByNoiseMatchesItsResponse) {
  Biquad b = resonance();
  const auto x = noise(64 * 1024, 1);
  std::vector<double> y;
  for (double v : x) y.push_back(b.step(v));
  const auto r = estimateResponse(x, y, kRate, settings());
  ASSERT_EQ(r.size(), 512u);
  EXPECT_NEAR(r.frequencyHz.front(), kRate / 1024, 1e-9);
  EXPECT_NEAR(r.frequencyHz.back(), kRate / 2, 1e-9);
  EXPECT_EQ(r.segments, 127u);  // half-overlapping segments of 1024
  for (std::size_t i = 0; i + 1 < r.size(); ++i) {
    const auto truth = b.at(r.frequencyHz[i]);
    EXPECT_NEAR(r.magnitudeDb(i), 20 * std::log10(std::abs(truth)), 0.5) << r.frequencyHz[i];
    EXPECT_NEAR(std::remainder(r.phaseDeg(i) - std::arg(truth) * 180 / std::numbers::pi, 360.0), 0, 3)
        << r.frequencyHz[i];
    // A little below 1 only at the resonance, where the window's spread meets the response's steep slopes.
    EXPECT_GT(r.coherence[i], 0.95) << r.frequencyHz[i];
  }
}

TEST(SpectralEstimate, NoiseOnTheOutputLowersCoherenceWhereTheSignalIsSmall) {
  Biquad b = resonance();
  const auto x = noise(64 * 1024, 2);
  const auto n = noise(x.size(), 3, 0.3);
  std::vector<double> y;
  for (std::size_t k = 0; k < x.size(); ++k) y.push_back(b.step(x[k]) + n[k]);
  const auto r = estimateResponse(x, y, kRate, settings());
  auto binOf = [&](double hz) { return static_cast<std::size_t>(std::lround(hz * 1024 / kRate)) - 1; };
  // At the resonance the output stands far above the noise; at 800 Hz the filter passes little.
  EXPECT_GT(r.coherence[binOf(120)], 0.95);
  EXPECT_LT(r.coherence[binOf(800)], 0.8);
  // Where the output still stands above the noise the estimate stays right: the noise is not correlated
  // with the input.
  EXPECT_NEAR(r.magnitudeDb(binOf(120)), 20 * std::log10(std::abs(b.at(r.frequencyHz[binOf(120)]))), 0.5);
}

TEST(SpectralEstimate, DriftOfTheOutputDoesNotLeakIntoTheLowBins) {
  Biquad b = resonance();
  const auto x = noise(32 * 1024, 4);
  std::vector<double> y;
  for (std::size_t k = 0; k < x.size(); ++k) y.push_back(b.step(x[k]) + 0.05 * static_cast<double>(k));
  const auto r = estimateResponse(x, y, kRate, settings());
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_NEAR(r.magnitudeDb(i), 20 * std::log10(std::abs(b.at(r.frequencyHz[i]))), 0.5) << r.frequencyHz[i];
  }
}

// Inside a loop u = r - c y with noise on y, the loop feeds the noise into u: S_uy / S_uu then leans towards
// -1/c, while the estimate through r is the plant.
TEST(SpectralEstimate, ThroughTheReferenceALoopDoesNotBiasThePlant) {
  const auto r = noise(256 * 1024, 5);
  const auto n = noise(r.size(), 6, 5.0);
  Biquad plant = resonance();
  constexpr double c = 0.1;
  std::vector<double> u, y;
  double measured = 0;
  for (std::size_t k = 0; k < r.size(); ++k) {
    u.push_back(r[k] - c * measured);
    measured = plant.step(u.back()) + n[k];
    y.push_back(measured);
  }
  const auto through = estimateResponseThrough(r, u, y, kRate, settings());
  const auto direct = estimateResponse(u, y, kRate, settings());
  // Away from the resonance the noise the loop feeds back outweighs the plant's own output in u.
  for (double hz : {60.0, 300.0}) {
    const std::size_t bin = static_cast<std::size_t>(std::lround(hz * 1024 / kRate)) - 1;
    const double truth = 20 * std::log10(std::abs(plant.at(through.frequencyHz[bin])));
    EXPECT_NEAR(through.magnitudeDb(bin), truth, 2.0) << hz;
    EXPECT_GT(std::abs(direct.magnitudeDb(bin) - truth), 10.0) << hz;
  }
}

TEST(SpectralEstimate, TooShortOrUnequalSignalsGiveNothing) {
  const auto x = noise(1000, 7);
  EXPECT_EQ(estimateResponse(x, x, kRate, settings(1024)).size(), 0u);
  const auto longer = noise(2048, 8);
  EXPECT_EQ(estimateResponse(longer, std::span<const double>(longer).first(2000), kRate, settings()).size(),
            0u);
  EXPECT_EQ(estimateResponse(longer, longer, 0.0, settings()).size(), 0u);
}

TEST(SpectralEstimate, PhaseUnwrapsAcrossTheTurn) {
  // A pure delay of 5 samples: the phase falls straight through -180 deg several times.
  const auto x = noise(16 * 1024, 9);
  std::vector<double> y(x.size(), 0.0);
  for (std::size_t k = 5; k < x.size(); ++k) y[k] = x[k - 5];
  const auto r = estimateResponse(x, y, kRate, settings());
  const auto phase = unwrappedPhaseDeg(r);
  for (std::size_t i = 0; i < r.size(); i += 37) {
    EXPECT_NEAR(phase[i], -360.0 * 5 * r.frequencyHz[i] / kRate, 2.0) << r.frequencyHz[i];
  }
}

}  // namespace
}  // namespace kelvane::tuning
