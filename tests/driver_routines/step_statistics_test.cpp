// Step statistics against closed-form responses and hand-made records, through the C entry point the plots
// use.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include "vexalink_routines.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr std::int32_t kI10 = 3713707;  // factory servo period, 0.4427 ms
// One servo cycle in ms: 3713707 / 8388608 = 0.44271.
constexpr double kServoMs = kI10 / 8388608.0;

// The six texts the entry point writes, in the order of its output arguments.
struct Texts {
  std::string rise, peak, frequency, overshoot, damping, settling;
};

// Calls the C entry point with six 32-byte buffers filled with 'x' and no terminator. A text reads
// as exactly 20 characters only if the function wrote 20 characters followed by a NUL, so a short
// text or a missing terminator fails the check.
Texts statistics(const std::vector<std::int32_t>& positions, std::int32_t step, std::int32_t i19 = 1,
                 std::int32_t* status = nullptr) {
  char b[6][32];
  for (auto& t : b) std::fill(std::begin(t), std::end(t), 'x');
  const auto r = CalculateStepStatistics(positions.data(), static_cast<std::int32_t>(positions.size()), step,
                                         kI10, i19, b[0], b[1], b[2], b[3], b[4], b[5]);
  if (status) *status = r;
  for (auto& t : b) EXPECT_EQ(std::string(t).size(), 20u) << "each text is exactly 20 characters";
  return {b[0], b[1], b[2], b[3], b[4], b[5]};
}

// std::stod reads the leading number and ignores a unit after it, such as " ms"; a text that
// starts with words, such as "none", throws instead.
double value(const std::string& text) {
  return std::stod(text);
}

// Drops the spaces that pad a text to 20 characters; an all-space text gives npos + 1 = 0 and so
// an empty string.
std::string trimmed(const std::string& text) {
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// Samples f(t) [t in ms] every i19 servo cycles, rounded to counts, shifted by start.
std::vector<std::int32_t> sample(const std::function<double(double)>& f, double durationMs, double start = 0,
                                 std::int32_t i19 = 1) {
  std::vector<std::int32_t> out;
  // Sample spacing in ms: at I19 = 5 it is 5 * 0.44271 = 2.21 ms. A 400 ms record at I19 = 1 holds
  // about 904 samples, both ends included.
  const double ts = i19 * kServoMs;
  for (double t = 0; t <= durationMs; t += ts)
    out.push_back(static_cast<std::int32_t>(std::lround(start + f(t))));
  return out;
}

// Underdamped second-order step response; zeta must stay below 1, since otherwise sqrt(1 - zeta *
// zeta) is NaN or a division by zero.
std::function<double(double)> secondOrder(double step, double zeta, double fnHz) {
  return [=](double tMs) {
    const double t = tMs / 1000, wn = 2 * kPi * fnHz, wd = wn * std::sqrt(1 - zeta * zeta);
    return step * (1 - std::exp(-zeta * wn * t) *
                           (std::cos(wd * t) + zeta / std::sqrt(1 - zeta * zeta) * std::sin(wd * t)));
  };
}

// First-order response, reaching 63 % of the step after one tau.
std::function<double(double)> firstOrder(double step, double tauMs) {
  return [=](double t) { return step * (1 - std::exp(-t / tauMs)); };
}

// Last time the closed-form response is outside +-2 % of its final value, found on a fine grid.
double settlingByBruteForce(const std::function<double(double)>& f, double step, double durationMs) {
  // Stays 0 when the response never leaves the band; the 1 µs grid is far finer than a servo
  // cycle, so its result serves as the exact answer.
  double last = 0;
  for (double t = 0; t <= durationMs; t += 0.001)
    if (std::abs(f(t) - step) > 0.02 * std::abs(step)) last = t;
  return last;
}

struct SecondOrderCase {
  double zeta, fnHz;
  std::int32_t i19;
};

void PrintTo(const SecondOrderCase& c, std::ostream* os) {
  *os << "zeta " << c.zeta << ", fn " << c.fnHz << " Hz, I19 " << c.i19;
}

class SecondOrderStatistics : public ::testing::TestWithParam<SecondOrderCase> {};

TEST_P(SecondOrderStatistics, RecoversOvershootPeakDampingFrequencyAndSettling) {
  const auto [zeta, fn, i19] = GetParam();
  const double step = 10000;
  const auto f = secondOrder(step, zeta, fn);
  // The envelope falls by exp(-12) over 12 / (zeta * wn) seconds: for zeta 0.2 at 5 Hz that is
  // 1910 ms, plus 200 ms, 2110 ms in all.
  const double duration = 12.0 / (zeta * fn) * 1000 / (2 * kPi) + 200;  // many time constants past settling
  const auto t = statistics(sample(f, duration, 0, i19), 10000, i19);
  const double ts = i19 * kServoMs;

  // For zeta 0.5 this is 100 * exp(-1.814) = 16.3 %, the figure StartValueDoesNotMatter expects.
  const double overshoot = 100 * std::exp(-kPi * zeta / std::sqrt(1 - zeta * zeta));
  // Peak time pi / wd in ms: for zeta 0.5 at 10 Hz, 1000 / (20 * 0.866) = 57.7 ms.
  const double peakMs = 1000 / (2 * fn * std::sqrt(1 - zeta * zeta));
  EXPECT_NEAR(value(t.overshoot), overshoot, 0.1 + 0.02 * overshoot);
  // Times are only known to one sample, so their tolerance is one sample period plus 0.1 ms.
  EXPECT_NEAR(value(t.peak), peakMs, ts + 0.1);
  EXPECT_NEAR(value(t.damping), zeta, 0.01);
  EXPECT_NEAR(value(t.frequency), fn, 0.02 * fn);
  EXPECT_NEAR(value(t.settling), settlingByBruteForce(f, step, duration), ts + 0.1);
  EXPECT_GT(value(t.rise), 0);
  EXPECT_LT(value(t.rise), peakMs);
  EXPECT_NE(t.overshoot.find('%'), std::string::npos);
  EXPECT_NE(t.frequency.find("Hz"), std::string::npos);
  EXPECT_NE(t.peak.find("ms"), std::string::npos);
}

// Names such as zeta20_fn5Hz_i19_1 use zeta times 100, truncated; the last case samples every
// tenth servo cycle.
INSTANTIATE_TEST_SUITE_P(Responses, SecondOrderStatistics,
                         ::testing::Values(SecondOrderCase{0.2, 5, 1}, SecondOrderCase{0.4, 10, 1},
                                           SecondOrderCase{0.7, 10, 1}, SecondOrderCase{0.5, 20, 1},
                                           SecondOrderCase{0.3, 2, 10}),
                         [](const auto& info) {
                           const auto& c = info.param;
                           return "zeta" + std::to_string(static_cast<int>(c.zeta * 100)) + "_fn" +
                                  std::to_string(static_cast<int>(c.fnHz)) + "Hz_i19_" +
                                  std::to_string(c.i19);
                         });

TEST(StepStatistics, FirstOrderRiseAndSettlingMatchClosedForm) {
  const double tau = 20;  // [ms]
  const auto t = statistics(sample(firstOrder(5000, tau), 400), 5000);
  // The rise from 10 % to 90 % of a first-order response is tau * ln 9 = 43.9 ms here, and its 2 %
  // settling is tau * ln 50 = 78.2 ms.
  EXPECT_NEAR(value(t.rise), tau * std::log(9.0), 0.3);
  EXPECT_NEAR(value(t.settling), tau * std::log(50.0), 0.5);
}

TEST(StepStatistics, OverdampedResponseReportsNoOvershootHonestly) {
  const auto t = statistics(sample(firstOrder(2000, 15), 300), 2000);
  // With no overshoot, the second-order figures become words, while the settling is still 15 * ln
  // 50 = 58.7 ms.
  EXPECT_EQ(trimmed(t.overshoot), "none");
  EXPECT_EQ(trimmed(t.peak), "no overshoot");
  EXPECT_EQ(trimmed(t.damping), "n/a: no overshoot");
  EXPECT_EQ(trimmed(t.frequency), "n/a: no overshoot");
  EXPECT_NEAR(value(t.settling), 15 * std::log(50.0), 0.5);
}

TEST(StepStatistics, StartValueDoesNotMatter) {
  const auto f = secondOrder(1000, 0.5, 10);
  const auto fromZero = statistics(sample(f, 500), 1000);
  // The same response on a base of 1000 counts must give identical texts, so the figures depend on
  // movement from the start value, not on absolute counts.
  const auto fromThousand = statistics(sample(f, 500, 1000), 1000);
  EXPECT_EQ(fromThousand.rise, fromZero.rise);
  EXPECT_EQ(fromThousand.overshoot, fromZero.overshoot);
  EXPECT_EQ(fromThousand.settling, fromZero.settling);
  EXPECT_NEAR(value(fromThousand.overshoot), 16.3, 0.3);
}

TEST(StepStatistics, DownwardStepReadsLikeAnUpwardOne) {
  const auto up = secondOrder(1000, 0.5, 10);
  const auto down = [&](double t) { return -up(t); };
  // A signed step of -1000 and its magnitude of 1000 must both read exactly like the upward step.
  const auto fromAbove = statistics(sample(down, 500, 2000), -1000);    // 2000 -> 1000, signed step size
  const auto unsignedSize = statistics(sample(down, 500, 2000), 1000);  // size given as a magnitude
  const auto upwards = statistics(sample(up, 500, 1000), 1000);
  for (const auto& t : {fromAbove, unsignedSize}) {
    EXPECT_EQ(t.overshoot, upwards.overshoot);
    EXPECT_EQ(t.peak, upwards.peak);
    EXPECT_EQ(t.rise, upwards.rise);
    EXPECT_EQ(t.settling, upwards.settling);
    EXPECT_GT(value(t.overshoot), 0);
  }
}

TEST(StepStatistics, SustainedOscillationNeverSettles) {
  const auto f = [](double t) { return 1000 + 300 * std::sin(2 * kPi * t / 50 - kPi / 2); };
  // The wrapper forces the first sample to 0, so the record starts with a step. After that it
  // swings between 700 and 1300, 30 % around 1000, far outside the 2 % band to the end.
  const auto t = statistics(sample([&](double t) { return t == 0 ? 0 : f(t); }, 1000), 1000);
  EXPECT_EQ(trimmed(t.settling), "not settled");
}

// A loop that is not stable gives no second-order figures: they would describe a damping it does not have
// ("n/a: not a step resp" where it overshot, "n/a: no overshoot" where the swing never settled on a value).
TEST(StepStatistics, ResponsesThatAreNoStepResponseGetNoDampingOrNaturalFrequency) {
  struct Case {
    const char* name;
    std::function<double(double)> f;
    bool stepResponse;
  };
  // The growing case's envelope exp(0.004 t) reaches exp(2.4), about 11, at 600 ms. The sustained
  // case swings between 0 and 2000, and the 150 % case ramps to 2500 by 30 ms and back to 1000 at
  // 60 ms.
  const std::vector<Case> cases = {
      {"growing oscillation",
       [](double t) { return 1000 * (1 - std::exp(0.004 * t) * std::cos(2 * kPi * t / 60)); }, false},
      {"sustained oscillation", [](double t) { return 1000 * (1 - std::cos(2 * kPi * t / 50)); }, false},
      {"overshoot of 150 %",
       [](double t) { return t < 30   ? 2500 * t / 30
                             : t < 60 ? 2500 - 1500 * (t - 30) / 30
                                      : 1000; }, false},
      {"lightly damped but decaying", secondOrder(1000, 0.15, 10), true},
  };
  for (const auto& c : cases) {
    const auto t = statistics(sample([&](double t) { return t == 0 ? 0 : c.f(t); }, 600), 1000);
    if (c.stepResponse) {
      EXPECT_GT(value(t.damping), 0) << c.name;
      EXPECT_GT(value(t.frequency), 0) << c.name;
    } else {
      // rfind at position 0 is a prefix test: the text must begin with "n/a".
      EXPECT_EQ(t.damping.rfind("n/a", 0), 0u) << c.name << ": " << t.damping;
      EXPECT_EQ(t.frequency.rfind("n/a", 0), 0u) << c.name << ": " << t.frequency;
    }
  }
}

TEST(StepStatistics, LastExitFromTheBandCountsNotTheFirstEntry) {
  // Settles quickly, is knocked out of the band at 150 ms, rings out and re-enters for good around 200 ms.
  const auto f = [](double t) {
    double y = 1000 * (1 - std::exp(-t / 5));
    if (t > 150) y += 80 * std::exp(-(t - 150) / 12) * std::cos(2 * kPi * (t - 150) / 20);
    return y;
  };
  const auto t = statistics(sample(f, 600), 1000);
  const double expected = settlingByBruteForce(f, 1000, 600);
  // Makes sure the knock does throw the response out of the band, so a result near the first entry
  // (5 * ln 50 = 19.6 ms) would fail.
  EXPECT_GT(expected, 150);
  EXPECT_NEAR(value(t.settling), expected, kServoMs + 0.2);
}

TEST(StepStatistics, OutAndBackRecordIsAnalysedOnItsOutwardStep) {
  const auto f = secondOrder(1000, 0.4, 10);
  std::vector<std::int32_t> outward = sample(f, 400);
  std::vector<std::int32_t> record = outward;
  // The return half mirrors the outward one as 1000 - y, so the record goes out and back; its
  // figures must equal those of the outward half alone.
  for (std::size_t k = 0; k < outward.size(); ++k) record.push_back(1000 - outward[k]);
  const auto roundTrip = statistics(record, 1000);
  const auto oneWay = statistics(outward, 1000);
  EXPECT_EQ(roundTrip.overshoot, oneWay.overshoot);
  EXPECT_EQ(roundTrip.settling, oneWay.settling);
  EXPECT_EQ(roundTrip.peak, oneWay.peak);
}

TEST(StepStatistics, NoMotionAndBadArgumentsGiveTextsNotGarbage) {
  std::int32_t status = 0;
  // 500 equal samples give status 1 and "no motion" texts.
  const auto still = statistics(std::vector<std::int32_t>(500, 77), 1000, 1, &status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(trimmed(still.rise), "no motion");
  EXPECT_EQ(trimmed(still.settling), "no motion");

  // One sample, an I19 of 0 and a null output buffer are each BAD_ARGUMENT, and the texts still
  // say why.
  const auto single = statistics({5}, 1000, 1, &status);
  EXPECT_EQ(status, VEXA_ROUTINE_BAD_ARGUMENT);
  EXPECT_EQ(trimmed(single.rise), "too few samples");

  const auto noPeriod = statistics(sample(firstOrder(100, 5), 50), 100, 0, &status);
  EXPECT_EQ(status, VEXA_ROUTINE_BAD_ARGUMENT);
  EXPECT_EQ(trimmed(noPeriod.overshoot), "no sample period");

  std::vector<std::int32_t> data = sample(firstOrder(100, 5), 50);
  // Buffers of 21 bytes hold the 20 characters and the NUL; the sixth pointer is null.
  char b[5][21];
  EXPECT_EQ(CalculateStepStatistics(data.data(), 10, 100, kI10, 1, b[0], b[1], b[2], b[3], b[4], nullptr),
            VEXA_ROUTINE_BAD_ARGUMENT);
}

TEST(StepStatistics, SamplePeriodFollowsI10AndI19) {
  const auto f = firstOrder(4000, 30);
  // At I19 = 5 the samples are 2.21 ms apart. The two rise times may differ by up to five servo
  // cycles, and both stay near 30 * ln 9 = 65.9 ms.
  const auto fine = statistics(sample(f, 600, 0, 1), 4000, 1);
  const auto coarse = statistics(sample(f, 600, 0, 5), 4000, 5);
  EXPECT_NEAR(value(fine.rise), value(coarse.rise), 5 * kServoMs);
  EXPECT_NEAR(value(fine.rise), 30 * std::log(9.0), 0.5);
}

}  // namespace
