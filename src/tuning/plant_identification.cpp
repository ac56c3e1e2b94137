#include "tuning/plant_identification.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelvane::tuning {

namespace {

constexpr double kServoUnitsPerMs = 8388608.0;

// d(k) = |p(k) - p(k-1)|, indexed from 1 like the samples (d[0] and d[1] unused: d starts at k = 2).
std::vector<double> positionSteps(const std::vector<float>& p) {
  std::vector<double> d(p.size() + 1, 0.0);
  for (size_t k = 2; k <= p.size(); ++k) d[k] = std::fabs(double(p[k - 1]) - double(p[k - 2]));
  return d;
}

Identified identifyTorque(const ExcitationRecord& r, const std::vector<double>& d, double dmax) {
  const size_t n = r.position.size();
  // The fit window ends at the last sample before the speed passes half its largest value: the drive is
  // still undisturbed by friction and the end of the excitation there.
  size_t k1 = n;
  for (size_t k = 2; k <= n; ++k) {
    if (d[k] > dmax / 2) {
      k1 = k - 1;
      break;
    }
  }
  double sum = 0;
  for (size_t k = 2; k <= k1; ++k) sum += d[k];
  const double md = sum / double(k1);
  const double mk = double(k1) / 2.0;
  double num = 0, den = 0;
  for (size_t k = 2; k <= k1; ++k) {
    num += (d[k] - md) * (double(k) - mk);
    den += (double(k) - mk) * (double(k) - mk);
  }
  const double slope = num / den;  // [cts per sample^2]
  const double servoMs = r.servoInterruptTime / kServoUnitsPerMs;
  const double e = std::fabs(r.excitation);
  Identified out;
  out.gain = slope * 1000000.0 / (e * r.gatherPeriod * r.gatherPeriod * servoMs * servoMs);
  return out;
}

Identified identifyVelocity(const ExcitationRecord& r, const std::vector<double>& d, double dmax) {
  const size_t n = r.position.size();
  const double servoMs = r.servoInterruptTime / kServoUnitsPerMs;
  const double v = d[n - 1];  // the settled speed at the end [cts per sample]
  size_t k2 = 0;
  for (size_t k = 2; k <= n; ++k) {
    if (d[k] > 0.63 * dmax) {
      k2 = k;
      break;
    }
  }
  Identified out;
  out.gain = v * 1000.0 / (std::fabs(r.excitation) * r.gatherPeriod * servoMs);
  out.timeConstant = double(k2) * r.servoInterruptTime * r.gatherPeriod / 8388608000.0;
  return out;
}

}  // namespace

double travelOf(const std::vector<float>& position) {
  if (position.empty()) return 0;
  return std::fabs(double(position.back()) - double(position.front()));
}

Identified identifyPlant(AmplifierMode mode, const ExcitationRecord& record) {
  if (record.position.size() < 2) return {std::numeric_limits<double>::quiet_NaN(), 0};
  const auto d = positionSteps(record.position);
  const double dmax = *std::max_element(d.begin() + 2, d.end());
  return mode == AmplifierMode::Torque ? identifyTorque(record, d, dmax) : identifyVelocity(record, d, dmax);
}

}  // namespace kelvane::tuning
