#include "tuning/loop_response.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kelvane::tuning {
namespace {

constexpr double k2pow19 = 524288.0;
constexpr double k2pow23 = 8388608.0;
constexpr double kServoUnitsPerS = 8388608.0 * 1000.0;  // I10 counts 1/8388608 ms

std::complex<double> zInverse(const LoopSettings& loop, double hz) {
  return std::polar(1.0, -2.0 * std::numbers::pi * hz * loop.updatePeriodS());
}

// The error and feed-forward paths together, as they act on the command.
std::complex<double> commandPath(const ControllerPaths& c) {
  return c.error + c.forward;
}
// The error and velocity feedback paths together, as they act on the actual position.
std::complex<double> positionPath(const ControllerPaths& c) {
  return c.error + c.feedback;
}

}  // namespace

double LoopSettings::updatePeriodS() const {
  return (ix60 + 1) * i10 / kServoUnitsPerS;
}

std::complex<double> filterResponse(const LoopSettings& loop, double hz) {
  const std::complex<double> zi = zInverse(loop, hz);
  return (1.0 + loop.n1 * zi + loop.n2 * zi * zi) / (1.0 + loop.d1 * zi + loop.d2 * zi * zi);
}

ControllerPaths controllerPaths(const LoopSettings& loop, double hz) {
  const std::complex<double> zi = zInverse(loop, hz);
  const std::complex<double> difference = 1.0 - zi;  // counts per update from positions
  const double gain = loop.ix30 / k2pow19;
  ControllerPaths c;
  // The integrator sums the error every update, this one's included.
  const std::complex<double> integral =
      std::abs(difference) > 0 ? loop.ix33 / k2pow23 / difference : std::complex<double>{};
  c.error = gain * loop.ix08 * (1.0 + integral);
  c.feedback = gain * loop.ix09 * loop.ix31 / 128.0 * difference;
  c.forward = gain * loop.ix08 * loop.ix32 / 128.0 * difference;
  return c;
}

std::complex<double> closedLoopFromPlant(std::complex<double> plant, const LoopSettings& loop, double hz,
                                         bool withFilter) {
  const ControllerPaths c = controllerPaths(loop, hz);
  const std::complex<double> pf = plant * (withFilter ? filterResponse(loop, hz) : 1.0);
  return pf * commandPath(c) / (1.0 + pf * positionPath(c));
}

std::complex<double> plantFromClosedLoop(std::complex<double> closedLoop, const LoopSettings& loop,
                                         double hz) {
  const ControllerPaths c = controllerPaths(loop, hz);
  const std::complex<double> f = filterResponse(loop, hz);
  const std::complex<double> d = f * (commandPath(c) - closedLoop * positionPath(c));
  return std::abs(d) > 0 ? closedLoop / d : std::complex<double>{};
}

LoopOverlay loopOverlay(const FrequencyResponse& measured, MeasuredKind kind, const LoopSettings& loop) {
  LoopOverlay o;
  for (std::size_t i = 0; i < measured.size(); ++i) {
    const double hz = measured.frequencyHz[i];
    const std::complex<double> plant = kind == MeasuredKind::Plant
                                           ? measured.response[i]
                                           : plantFromClosedLoop(measured.response[i], loop, hz);
    o.filter.push_back(filterResponse(loop, hz));
    o.withFilter.push_back(closedLoopFromPlant(plant, loop, hz, true));
    o.withoutFilter.push_back(closedLoopFromPlant(plant, loop, hz, false));
  }
  return o;
}

namespace {

struct Trend {
  std::vector<std::size_t> index;  // bins used
  std::vector<double> residual;    // [dB] above the fitted slope
  double slopeDbPerDecade = 0;
};

Trend trendOf(const FrequencyResponse& r, double loHz, double hiHz, double minCoherence) {
  Trend t;
  std::vector<double> x, y;
  for (std::size_t i = 0; i < r.size(); ++i) {
    const double f = r.frequencyHz[i];
    if (f < loHz || f > hiHz || r.coherence[i] < minCoherence || std::abs(r.response[i]) <= 0) continue;
    t.index.push_back(i);
    x.push_back(std::log10(f));
    y.push_back(r.magnitudeDb(i));
  }
  const double n = static_cast<double>(x.size());
  if (x.size() < 3) return {};
  double mx = 0, my = 0;
  for (std::size_t i = 0; i < x.size(); ++i) mx += x[i], my += y[i];
  mx /= n;
  my /= n;
  double sxy = 0, sxx = 0;
  for (std::size_t i = 0; i < x.size(); ++i)
    sxy += (x[i] - mx) * (y[i] - my), sxx += (x[i] - mx) * (x[i] - mx);
  const double slope = sxx > 0 ? sxy / sxx : 0;
  t.slopeDbPerDecade = slope;
  for (std::size_t i = 0; i < x.size(); ++i) t.residual.push_back(y[i] - my - slope * (x[i] - mx));
  return t;
}

// Offset (-0.5..0.5 bins) of the top (or bottom) of a parabola through three points.
double vertexOffset(double a, double b, double c) {
  const double d = a - 2 * b + c;
  return d != 0 ? std::clamp(0.5 * (a - c) / d, -0.5, 0.5) : 0.0;
}

// A second-order mode fitted to the response around a frequency. The rigid-body slope is taken out first
// (compensation: the double or single integrator, in its sampled form when the sample rate is known), then
// G ~ (a v^2 + b v + c) / (v^2 + d v + e) is fitted by linear least squares on N - G D = 0. For a sampled
// response v = z^-1 and the poles and zeros map back through s = ln(z) / T, which a held output leaves exact
// for the poles; otherwise v = s scaled by the centre frequency. A plant of a motor and a load on a spring,
// less its rigid-body slope, is of this form, so its poles give the resonance where the magnitude's own peak
// leans with the damping.
struct ModeFit {
  bool ok = false;
  double poleHz = 0;
};

// [Hz] of the roots of p v^2 + q v + r (v = z^-1 or the scaled s); 0 when they are real or missing.
double rootHz(double p, double q, double r, bool sampled, double scale) {
  using cd = std::complex<double>;
  if (p == 0) return 0;
  const cd disc = std::sqrt(cd(q * q - 4 * p * r, 0));
  const cd root = (-q + disc) / (2 * p);
  if (std::abs(root.imag()) < 1e-12 * std::max(1.0, std::abs(root))) return 0;
  if (!sampled) return std::abs(root) * scale / (2 * std::numbers::pi);
  // v = z^-1: the root in z is 1 / v; s = ln(z) / T, and scale holds 1 / T.
  return std::abs(std::log(1.0 / root)) * scale / (2 * std::numbers::pi);
}

ModeFit fitMode(const FrequencyResponse& r, double centreHz, int compensation, double minCoherence) {
  constexpr int kUnknowns = 5;
  constexpr double kFitSpan = 1.3;  // the bins within this factor of the centre
  const bool sampled = r.sampleRateHz > 0;
  double m[kUnknowns][kUnknowns + 1] = {};
  int used = 0;
  for (std::size_t i = 0; i < r.size(); ++i) {
    const double f = r.frequencyHz[i];
    if (f < centreHz / kFitSpan || f > centreHz * kFitSpan || r.coherence[i] < minCoherence) continue;
    const double w = 2 * std::numbers::pi * f;
    std::complex<double> v, integrator;
    if (sampled) {
      v = std::polar(1.0, -w / r.sampleRateHz);  // z^-1
      integrator = 1.0 - v;                      // a sampled integrator's inverse, up to a constant
    } else {
      v = std::complex<double>(0, f / centreHz);
      integrator = std::complex<double>(0, w);
    }
    std::complex<double> g = r.response[i] * std::pow(integrator, compensation);
    // A held output through a double integrator adds a zero at z = -1: take it out with the poles.
    if (sampled && compensation == 2) g /= 1.0 + v;
    // Unknowns a, b, c, d, e: a v^2 + b v + c - g d v - g e v^2 = g (sampled: the denominator 1 + d v + e
    // v^2) or a v^2 + b v + c - g d v - g e = g v^2 (continuous: v^2 + d v + e).
    const std::complex<double> row[kUnknowns] = {v * v, v, 1.0, -g * v, sampled ? -g * v * v : -g};
    const std::complex<double> rhs = sampled ? g : g * v * v;
    const double scale = 1.0 / std::max(std::abs(g), 1e-300);  // each bin counts alike whatever its size
    for (int part = 0; part < 2; ++part) {
      double a[kUnknowns];
      for (int k = 0; k < kUnknowns; ++k) a[k] = (part == 0 ? row[k].real() : row[k].imag()) * scale;
      const double b = (part == 0 ? rhs.real() : rhs.imag()) * scale;
      for (int j = 0; j < kUnknowns; ++j) {
        for (int k = 0; k < kUnknowns; ++k) m[j][k] += a[j] * a[k];
        m[j][kUnknowns] += a[j] * b;
      }
    }
    ++used;
  }
  ModeFit fit;
  if (used < 8) return fit;
  // Gaussian elimination with partial pivoting.
  for (int c = 0; c < kUnknowns; ++c) {
    int pivot = c;
    for (int j = c + 1; j < kUnknowns; ++j)
      if (std::abs(m[j][c]) > std::abs(m[pivot][c])) pivot = j;
    if (std::abs(m[pivot][c]) < 1e-300) return fit;
    for (int k = 0; k <= kUnknowns; ++k) std::swap(m[c][k], m[pivot][k]);
    for (int j = 0; j < kUnknowns; ++j) {
      if (j == c) continue;
      const double factor = m[j][c] / m[c][c];
      for (int k = c; k <= kUnknowns; ++k) m[j][k] -= factor * m[c][k];
    }
  }
  double x[kUnknowns];
  for (int k = 0; k < kUnknowns; ++k) x[k] = m[k][kUnknowns] / m[k][k];
  const double scale = sampled ? r.sampleRateHz : 2 * std::numbers::pi * centreHz;
  // Denominator: sampled 1 + d v + e v^2, continuous v^2 + d v + e.
  fit.poleHz = sampled ? rootHz(x[4], x[3], 1.0, true, scale) : rootHz(1.0, x[3], x[4], false, scale);
  fit.ok = fit.poleHz > 0;
  return fit;
}

// Features of one sign (+1 peaks, -1 dips) of the residual, judged within a factor 1.5 in frequency.
std::vector<ResponseFeature> extremes(const FrequencyResponse& r, const Trend& t, int sign, double minDb,
                                      double minCoherence) {
  constexpr double kSpan = 1.5;
  constexpr double kMinBothSidesDb = 2.0;
  std::vector<ResponseFeature> found;
  const auto& res = t.residual;
  for (std::size_t k = 1; k + 1 < res.size(); ++k) {
    const double v = sign * res[k];
    if (!(v >= sign * res[k - 1] && v > sign * res[k + 1])) continue;
    const double f = r.frequencyHz[t.index[k]];
    double left = v, right = v;
    bool hasLeft = false, hasRight = false, highest = true;
    for (std::size_t j = 0; j < res.size(); ++j) {
      const double fj = r.frequencyHz[t.index[j]];
      if (j == k || fj < f / kSpan || fj > f * kSpan) continue;
      const double w = sign * res[j];
      if (w > v) highest = false;
      if (fj < f) left = std::min(left, w), hasLeft = true;
      if (fj > f) right = std::min(right, w), hasRight = true;
    }
    if (!highest || !hasLeft || !hasRight) continue;
    // A resonance of a motor-side encoder sits between its anti-resonance (deep on one side) and a response
    // only a few dB lower on the other: it must stand out clearly on one side and at least a little on both.
    const double prominence = v - std::min(left, right);
    if (prominence < minDb || v - std::max(left, right) < kMinBothSidesDb) continue;
    const std::size_t i = t.index[k];
    // Both neighbours must be vouched for too: a lone bin that passes is noise more often than a mode.
    if (t.index[k - 1] + 1 != i || t.index[k + 1] != i + 1) continue;
    // Between the bins on the response less its rigid-body slope (whole powers of the frequency).
    const int compensation = std::clamp(static_cast<int>(std::lround(-t.slopeDbPerDecade / 20)), 0, 2);
    auto level = [&](std::size_t j) {
      return r.magnitudeDb(j) + 20.0 * compensation * std::log10(r.frequencyHz[j]);
    };
    // The trend's slope is not the rigid body's, so the extreme of the level may lie a few bins away.
    std::size_t top = i;
    for (std::size_t j = i; j > 1 && r.frequencyHz[j - 1] > 0.9 * f; --j)
      if (sign * level(j - 1) > sign * level(top)) top = j - 1;
    for (std::size_t j = i; j + 2 < r.size() && r.frequencyHz[j + 1] < 1.1 * f; ++j)
      if (sign * level(j + 1) > sign * level(top)) top = j + 1;
    const double offset = vertexOffset(level(top - 1), level(top), level(top + 1));
    const double step = r.frequencyHz[top + 1] - r.frequencyHz[top];
    double hz = r.frequencyHz[top] + offset * step;
    // The fitted mode, where it agrees with the bins, places the feature between them.
    const ModeFit fit = fitMode(r, f, compensation, minCoherence);
    // Only the poles: a held output leaves them where they were, but moves the zeros.
    if (sign > 0 && fit.ok && std::abs(fit.poleHz - f) < 0.15 * f) hz = fit.poleHz;
    found.push_back({hz, r.magnitudeDb(i), prominence});
  }
  std::sort(found.begin(), found.end(), [](const ResponseFeature& a, const ResponseFeature& b) {
    return a.prominenceDb > b.prominenceDb;
  });
  return found;
}

}  // namespace

ResponseFeatures findFeatures(const FrequencyResponse& r, double loHz, double hiHz, double minProminenceDb,
                              double minCoherence) {
  const Trend t = trendOf(r, loHz, hiHz, minCoherence);
  return {extremes(r, t, 1, minProminenceDb, minCoherence),
          extremes(r, t, -1, minProminenceDb, minCoherence)};
}

ClosedLoopFigures closedLoopFigures(const std::vector<double>& frequencyHz,
                                    const std::vector<std::complex<double>>& response, double loHz) {
  ClosedLoopFigures out;
  std::size_t first = 0;
  while (first < frequencyHz.size() && frequencyHz[first] < loHz) ++first;
  if (first >= frequencyHz.size()) return out;
  auto db = [&](std::size_t i) { return 20.0 * std::log10(std::max(std::abs(response[i]), 1e-20)); };
  const double level = db(first);
  out.peakDb = 0;
  out.peakHz = frequencyHz[first];
  for (std::size_t i = first; i < frequencyHz.size(); ++i) {
    if (db(i) - level > out.peakDb) out.peakDb = db(i) - level, out.peakHz = frequencyHz[i];
    if (!out.bandwidthHz && i > first && db(i) < level - 3) {
      const double a = db(i - 1) - (level - 3), b = db(i) - (level - 3);
      const double u = a != b ? a / (a - b) : 0.0;
      out.bandwidthHz = frequencyHz[i - 1] + u * (frequencyHz[i] - frequencyHz[i - 1]);
    }
  }
  return out;
}

}  // namespace kelvane::tuning
