// A notch at the resonance of a two-mass plant, with the coefficients of the notch filter design, damps the
// ringing of a step response that rings without it.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>

#include "physics_test_support.h"

namespace kelvane::sim {
namespace {

using test::send;

constexpr double kPi = std::numbers::pi;

struct Biquad {
  double kp, n1, n2, d1, d2;
};

// The notch design: zeros at 0.9 fr (damping 0.1), poles at 1.45 fr (damping 0.8), Kp corrected so the loop
// gain at low frequency stays.
Biquad notchFor(double kp, double fr, double ts) {
  const double fz = std::round(0.9 * fr), zz = 0.1, fp = std::nearbyint(1.45 * fr), zp = 0.8;
  const double wz = 2 * kPi * fz * ts, wp = 2 * kPi * fp * ts;
  const double nz = 1 + wz * wz + 2 * zz * wz, dp = 1 + wp * wp + 2 * zp * wp;
  return {kp * fp * fp / (fz * fz) * nz / dp, -(2 + 2 * zz * wz) / nz, 1 / nz, -(2 + 2 * zp * wp) / dp,
          1 / dp};
}

// The largest distance from the target during [fromMs, toMs) after a 10000-count step.
double ringing(Controller& c, const Biquad& f, double kd, double fromMs, double toMs) {
  std::ostringstream gains;
  gains.precision(10);
  gains << "I130=" << std::lround(f.kp) << " I131=" << std::lround(kd) << " I136=" << f.n1 << " I137=" << f.n2
        << " I138=" << f.d1 << " I139=" << f.d2 << " I132=0 I133=0 I111=0 I169=32767";
  send(c, gains.str());
  send(c, "#1j/");
  c.advance(10);
  send(c, "I119=0 I122=1000000 #1j=10000");
  double worst = 0;
  const auto from = std::lround(fromMs / c.servoPeriodMs()), to = std::lround(toMs / c.servoPeriodMs());
  for (long k = 1; k < to; ++k) {
    c.advance(1);
    if (k >= from) worst = std::max(worst, std::abs(test::number(c, "#1p") - 10000));
  }
  return worst;
}

TEST(NotchFilter, DampsTheRingingAtTheResonance) {
  std::ifstream in(std::string(KELVANE_PLANTS_DIR) + "/two_mass.json");
  const std::string plant((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const double servoMs = 3713707.0 / 8388608.0, k = 10000, bw = 6.3, zeta = 0.7, fr = 90;
  const double s = 4 * kPi * kPi * bw * bw;
  const double kp = s * 524288 / (96 * k), kd = 4 * kPi * zeta * bw * 128 * 96 / (0.001 * 96 * s * servoMs);

  test::PlantController plain(plant);
  const double without = ringing(*plain, {kp, 0, 0, 0, 0}, kd, 600, 900);
  test::PlantController notched(plant);
  const double with = ringing(*notched, notchFor(kp, fr, servoMs / 1000), kd, 600, 900);
  EXPECT_GT(without, 100);
  EXPECT_LT(with, 5);
}

}  // namespace
}  // namespace kelvane::sim
