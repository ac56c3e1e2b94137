// The frequency-response measurement on the simulated controller: the plant of a rigid inertia and of
// two-mass plants against their physics, the closed loop's bandwidth against the one the gains give, and a
// notch set on the marked peak.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <numbers>

#include "sim_driver_fixture.h"
#include "tuning/bode_model.h"
#include "tuning/filter_setup.h"
#include "tuning/frequency_response_run.h"
#include "tuning/loop_response.h"

namespace kelvane::testing {
namespace {

using tuning::MeasuredKind;
using tuning::SweepCode;

// The sampled double integrator as the servo sees it: an output held over a cycle, the position read at the
// start of the next [cts per output unit].
std::complex<double> sampledInertia(double gain, double hz, double periodS) {
  const std::complex<double> z = std::polar(1.0, 2 * std::numbers::pi * hz * periodS);
  return gain * periodS * periodS / 2.0 * (z + 1.0) / ((z - 1.0) * (z - 1.0));
}

double db(std::complex<double> v) {
  return 20 * std::log10(std::abs(v));
}
double phaseDeg(std::complex<double> v) {
  return std::arg(v) * 180 / std::numbers::pi;
}
double wrapDeg(double d) {
  return std::remainder(d, 360.0);
}

class FrequencyResponseOnSimulator : public SimDriverTest {
 protected:
  tuning::FrequencyResponseRun run{link, reader};

  // A measurement on the open device with the window's settings.
  tuning::SweepOutcome measure(int motor, MeasuredKind kind, double startHz, double endHz,
                               double travel = 4000) {
    tuning::SweepSettings s;
    s.motor = motor;
    s.kind = kind;
    s.startHz = startHz;
    s.endHz = endHz;
    s.travelCts = travel;
    return run.run(s);
  }
  void setGains(int motor, double kp, double kd, double ki = 0) {
    const std::string m = std::to_string(motor);
    link.SendCommand("I" + m + "30=" + std::to_string(kp) + " I" + m + "31=" + std::to_string(kd) + " I" + m +
                     "32=" + std::to_string(kd) + " I" + m + "33=" + std::to_string(ki));
  }
};

TEST_F(FrequencyResponseOnSimulator, RigidPlantFollowsTheSampledInertia) {
  open(kResponseDevice, 1);
  const auto out = measure(1, MeasuredKind::Plant, 5, 560);
  ASSERT_EQ(out.code, SweepCode::Completed) << out.message;
  const double period = out.loop.updatePeriodS();
  double worstDb = 0, worstDeg = 0;
  for (std::size_t i = 0; i < out.response.size(); ++i) {
    const double f = out.response.frequencyHz[i];
    const auto model = sampledInertia(20000, f, period);
    const double dDb = out.response.magnitudeDb(i) - db(model);
    const double dDeg = wrapDeg(out.response.phaseDeg(i) - phaseDeg(model));
    if (std::abs(dDb) > std::abs(worstDb)) worstDb = dDb;
    if (std::abs(dDeg) > std::abs(worstDeg)) worstDeg = dDeg;
    EXPECT_LT(std::abs(dDb), 1.0) << f << " Hz";
    EXPECT_LT(std::abs(dDeg), 5.0) << f << " Hz";
  }
  std::printf("rigid plant: worst %.2f dB, %.2f deg over %zu bins\n", worstDb, worstDeg, out.response.size());
}

// How a run ends early: a kill is final and the program hands back the offset register in the same cycle; a
// stop hands back and leaves the loop holding; either way I5 and the gather set-up are the user's again.
TEST_F(FrequencyResponseOnSimulator, KillAndStopEndTheRunAndPutBackWhatItChanged) {
  // On the wall clock: a sweep of 5 to 500 Hz takes seconds, so the kill or the stop lands while it runs (on
  // a controller that runs free the whole sweep can be over before the first look).
  open(kRealTimeResponseDevice, 1);
  link.SendCommand("I5=3 I19=7");
  for (const bool kill : {false, true}) {
    bool sent = false;
    waiter.onEvents = [&] {
      if (sent) return;
      // Once the program has taken its start, as a user would see the motor sweeping.
      const int16_t motor = link.CurrentMotor();
      link.SendCommand("P1000");
      if (link.replyValue() != 1) return;
      sent = true;
      if (kill) {
        link.KillMotor(1);  // the window's kill button
      } else {
        run.requestStop();
      }
      link.SetCurrentMotor(motor);
    };
    const auto out = measure(1, MeasuredKind::Plant, 5, 500);
    waiter.onEvents = nullptr;
    ASSERT_TRUE(sent) << "the sweep ended before it was seen running";
    EXPECT_EQ(out.code, kill ? SweepCode::Killed : SweepCode::Stopped) << out.message;
    EXPECT_EQ(out.attempts, 1);
    EXPECT_EQ(query("M1001"), 0);  // the offset register
    EXPECT_EQ(query("I5"), 3);
    EXPECT_EQ(query("I19"), 7);
    EXPECT_EQ(query("P998"), kill ? 20 : 40);  // the program saw the kill, or the stop
    // Amplifier enabled: a killed motor stays killed.
    for (int k = 0; k < 100 && query("M114") != (kill ? 0 : 1); ++k) waiter.sleepMs(10);
    EXPECT_EQ(query("M114"), kill ? 0 : 1);
    // Nothing runs on after the run: PLC 31 was emptied.
    link.SendCommand("LIST PLC 31");
    EXPECT_TRUE(link.replyLine().empty()) << link.replyLine();
    link.SendCommand("P1000=0");  // the next half looks for its own start
  }
}

// A motor that does not move (not phased, held fast, an excitation far too small) gives no response: said as
// such, never a measurement of noise over nothing.
TEST_F(FrequencyResponseOnSimulator, AMotorThatDoesNotMoveIsNoMeasurement) {
  open(kFactoryDevice, 1);  // a DC brush motor with dry friction
  tuning::SweepSettings s;
  s.motor = 1;
  s.kind = MeasuredKind::Plant;
  s.startHz = 5;
  s.endHz = 500;
  s.travelCts = 4000;
  s.outputPercent = 0.004;  // one output unit: less than the friction holds
  const auto out = run.run(s);
  EXPECT_EQ(out.code, SweepCode::NoMotion) << out.message;
  EXPECT_NE(out.message.find("did not move"), std::string::npos);
  EXPECT_EQ(out.response.size(), 0u);
}

TEST_F(FrequencyResponseOnSimulator, AmplifierFaultRefusesBeforeAnythingMoves) {
  open(kInertiaDevice, 4);  // motor 4's amplifier is in fault
  dialogs.answerMessage(link::answer::kOk);
  const auto out = measure(4, MeasuredKind::Plant, 5, 250);
  EXPECT_EQ(out.code, SweepCode::Refused);
  EXPECT_EQ(query("M414"), 0);
  EXPECT_EQ(query("P998"), 0);
}

TEST_F(FrequencyResponseOnSimulator, SettingsOutOfRangeAreRefusedWithTheReason) {
  open(kResponseDevice, 1);
  struct Case {
    double start, end, travel;
    const char* reason;
  };
  for (const Case c : {Case{0, 250, 100, "start frequency"}, Case{300, 250, 100, "start frequency"},
                       Case{5, 1200, 100, "half the servo rate"}, Case{5, 250, 0, "travel"}}) {
    dialogs.answerMessage(link::answer::kOk, "Bad Value", c.reason);
    const auto out = measure(1, MeasuredKind::Plant, c.start, c.end, c.travel);
    EXPECT_EQ(out.code, SweepCode::BadSettings) << c.reason;
  }
  dialogs.expectAllAnswered();
}

struct TwoMassCase {
  int motor;
  double resonanceHz;
  double antiResonanceHz;  // 0: the encoder is on the load, no anti-resonance
  double kp;               // Ix30 of the loop the plant is measured in (the factory 2000 rings on some)
};

class TwoMassPlants : public FrequencyResponseOnSimulator,
                      public ::testing::WithParamInterface<TwoMassCase> {};

TEST_P(TwoMassPlants, ResonanceAndAntiResonanceAreMarkedWhereThePhysicsHasThem) {
  const TwoMassCase c = GetParam();
  open(kResponseDevice, static_cast<int16_t>(c.motor));
  setGains(c.motor, c.kp, 1280);
  const auto out = measure(c.motor, MeasuredKind::Plant, 10, 560);
  ASSERT_EQ(out.code, SweepCode::Completed) << out.message;
  const auto found = tuning::findFeatures(out.response, 10, 560, 6, 0.8);
  ASSERT_FALSE(found.resonances.empty());
  const double resonance = found.resonances.front().hz;
  EXPECT_NEAR(resonance, c.resonanceHz, 0.03 * c.resonanceHz);
  if (c.antiResonanceHz > 0) {
    ASSERT_FALSE(found.antiResonances.empty());
    EXPECT_NEAR(found.antiResonances.front().hz, c.antiResonanceHz, 0.03 * c.antiResonanceHz);
  }
  // The measurement vouches for itself around the resonance.
  for (std::size_t i = 0; i < out.response.size(); ++i) {
    const double f = out.response.frequencyHz[i];
    if (std::abs(f - resonance) < 0.1 * resonance) {
      EXPECT_GT(out.response.coherence[i], 0.9) << f << " Hz";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Plants, TwoMassPlants,
                         ::testing::Values(TwoMassCase{2, 90, 0, 2000},
                                           TwoMassCase{3, 50, 50 / std::sqrt(3.0), 2000},
                                           TwoMassCase{4, 300, 300 / std::sqrt(2.0), 2000},
                                           TwoMassCase{5, 150, 0, 500}));

TEST_F(FrequencyResponseOnSimulator, ClosedLoopBandwidthIsTheOneTheGainsGive) {
  open(kResponseDevice, 1);
  const auto out = measure(1, MeasuredKind::ClosedLoop, 2, 300, 2000);
  ASSERT_EQ(out.code, SweepCode::Completed) << out.message;
  const auto measured = tuning::closedLoopFigures(out.response.frequencyHz, out.response.response, 2);
  // The same loop computed from the plant's physics and the gains the controller holds, on a fine grid.
  std::vector<double> f;
  std::vector<std::complex<double>> computed;
  for (double hz = 2; hz <= 300; hz += 0.05) {
    f.push_back(hz);
    computed.push_back(
        tuning::closedLoopFromPlant(sampledInertia(20000, hz, out.loop.updatePeriodS()), out.loop, hz, true));
  }
  const auto expected = tuning::closedLoopFigures(f, computed, 2);
  ASSERT_TRUE(measured.bandwidthHz && expected.bandwidthHz);
  std::printf("bandwidth measured %.2f computed %.2f, peak %.2f/%.2f dB\n", *measured.bandwidthHz,
              *expected.bandwidthHz, measured.peakDb, expected.peakDb);
  EXPECT_NEAR(*measured.bandwidthHz, *expected.bandwidthHz, 0.1 * *expected.bandwidthHz);
}

// Motor 5: a 150 Hz mode with damping 0.02 seen by an encoder on the load, in a low-gain loop that lets it
// through as a peak of the closed loop.
TEST_F(FrequencyResponseOnSimulator, NotchOnTheMarkedPeakRemovesItAsItsOwnResponseSays) {
  // On the wall clock: the notch window writes Kp and the four coefficients one command at a time into the
  // live loop, as on a real controller a millisecond or so apart (a controller that runs free gives the loop
  // seconds with a half-written filter between two writes of a loaded host).
  open(kRealTimeResponseDevice, 5);
  setGains(5, 1200, 1280);
  const auto before = measure(5, MeasuredKind::ClosedLoop, 5, 400, 2000);
  ASSERT_EQ(before.code, SweepCode::Completed) << before.message;
  const auto marked = tuning::buildBodeModel(before, MeasuredKind::ClosedLoop, 5);
  ASSERT_FALSE(marked.resonances.empty());
  const double peakHz = marked.resonances.front().hz;
  EXPECT_NEAR(peakHz, 150, 0.03 * 150);

  // "Set a notch here": the notch window with the marked frequency, its automatic choice, implemented.
  tuning::FilterSetup notch(link, tuning::FilterKind::Notch);
  notch.activate();
  notch.notch().resonance = tuning::notchResonanceText(peakHz);
  notch.notch().automatic = true;
  ASSERT_TRUE(notch.design(true));
  // The loop settles with its new filter before the next sweep: still, as the controller tells (a wait on
  // the host's clock gives a loaded machine's controller too little of its own time).
  int still = 0;
  for (int k = 0; k < 2000 && still < 20; ++k) {
    still = std::abs(query("#5V")) < 0.5 ? still + 1 : 0;
    waiter.sleepMs(2);
  }
  ASSERT_GE(still, 20) << "the loop with its notch did not come to rest";
  const auto after = measure(5, MeasuredKind::ClosedLoop, 5, 400, 2000);
  ASSERT_EQ(after.code, SweepCode::Completed) << after.message;
  ASSERT_TRUE(after.loop.hasFilter());
  ASSERT_EQ(after.response.size(), before.response.size());

  // The closed loop's peak near the resonance is gone by at least 10 dB.
  auto peakNear = [&](const tuning::FrequencyResponse& r) {
    double top = -400;
    for (std::size_t i = 0; i < r.size(); ++i)
      if (std::abs(r.frequencyHz[i] - peakHz) < 0.1 * peakHz) top = std::max(top, r.magnitudeDb(i));
    return top;
  };
  std::printf("peak %.1f Hz: %.1f dB before, %.1f dB after\n", peakHz, peakNear(before.response),
              peakNear(after.response));
  EXPECT_GE(peakNear(before.response) - peakNear(after.response), 10.0);

  // The overlay: the plant behind the first measurement, closed by the new gains and filter, is what the
  // second one measured.
  // Within 1 dB around the notch and where the loop passes its command, 2 dB down to -30 dB.
  double worst = 0;
  for (std::size_t i = 0; i < after.response.size(); ++i) {
    const double f = after.response.frequencyHz[i];
    if (after.response.coherence[i] < 0.9 || before.response.coherence[i] < 0.9) continue;
    if (after.response.magnitudeDb(i) < -30) continue;
    const auto plant = tuning::plantFromClosedLoop(before.response.response[i], before.loop, f);
    const auto predicted = tuning::closedLoopFromPlant(plant, after.loop, f, true);
    const double d = db(predicted) - after.response.magnitudeDb(i);
    const bool close = std::abs(f - peakHz) < 0.15 * peakHz || after.response.magnitudeDb(i) > -10;
    if (close) worst = std::max(worst, std::abs(d));
    EXPECT_LT(std::abs(d), close ? 1.0 : 2.0) << f << " Hz, " << after.response.magnitudeDb(i) << " dB";
  }
  std::printf("overlay worst %.2f dB\n", worst);
}

}  // namespace
}  // namespace kelvane::testing
