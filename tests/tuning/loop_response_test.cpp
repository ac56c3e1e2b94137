// What the Bode view reads from a response: resonances and anti-resonances of two-mass plants, the closed
// loop's bandwidth and peak, and the loop the controller's gains and filter close on a plant.

#include "tuning/loop_response.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

#include "tuning/filter_design.h"

namespace kelvane::tuning {
namespace {

using cd = std::complex<double>;

// Bins of 0.5 Hz with coherence 1 holding f(hz).
template <typename F>
FrequencyResponse sampled(F f, double loHz, double hiHz, double stepHz = 0.5) {
  FrequencyResponse r;
  for (double hz = loHz; hz <= hiHz; hz += stepHz) {
    r.frequencyHz.push_back(hz);
    r.response.push_back(f(hz));
    r.coherence.push_back(1.0);
  }
  return r;
}

// Motor and load on a spring, torque on the motor: position of the motor or of the load per torque.
struct TwoMass {
  double ratio, resonanceHz, damping;
  bool onLoad;
  cd operator()(double hz) const {
    const cd s(0, 2 * std::numbers::pi * hz);
    const double wa =
        2 * std::numbers::pi * resonanceHz / std::sqrt(1 + ratio);  // the load alone on the spring
    const cd spring = 2 * damping * wa * s + wa * wa;               // per load inertia
    return (onLoad ? spring : s * s + spring) / (s * s * (s * s + (1 + ratio) * spring));
  }
};

struct FeatureCase {
  TwoMass plant;
  bool antiResonance;
};

class TwoMassFeatures : public ::testing::TestWithParam<FeatureCase> {};

TEST_P(TwoMassFeatures, ResonanceAndAntiResonanceAreFound) {
  const auto c = GetParam();
  const auto r = sampled(c.plant, 5, 600);
  const auto found = findFeatures(r, 5, 600);
  ASSERT_FALSE(found.resonances.empty());
  EXPECT_NEAR(found.resonances.front().hz, c.plant.resonanceHz, 0.01 * c.plant.resonanceHz);
  if (c.antiResonance) {
    ASSERT_FALSE(found.antiResonances.empty());
    const double expected = c.plant.resonanceHz / std::sqrt(1 + c.plant.ratio);
    // The dip of the magnitude leans below the zeros' frequency with their damping (2.6 % at 0.1).
    EXPECT_NEAR(found.antiResonances.front().hz, expected, 0.03 * expected);
  } else {
    EXPECT_TRUE(found.antiResonances.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Plants, TwoMassFeatures,
                         ::testing::Values(FeatureCase{{0.5, 90, 0.05, true}, false},
                                           FeatureCase{{2.0, 50, 0.02, false}, true},
                                           FeatureCase{{1.0, 300, 0.1, false}, true},
                                           FeatureCase{{1.0, 150, 0.02, true}, false}));

TEST(ResponseFeatures, RigidPlantAndLowCoherenceShowNoPeaks) {
  auto r = sampled(
      [](double hz) { return 1.0 / cd(0, 2 * std::numbers::pi * hz) / cd(0, 2 * std::numbers::pi * hz); }, 5,
      600);
  EXPECT_TRUE(findFeatures(r, 5, 600).resonances.empty());
  // A spike the measurement does not vouch for is not a resonance.
  r.response[200] *= 10.0;
  r.coherence[200] = 0.1;
  EXPECT_TRUE(findFeatures(r, 5, 600).resonances.empty());
}

TEST(ClosedLoopFigures, SecondOrderBandwidthAndPeak) {
  struct Case {
    double damping, bandwidthHz, peakDb;
  };
  // A second-order loop of 40 Hz natural frequency: its -3 dB bandwidth and resonant peak.
  for (const Case c :
       {Case{0.7071, 40.0, 0.0}, Case{0.2, 40 * 1.5109, 20 * std::log10(1 / (2 * 0.2 * std::sqrt(1 - 0.04)))},
        Case{1.0, 40 * 0.6436, 0.0}}) {
    const double wn = 2 * std::numbers::pi * 40;
    const auto r = sampled(
        [&](double hz) {
          const cd s(0, 2 * std::numbers::pi * hz);
          return wn * wn / (s * s + 2 * c.damping * wn * s + wn * wn);
        },
        1, 400, 0.1);
    const auto f = closedLoopFigures(r.frequencyHz, r.response, 1);
    ASSERT_TRUE(f.bandwidthHz.has_value()) << c.damping;
    EXPECT_NEAR(*f.bandwidthHz, c.bandwidthHz, 0.01 * c.bandwidthHz) << c.damping;
    EXPECT_NEAR(f.peakDb, c.peakDb, 0.1) << c.damping;
  }
}

TEST(LoopModel, ClosedLoopOfThePlantAndBackAgain) {
  LoopSettings loop;
  const auto notch = notchFilter(loop.ix30, automaticNotch(100), loop.updatePeriodS());
  loop.ix30 = notch.kp;
  loop.n1 = notch.n1, loop.n2 = notch.n2, loop.d1 = notch.d1, loop.d2 = notch.d2;
  for (double hz : {2.0, 30.0, 90.0, 400.0}) {
    const cd plant = 20000.0 / std::pow(cd(0, 2 * std::numbers::pi * hz), 2);
    const cd closed = closedLoopFromPlant(plant, loop, hz, true);
    EXPECT_LT(std::abs(plantFromClosedLoop(closed, loop, hz) - plant), 1e-9 * std::abs(plant)) << hz;
  }
  // At low frequency the loop follows its command; the filter's own response dips at its zeros.
  EXPECT_NEAR(
      std::abs(closedLoopFromPlant(20000.0 / std::pow(cd(0, 2 * std::numbers::pi), 2), loop, 1, true)), 1,
      0.02);
  EXPECT_LT(std::abs(filterResponse(loop, 90)), 0.5 * std::abs(filterResponse(loop, 10)));
}

}  // namespace
}  // namespace kelvane::tuning
