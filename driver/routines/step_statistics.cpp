#include "step_statistics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

namespace kelvane::driver {
namespace {

constexpr double kRiseLow = 0.1;
constexpr double kRiseHigh = 0.9;
constexpr double kSettlingBand = 0.02;
constexpr double kMinOvershootFraction = 0.001;
constexpr double kMinOvershootCounts = 1.0;

std::size_t tailLength(std::size_t n) {
  return std::max<std::size_t>(1, n / 10);
}

double mean(std::span<const double> values) {
  double sum = 0;
  for (double v : values) sum += v;
  return values.empty() ? 0.0 : sum / static_cast<double>(values.size());
}

// An out-and-back move ends near its start; its outward step is the first half of the record.
std::size_t outwardLength(std::span<const double> rel, std::int32_t stepSize) {
  const std::size_t n = rel.size();
  if (n < 20 || stepSize == 0) return n;
  const std::size_t half = n / 2;
  const std::size_t tail = tailLength(half);
  const double endOfOutward = mean(rel.subspan(half - tail, tail));
  const double endOfRecord = mean(rel.subspan(n - tailLength(n)));
  const double step = std::abs(static_cast<double>(stepSize));
  const bool outwardReached = std::abs(endOfOutward) > 0.5 * step;
  const bool cameBack = std::abs(endOfRecord) < 0.5 * std::abs(endOfOutward);
  return outwardReached && cameBack ? half : n;
}

// Fractional sample index at which z first reaches level, interpolated between the samples either side.
std::optional<double> firstCrossing(const std::vector<double>& z, double level) {
  for (std::size_t k = 0; k < z.size(); ++k) {
    if (z[k] < level) continue;
    if (k == 0) return 0.0;
    return static_cast<double>(k - 1) + (level - z[k - 1]) / (z[k] - z[k - 1]);
  }
  return std::nullopt;
}

// Fractional sample index of the last exit from the band around 1, or empty when the response is outside it
// within the tail (still moving or oscillating at the end of the record).
std::optional<double> lastBandExit(const std::vector<double>& z, std::size_t tailStart) {
  std::size_t lastOut = z.size();
  for (std::size_t k = z.size(); k-- > 0;) {
    if (std::abs(z[k] - 1.0) > kSettlingBand) {
      lastOut = k;
      break;
    }
  }
  if (lastOut == z.size()) return 0.0;  // inside the band from the very first sample
  if (lastOut + 1 >= tailStart) return std::nullopt;
  const double edge = z[lastOut] > 1.0 ? 1.0 + kSettlingBand : 1.0 - kSettlingBand;
  const double frac = (z[lastOut] - edge) / (z[lastOut] - z[lastOut + 1]);
  return static_cast<double>(lastOut) + frac;
}

void deriveFromOvershoot(StepStatistics& s) {
  const double m = *s.overshootPercent / 100.0;
  double zeta = 0.0;  // an overshoot of 100 % or more has no decay a second-order model could explain
  if (m < 1.0) {
    const double l = std::log(m);
    zeta = -l / std::sqrt(std::numbers::pi * std::numbers::pi + l * l);
  }
  s.dampingRatio = zeta;
  const double tpSeconds = *s.peakTimeMs / 1000.0;
  if (tpSeconds > 0) s.naturalFrequencyHz = 1.0 / (2.0 * tpSeconds * std::sqrt(1.0 - zeta * zeta));
}

std::string fixed(const std::string& text) {
  std::string out = text.substr(0, kStatisticTextLength);
  out.resize(kStatisticTextLength, ' ');
  return out;
}

std::string number(const char* format, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

}  // namespace

StepStatistics analyseStep(std::span<const std::int32_t> positions, std::int32_t stepSize,
                           double samplePeriodMs) {
  StepStatistics s;
  if (positions.size() < 2 || !(samplePeriodMs > 0)) return s;

  std::vector<double> rel(positions.size());
  for (std::size_t k = 0; k < positions.size(); ++k)
    rel[k] = static_cast<double>(positions[k]) - static_cast<double>(positions[0]);

  const std::size_t n = outwardLength(rel, stepSize);
  s.analysedSamples = static_cast<int>(n);
  const std::size_t tailStart = n - tailLength(n);
  s.finalValue = mean(std::span<const double>(rel).subspan(tailStart, n - tailStart));

  const double magnitude = std::abs(s.finalValue);
  const double minimumMove = std::max(1.0, 0.01 * std::abs(static_cast<double>(stepSize)));
  if (magnitude < minimumMove) return s;
  s.moved = true;

  // Normalised response: 0 at the start, 1 at the final value, whichever way the motor moved.
  std::vector<double> z(n);
  for (std::size_t k = 0; k < n; ++k) z[k] = rel[k] / s.finalValue;

  const auto low = firstCrossing(z, kRiseLow);
  const auto high = firstCrossing(z, kRiseHigh);
  if (low && high) s.riseTimeMs = (*high - *low) * samplePeriodMs;

  const auto peak = std::max_element(z.begin(), z.end()) - z.begin();
  const double excess = z[peak] - 1.0;
  if (static_cast<std::size_t>(peak) < tailStart && excess >= kMinOvershootFraction &&
      excess * magnitude >= kMinOvershootCounts) {
    s.overshootPercent = 100.0 * excess;
    s.peakTimeMs = static_cast<double>(peak) * samplePeriodMs;
  }

  if (const auto exit = lastBandExit(z, tailStart)) s.settlingTimeMs = *exit * samplePeriodMs;
  if (s.overshootPercent) {
    double tailSwing = 0;  // the largest distance from the final value in the last tenth
    for (std::size_t k = tailStart; k < n; ++k) tailSwing = std::max(tailSwing, std::abs(z[k] - 1.0));
    const bool sustained = !s.settlingTimeMs && tailSwing >= 0.9 * excess;
    s.stepResponse = excess < 1.0 && !sustained;
    if (s.stepResponse) deriveFromOvershoot(s);
  }
  return s;
}

std::array<std::string, 6> statisticTexts(const StepStatistics& s) {
  if (!s.moved) return statisticTexts(s.analysedSamples < 2 ? "too few samples" : "no motion");
  const std::string noOvershoot = s.stepResponse ? "n/a: no overshoot" : "n/a: not a step resp";
  return {
      fixed(s.riseTimeMs ? number("%.1f ms", *s.riseTimeMs) : "not reached"),
      fixed(s.peakTimeMs ? number("%.1f ms", *s.peakTimeMs) : "no overshoot"),
      fixed(s.naturalFrequencyHz ? number("%.2f Hz", *s.naturalFrequencyHz) : noOvershoot),
      fixed(s.overshootPercent ? number("%.1f %%", *s.overshootPercent) : "none"),
      fixed(s.dampingRatio ? number("%.3f", *s.dampingRatio) : noOvershoot),
      fixed(s.settlingTimeMs ? number("%.1f ms", *s.settlingTimeMs) : "not settled"),
  };
}

std::array<std::string, 6> statisticTexts(const std::string& reason) {
  const std::string text = fixed(reason);
  return {text, text, text, text, text, text};
}

}  // namespace kelvane::driver
