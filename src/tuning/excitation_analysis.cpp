#include "tuning/excitation_analysis.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace kelvane::tuning {

namespace {

// Least squares of y against up to three regressors; a parameter switched off in `use` stays 0.
struct Rows {
  std::vector<std::array<double, 3>> x;
  std::vector<double> y;
};

std::array<double, 3> solve(const Rows& rows, const std::array<bool, 3>& use) {
  std::array<std::array<double, 4>, 3> m{};
  for (size_t r = 0; r < rows.y.size(); ++r) {
    for (int i = 0; i < 3; ++i) {
      if (!use[i]) continue;
      for (int j = 0; j < 3; ++j)
        if (use[j]) m[i][j] += rows.x[r][i] * rows.x[r][j];
      m[i][3] += rows.x[r][i] * rows.y[r];
    }
  }
  for (int i = 0; i < 3; ++i)
    if (!use[i]) m[i][i] = 1;
  // Gaussian elimination with partial pivoting on the 3 x 3 normal equations.
  for (int c = 0; c < 3; ++c) {
    int pivot = c;
    for (int r = c + 1; r < 3; ++r)
      if (std::fabs(m[r][c]) > std::fabs(m[pivot][c])) pivot = r;
    std::swap(m[c], m[pivot]);
    if (m[c][c] == 0) return {NAN, NAN, NAN};
    for (int r = 0; r < 3; ++r) {
      if (r == c) continue;
      const double f = m[r][c] / m[c][c];
      for (int k = c; k < 4; ++k) m[r][k] -= f * m[c][k];
    }
  }
  return {m[0][3] / m[0][0], m[1][3] / m[1][1], m[2][3] / m[2][2]};
}

double dot(const std::array<double, 3>& a, const std::array<double, 3>& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The record as distance travelled from the start in the direction of the excitation [cts].
std::vector<double> travelled(const std::vector<float>& position) {
  std::vector<double> q(position.size());
  if (position.empty()) return q;
  const double sign = position.back() >= position.front() ? 1.0 : -1.0;
  for (size_t k = 0; k < q.size(); ++k) q[k] = sign * (double(position[k]) - double(position.front()));
  return q;
}

}  // namespace

std::optional<double> ringingFrequency(const std::vector<double>& residual, double sampleS) {
  const size_t n = residual.size();
  if (n < 24 || sampleS <= 0) return std::nullopt;
  const double duration = double(n) * sampleS;
  const double low = 2.0 / duration;
  const double high = 0.25 / sampleS;
  // Whole counts: the rounding of each position leaves the central-difference speed an error whose tone at
  // w = 2 pi f T reaches |sin w| / pi cts per sample (the fundamental of a count's rounding sawtooth, held
  // the whole record when the speed keeps one fraction of a count per sample, as a slowly accelerating
  // motor's does). Near the top of the band that is 0.3 cts per sample: a mode must stand above it, and above
  // 0.2.
  const auto floorOfCounts = [sampleS](double hz) {
    return std::max(0.2, std::fabs(std::sin(2 * std::numbers::pi * hz * sampleS)) / std::numbers::pi);
  };
  std::vector<double> amplitudes;
  double best = 0, bestHz = 0, bestOverCounts = 0;
  for (double hz = low; hz <= high; hz += 1.0) {
    double re = 0, im = 0;
    const double w = 2 * std::numbers::pi * hz * sampleS;
    for (size_t k = 0; k < n; ++k) {
      re += residual[k] * std::cos(w * double(k));
      im += residual[k] * std::sin(w * double(k));
    }
    const double a = 2.0 * std::hypot(re, im) / double(n);
    amplitudes.push_back(a);
    if (a / floorOfCounts(hz) > bestOverCounts) {
      bestOverCounts = a / floorOfCounts(hz);
      best = a;
      bestHz = hz;
    }
  }
  if (amplitudes.size() < 8) return std::nullopt;
  std::nth_element(amplitudes.begin(), amplitudes.begin() + amplitudes.size() / 2, amplitudes.end());
  const double floor = amplitudes[amplitudes.size() / 2];
  // A mode stands above what the counts' rounding can make, and well above the rest of the spectrum.
  if (bestOverCounts < 1.0 || best < 5.0 * floor) return std::nullopt;
  return bestHz;
}

TorqueFit fitTorqueRecord(const std::vector<float>& position, double excitation, double sampleS) {
  TorqueFit fit;
  const auto q = travelled(position);
  const size_t n = q.size();
  const double e = std::fabs(excitation);
  if (n < 12 || e <= 0 || sampleS <= 0) return fit;
  // Speed at sample k [cts per sample], central difference.
  std::vector<double> v(n, 0.0);
  for (size_t k = 1; k + 1 < n; ++k) v[k] = (q[k + 1] - q[k - 1]) / 2;
  // The push ends where the braking starts: the last sample of the top speed's plateau (viscous friction
  // holds the speed flat, and whole counts make any sample of the plateau the largest).
  size_t peak = size_t(std::max_element(v.begin(), v.end()) - v.begin());
  if (v[peak] <= 0) return fit;
  const double plateau = v[peak] - std::max(1.5, 0.02 * v[peak]);
  while (peak + 2 < n && v[peak + 1] >= plateau) ++peak;
  // The push from the first sample, the braking from two samples after the turn of the output until the
  // motor has nearly stopped (stiction near rest is not viscous). The switch itself is left out.
  Rows rows;
  std::vector<size_t> index;
  std::vector<int> phase;
  const size_t a = 1;
  for (size_t k = a + 1; k + 2 < peak; ++k) {
    const double t = double(k - a);
    rows.x.push_back({t, -t, -(q[k] - q[a])});
    rows.y.push_back(v[k] - v[a]);
    index.push_back(k);
    phase.push_back(0);
  }
  const size_t b = peak + 2;
  for (size_t k = b + 1; k + 1 < n && v[k] > 0.1 * v[peak]; ++k) {
    const double t = double(k - b);
    rows.x.push_back({-t, -t, -(q[k] - q[b])});
    rows.y.push_back(v[k] - v[b]);
    index.push_back(k);
    phase.push_back(1);
  }
  if (rows.y.size() < 8) return fit;
  const bool braked = std::count(phase.begin(), phase.end(), 1) >= 4;
  // Without a braking stretch, drive and dry friction cannot be told apart.
  std::array<bool, 3> use{true, braked, true};
  auto theta = solve(rows, use);
  if (braked && theta[1] < 0) {
    use[1] = false;
    theta = solve(rows, use);
  }
  if (theta[2] < 0) {
    use[2] = false;
    theta = solve(rows, use);
  }
  if (!std::isfinite(theta[0]) || theta[0] <= 0) return fit;
  double squares = 0;
  std::vector<double> pushResidual;
  for (size_t r = 0; r < rows.y.size(); ++r) {
    const double miss = rows.y[r] - dot(rows.x[r], theta);
    squares += miss * miss;
    if (phase[r] == 0) pushResidual.push_back(miss);
  }
  const double perUnit = theta[0] / e;  // [cts per sample^2 per output unit]
  fit.valid = true;
  fit.gain = perUnit / (sampleS * sampleS);
  fit.coulomb = theta[1] / perUnit;
  fit.viscous = theta[2] / sampleS;
  fit.peakSpeed = v[peak] / sampleS;
  fit.residual = std::sqrt(squares / double(rows.y.size())) / v[peak];
  fit.resonanceHz = ringingFrequency(pushResidual, sampleS);
  return fit;
}

VelocityFit fitVelocityRecord(const std::vector<float>& position, double excitation, double sampleS) {
  VelocityFit fit;
  const auto q = travelled(position);
  const size_t n = q.size();
  const double e = std::fabs(excitation);
  if (n < 16 || e <= 0 || sampleS <= 0) return fit;
  // Straight lines through the last quarter and the quarter before it: position = speed x (t - lag).
  auto line = [&](size_t from, size_t to, double& slope, double& intercept) {
    double st = 0, sq = 0, stt = 0, stq = 0;
    const double count = double(to - from);
    for (size_t k = from; k < to; ++k) {
      st += double(k);
      sq += q[k];
      stt += double(k) * double(k);
      stq += double(k) * q[k];
    }
    slope = (count * stq - st * sq) / (count * stt - st * st);
    intercept = (sq - slope * st) / count;
  };
  const size_t quarter = n / 4;
  double tailSpeed = 0, tailIntercept = 0, earlierSpeed = 0, earlierIntercept = 0;
  line(n - quarter, n, tailSpeed, tailIntercept);
  line(n - 2 * quarter, n - quarter, earlierSpeed, earlierIntercept);
  if (!(tailSpeed > 0)) return fit;
  fit.valid = true;
  fit.settled = std::fabs(tailSpeed - earlierSpeed) <= 0.03 * tailSpeed;
  fit.speed = tailSpeed / sampleS;
  fit.gain = fit.speed / e;
  // A first-order lag settled: the position trails the settled speed's line by the time constant.
  fit.timeConstant = std::max(0.0, -tailIntercept / tailSpeed) * sampleS;
  std::vector<double> residual;
  const double tau = fit.timeConstant / sampleS;
  for (size_t k = 1; k + 1 < n; ++k) {
    const double model = tailSpeed * (tau > 0 ? 1 - std::exp(-double(k) / tau) : 1.0);
    residual.push_back((q[k + 1] - q[k - 1]) / 2 - model);
  }
  fit.resonanceHz = ringingFrequency(residual, sampleS);
  return fit;
}

}  // namespace kelvane::tuning
