// Interactive tuning and the notch filter on the simulated controller: real moves, their plots and
// statistics, a gantry pair, restoring the original gains, and a notch that stops a resonance ringing.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "commissioning/plot_builder.h"
#include "sim_driver_fixture.h"
#include "tuning/filter_setup.h"
#include "tuning/gain_design.h"
#include "tuning/interactive_tuning.h"
#include "tuning/tuning_texts.h"

namespace kelvane::testing {
namespace {

class InteractiveOnSimulator : public SimDriverTest {
 protected:
  tuning::InteractiveTuning window{link, reader, data};
  std::vector<int32_t> plotted;
  void SetUp() override {
    window.plot = [&](int32_t kind) { plotted.push_back(kind); };
  }
};

// The window's checks before a step, in real time: the amplifier probe of a killed motor whose output offset
// is not yet calibrated ends with the first servo cycle that shows the amplifier enabled (held for a second,
// as before, it ran some 25 turns, 100 000 counts); a motor with an amplifier fault or on its end switch is
// refused without being enabled.
TEST_F(InteractiveOnSimulator, TheChecksBeforeAStepHardlyMoveAnUncalibratedMotorAndRefuseTheOthers) {
  open(kMustNotMoveDevice, 1);
  query("#1K");
  const double before = query("#1P");
  EXPECT_FALSE(link.CheckAmpFault());
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // coasting to a stop (viscous friction)
  // The probe's own limit (100 ms) lets it run some 10 000 counts at most; a host stalled on a loaded machine
  // stretches that, so the bound is a quarter of what the one-second hold ran.
  EXPECT_LT(std::fabs(query("#1P") - before), 25000.0);

  for (int16_t motor : {2, 3}) {
    link.SetCurrentMotor(motor);
    window.activate();
    const std::string m = std::to_string(motor);
    const double position = query("#" + m + "P");
    dialogs.answerMessage(link::answer::kOk, "Warning");
    dialogs.answerMessage(link::answer::kOk);  // no gathered data to show after the refusal
    window.doStep();
    dialogs.expectAllAnswered();
    EXPECT_NE(link.lastRefusal(), link::MotionRefusal::None) << m;
    EXPECT_EQ(query("#" + m + "P"), position) << m;
    link.clearRefusal();
  }
}

TEST_F(InteractiveOnSimulator, StepAndParabolicShowTheirPlotsWithStatistics) {
  open(kFactoryDevice, 1);
  const double i5 = query("I5");
  window.activate();
  EXPECT_EQ(window.grid()[0], "2000");  // the factory Ix30
  window.doStep();
  window.parabolic().oneDirection = true;
  window.doParabolic();
  dialogs.expectAllAnswered();
  EXPECT_EQ(plotted, (std::vector<int32_t>{1, 4096}));
  // The record of the parabolic move went the 4000 counts.
  EXPECT_NEAR(data.source(2).scaled.back() - data.source(2).scaled.front(), 4000, 40);
  // The step's statistics, as the plot shows them.
  window.doStep();
  commissioning::DriverResponseCalculations calculations(link.driver());
  const auto model = commissioning::PlotBuilder(calculations, dialogs).build(data, 1);
  ASSERT_TRUE(model.has_value());
  ASSERT_FALSE(model->statistics.empty());
  for (const std::string& s : model->statistics) EXPECT_EQ(s.size(), 20u) << s;
  EXPECT_EQ(query("I5"), i5);  // written back after the plot
}

TEST_F(InteractiveOnSimulator, GantryPairMovesBothMotors) {
  open(kFactoryDevice, 1);
  const double start1 = query("#1p"), start2 = query("#2p");
  window.gantry() = true;
  window.gantryMotor() = "2";
  dialogs.answerMessage(link::answer::kYes, "Warning", "Has both motor been DAC calibrated?");
  window.parabolic().oneDirection = true;
  window.doParabolic();
  dialogs.expectAllAnswered();
  EXPECT_EQ(plotted, std::vector<int32_t>{4096});
  // Both took their present position as zero and moved the 4000 counts (and settle there in their own time).
  double p1 = 0, p2 = 0;
  EXPECT_TRUE(waitUntil([&] {
    p1 = query("#1p"), p2 = query("#2p");
    return std::abs(p1 - 4000) <= 40 && std::abs(p2 - 4000) <= 40;
  })) << p1
      << " from " << start1 << ", " << p2 << " from " << start2;
}

TEST_F(InteractiveOnSimulator, OriginalGainsComeBackExactly) {
  open(kFactoryDevice, 3);
  link.SendCommand("I336=0.1 I337=-0.2 I338=-0.3 I339=0.05 I333=1234 I360=1");
  tuning::TuningResults results(link, {"9000", "3000", "100", "50", "20", "0", "0", "0", "-0.5", "0"});
  results.load();
  window.enableResultButtons(results.recommended(), results.before());
  window.activate();
  const auto original = window.grid();
  window.implementAutoTuneGains();
  EXPECT_EQ(window.frameCaption(), "Auto Tune Gains");
  EXPECT_EQ(query("I330"), 9000);
  EXPECT_EQ(query("I338"), -0.5);
  window.implementOriginalGains();
  EXPECT_EQ(window.frameCaption(), "Original Gains");
  window.activate();
  EXPECT_EQ(window.grid(), original);
  for (const auto& [variable, value] : std::vector<std::pair<std::string, double>>{
           {"I336", 0.1}, {"I337", -0.2}, {"I338", -0.3}, {"I339", 0.05}, {"I333", 1234}, {"I360", 1}}) {
    EXPECT_DOUBLE_EQ(query(variable), value) << variable;
  }
}

// Largest swing of the actual position about its own 11 ms running mean during the hold of a step: the
// ringing at the 90 Hz resonance. The out-and-back step turns back near the middle of the record, and where
// exactly depends on when gathering began; the hold is measured well clear of that edge.
double ringing(const commissioning::GatheredData& d) {
  const auto& p = d.source(2).scaled;
  const size_t n = static_cast<size_t>(d.sampleCount);
  const size_t window = std::max<size_t>(1, static_cast<size_t>(11.1 / d.samplePeriodMs()));
  double worst = 0;
  for (size_t k = n / 10; k + window < 4 * n / 10; ++k) {
    double mean = 0;
    for (size_t j = k; j < k + window; ++j) mean += p[j];
    mean /= double(window);
    worst = std::max(worst, std::fabs(p[k + window / 2] - mean));
  }
  return worst;
}

TEST_F(InteractiveOnSimulator, NotchAtTheResonanceRemovesTheRinging) {
  open(kTwoMassDevice, 1);
  tuning::DesignRequest request;
  request.mode = tuning::AmplifierMode::Torque;
  request.plantGain = 10000;
  request.bandwidthHz = 3;  // the rigid-body loop is stable; the resonance rings through
  request.damping = 0.7;
  request.servoInterruptTime = static_cast<int>(query("I10"));
  const auto gains = tuning::designGains(request).gains;
  // The undamped mode grows while no notch holds it: the fatal following error limit is off, so the steps
  // measure its size rather than end killed.
  link.SendCommand("I130=" + std::to_string(std::lround(gains.ix30)) +
                   " I131=" + std::to_string(std::lround(gains.ix31)) + " I133=0 I132=0 I135=0 I111=0");
  auto stepRinging = [&] {
    // A first step lets the loop (and a newly written filter) settle in controller time, whatever the load of
    // the machine; the second one is measured.
    window.doStep();
    plotted.clear();
    window.doStep();
    EXPECT_EQ(plotted, std::vector<int32_t>{1});
    return ringing(data);
  };
  const double before = stepRinging();
  tuning::FilterSetup notch(link, tuning::FilterKind::Notch);
  notch.activate();
  notch.notch().resonance = "90";
  notch.notch().automatic = true;
  ASSERT_TRUE(notch.design(true));
  EXPECT_EQ(notch.notch().zeroFrequency, "81");
  const double filtered = stepRinging();
  notch.removeFilter();
  EXPECT_EQ(query("I138"), 0);
  const double after = stepRinging();
  // Without the notch the loop does not damp the 90 Hz mode: it grows while the filter is off, so its size at
  // the step depends on how much controller time went by. The plant runs in real time, so that is the test's
  // own time, whatever the machine's load (free-running, it was the host's time between commands that
  // counted). Measured here, loaded and not: 146 to 189 counts without the notch, 1.0 to 1.2 with it.
  constexpr double kSettled = 8.0;  // [cts]
  EXPECT_LT(filtered, kSettled);
  EXPECT_GT(before, 2 * kSettled);
  EXPECT_GT(after, 2 * kSettled);  // the resonance is back
  dialogs.expectAllAnswered();
}

// Only one filter at a time: once a low-pass is in, a second Implement is refused and the gain it corrected
// stays, so removing the filter gives the original gain back.
TEST_F(InteractiveOnSimulator, ASecondFilterIsRefusedWhileOneIsInPlace) {
  open(kFactoryDevice, 1);
  const double kp = query("I130");
  tuning::FilterSetup lowPass(link, tuning::FilterKind::LowPass);
  lowPass.activate();
  ASSERT_TRUE(lowPass.filterButtonsEnabled());
  ASSERT_TRUE(lowPass.design(true));
  const double filtered = query("I130");
  EXPECT_LT(filtered, kp);
  EXPECT_FALSE(lowPass.filterButtonsEnabled());
  dialogs.answerMessage(link::answer::kOk, tuning::texts::kNotice, tuning::texts::kRemovePreviousFilter);
  EXPECT_FALSE(lowPass.design(true));
  dialogs.expectAllAnswered();
  EXPECT_EQ(query("I130"), filtered);
  lowPass.removeFilter();
  EXPECT_NEAR(query("I130"), kp, 2);
  EXPECT_TRUE(lowPass.filterButtonsEnabled());
}

}  // namespace
}  // namespace kelvane::testing
