// Automatic tuning end to end on simulated plants the program is not told about: identification through the
// tuning PLC, the gains of both modes, and the step of the loop the recommended gains close.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "commissioning/commutation_size.h"
#include "commissioning/phasing.h"
#include "commissioning/six_step.h"
#include "commissioning/task_form.h"
#include "sim_driver_fixture.h"
#include "step_response.h"
#include "tuning/auto_tuning.h"
#include "tuning/plant_identification.h"
#include "tuning/tuning_results.h"

namespace kelvane::testing {
namespace {

using tuning::AmplifierMode;

class AutoTuningOnSimulator : public SimDriverTest {
 protected:
  // Auto-tunes the motor and returns the recommended set (empty when no result was shown).
  tuning::RecommendedGains autoTune(tuning::AutoTuneFields fields) {
    tuning::AutoTuning tuning(link, reader, data);
    tuning.fields() = fields;
    tuning::RecommendedGains result{};
    tuning.showResults = [&](const tuning::RecommendedGains& gains) { result = gains; };
    tuning.begin();
    identifiedGain = tuning.plantGain();
    identifiedTimeConstant = tuning.timeConstant();
    report = tuning.report();
    return result;
  }
  // Implements the set through the results window's core and runs a one-way step of 1000 counts.
  StepResponse stepWith(const tuning::RecommendedGains& gains) {
    tuning::TuningResults results(link, gains);
    results.load();
    results.implementRecommended();
    const int motor = link.CurrentMotor();
    // A first step out and back lets the new loop settle in controller time, whatever the machine's load.
    EXPECT_EQ(s_driver->DoAPositionLoopStep(m_device, motor, 1000, 500, 1), 1);
    EXPECT_TRUE(waitForProgram());
    EXPECT_EQ(s_driver->DoAPositionLoopStep(m_device, motor, 1000, 500, 0), 1);
    EXPECT_TRUE(waitForProgram());
    data.source(1).scaleFactor = 1.0f / 3072;
    data.source(2).scaleFactor = 1.0f / 3072;
    data.source(3).scaleFactor = 1.0f / 3276;
    EXPECT_TRUE(commissioning::UploadGatheredData(data, reader, dialogs));
    return analyseStep(data);
  }

  double identifiedGain = 0;
  double identifiedTimeConstant = 0;
  tuning::MethodReport report;
};

double peakTimeMs(double bandwidthHz, double damping) {
  const double wn = 2 * std::numbers::pi * bandwidthHz;
  return 1000.0 * std::numbers::pi / (wn * std::sqrt(1 - damping * damping));
}

struct TorqueCase {
  int motor;
  double trueGain;  // [cts/s^2 per output unit]
  double bandwidthHz;
  double damping;
  double designOvershoot;  // [%]
};

TEST_F(AutoTuningOnSimulator, TorqueModeStepMeetsTheSecondOrderDesign) {
  for (const TorqueCase& c : {TorqueCase{1, 5000, 5, 0.5, 16.3}, TorqueCase{2, 20000, 15, 0.7, 4.6},
                              TorqueCase{3, 60000, 30, 1.0, 0.0}}) {
    SCOPED_TRACE("motor " + std::to_string(c.motor));
    open(kInertiaDevice, static_cast<int16_t>(c.motor));
    tuning::AutoTuneFields fields;
    fields.mode = AmplifierMode::Torque;
    fields.bandwidth = std::to_string(c.bandwidthHz);
    fields.damping = std::to_string(c.damping);
    fields.magnitude = "1";
    fields.maxTravel = "40000";
    const auto gains = autoTune(fields);
    ASSERT_FALSE(gains[0].empty());
    dialogs.expectAllAnswered();
    EXPECT_NEAR(identifiedGain, c.trueGain, 0.02 * c.trueGain);
    const StepResponse step = stepWith(gains);
    EXPECT_NEAR(step.finalValue, 1000, 5);
    EXPECT_NEAR(step.overshootPercent, c.designOvershoot, 1.5);
    if (c.damping < 1) {
      const double designPeak = peakTimeMs(c.bandwidthHz, c.damping);
      EXPECT_NEAR(step.peakTimeMs, designPeak, 0.1 * designPeak);
    }
    TearDown();
  }
}

TEST_F(AutoTuningOnSimulator, VelocityModeStepMeetsTheDesignForEveryAmplifierLag) {
  for (int motor : {1, 2, 3}) {
    SCOPED_TRACE("motor " + std::to_string(motor));
    open(kVelocityDevice, static_cast<int16_t>(motor));
    tuning::AutoTuneFields fields;
    fields.mode = AmplifierMode::Velocity;
    fields.bandwidth = "10";
    fields.damping = "0.7";
    // Long enough for the slowest amplifier to reach its speed; fast enough for many counts per sample.
    fields.dwellTime = "150";
    fields.noJog = true;  // the factory loop would lose a velocity amplifier on the long way back
    fields.maxTravel = "40000";
    const auto gains = autoTune(fields);
    ASSERT_FALSE(gains[0].empty());
    const StepResponse step = stepWith(gains);
    EXPECT_NEAR(step.overshootPercent, 4.6, 2.5);
    EXPECT_NEAR(step.peakTimeMs, 70, 7);
    TearDown();
  }
}

// The progress window of the commissioning tests with its timer on the wall clock, while the free-running
// controller works.
class TickingProgressWindow : public commissioning::ProgressWindow, public commissioning::TaskTimer {
 public:
  explicit TickingProgressWindow(link::Waiter& waiter) : m_waiter(waiter) {}
  void run(commissioning::TaskForm& form) override {
    form.load(*this);
    for (int tick = 0; tick < kMaxTicks && m_running && !form.closed(); ++tick) {
      m_waiter.sleepMs(m_intervalMs);
      form.tick();
    }
  }
  void start(int intervalMs) override {
    m_intervalMs = intervalMs;
    m_running = true;
  }
  void stop() override { m_running = false; }

 private:
  static constexpr int kMaxTicks = 3000;
  link::Waiter& m_waiter;
  int m_intervalMs = 100;
  bool m_running = false;
};

// The brushless motor commissioned as the wizard does it: its amplifier takes the output pair from $C002
// (motors 3 and 5 stand aside), six-step test, commutation size, phasing; then the loop is closed.
class CommutatedAutoTuning : public AutoTuningOnSimulator {
 protected:
  void commission() {
    open(kBrushlessDevice, 1);
    link.SendCommand("I102=$C002");
    link.SendCommand("I300=1 I301=0 I500=1");
    dialogs.setDontShowAgain(true);  // the killed-motors notice of the six-step test
    commissioning::TaskSession session;
    commissioning::CommutationWork work;
    TickingProgressWindow window(waiter);
    int16_t page = 6;
    commissioning::SixStepEntries six{4, "", "1000"};
    dialogs.answerMessage(1, "Success");
    ASSERT_EQ(commissioning::SixStepTest(link, session, window, work).run(1, six, page), 1);
    commissioning::CommutationSizeEntries size;
    size.CtsPerRevText = "2500";
    dialogs.answerMessage(6, "Please Verify").answerMessage(1, "Success");
    ASSERT_EQ(commissioning::CommutationSize(link, work).run(1, size, page), 1);
    dialogs.answerMessage(1, "Success", "Your motor is now Phased.");
    ASSERT_TRUE(commissioning::MotorPhasing(link).phase(1, {"10", "2"}, work.motors[1].ix72));
    dialogs.expectAllAnswered();
    ASSERT_EQ(query("I101"), 1);
    link.SendCommand("#1j/");
  }
};

TEST_F(CommutatedAutoTuning, TorqueModeExcitesThroughTheOpenLoopCommand) {
  ASSERT_NO_FATAL_FAILURE(commission());
  tuning::AutoTuneFields fields;  // the window's defaults: 5 %, 50 ms, travel 400 to 4000 counts
  fields.mode = AmplifierMode::Torque;
  fields.bandwidth = "10";
  fields.damping = "0.7";
  const double ix69 = query("I169");
  const auto gains = autoTune(fields);
  ASSERT_FALSE(gains[0].empty());
  dialogs.expectAllAnswered();
  EXPECT_EQ(query("I169"), ix69) << "the output limit is handed back";

  // The plant's file: 20000 cts/s^2 per output unit, viscous friction 40/s, Coulomb friction 10 output units;
  // the push and the braking together tell them apart (the plain fit of the push alone reads the gain low).
  EXPECT_NEAR(identifiedGain, 20000, 0.03 * 20000);
  EXPECT_NEAR(report.plant.coulomb, 10, 2);
  EXPECT_NEAR(report.plant.viscous, 40, 4);
  EXPECT_LT(report.formulaGain, 0.95 * identifiedGain);
  EXPECT_EQ(identifiedTimeConstant, 0) << "torque mode identifies no time constant";

  // The design takes the plant for a pure inertia; the plant's viscous friction damps the loop further (no
  // overshoot is left of the 4.6 % designed) and its Coulomb friction stops the step short by up to 10 output
  // units / (Ix30 x Ix08 / 2^19). So the step is held against that of the same mechanics on a DC brush
  // motor, which the tuning program drives through its output offset register (without overshoot the peak
  // time is only where the friction stops the motor, so it is not compared).
  const StepResponse step = stepWith(gains);
  const double commutatedGain = identifiedGain;
  TearDown();
  open(kBrushedTwinDevice, 1);
  link.SendCommand("#1j/");
  const auto brushedGains = autoTune(fields);
  ASSERT_FALSE(brushedGains[0].empty());
  EXPECT_NEAR(commutatedGain, identifiedGain, 0.02 * identifiedGain);
  const StepResponse brushed = stepWith(brushedGains);
  EXPECT_NEAR(step.finalValue, brushed.finalValue, 5);
  EXPECT_NEAR(step.overshootPercent, brushed.overshootPercent, 1);
  RecordProperty("identified_gain", std::to_string(commutatedGain));
  RecordProperty("brushed_gain", std::to_string(identifiedGain));
  RecordProperty("final_cts", std::to_string(step.finalValue));
  RecordProperty("brushed_final_cts", std::to_string(brushed.finalValue));
  RecordProperty("overshoot_percent", std::to_string(step.overshootPercent));
}

TEST_F(CommutatedAutoTuning, VelocityModeExcitesThroughTheOpenLoopCommand) {
  ASSERT_NO_FATAL_FAILURE(commission());
  tuning::AutoTuneFields fields;
  fields.mode = AmplifierMode::Velocity;
  fields.bandwidth = "10";
  fields.damping = "0.7";
  fields.magnitude = "1";
  fields.dwellTime = "150";
  fields.maxTravel = "40000";
  const double ix69 = query("I169");
  const auto gains = autoTune(fields);
  ASSERT_FALSE(gains[0].empty());
  dialogs.expectAllAnswered();
  EXPECT_EQ(query("I169"), ix69) << "the output limit is handed back";
  // The plant's speed follows the output with the 25 ms lag of its viscous friction (1/40 s) towards
  // 20000 x (E - 10) / 40 cts/s; the commutation, computed once a servo cycle, gives up a few percent of the
  // torque at that speed. The window keeps 0.9 of the measured time constant.
  const double excitation = tuning::AutoTuneRunner::excitationOf(1, 1, 1);
  const double plantGain = 20000 * (excitation - 10) / 40 / excitation;
  EXPECT_NEAR(identifiedGain, plantGain, 0.06 * plantGain);
  EXPECT_NEAR(identifiedTimeConstant, 0.9 * 0.025, 0.1 * 0.9 * 0.025);

  // The loop the design closes peaks in time; the Coulomb friction holds the motor near its peak.
  const StepResponse step = stepWith(gains);
  EXPECT_NEAR(step.finalValue, 1000, 60);
  EXPECT_NEAR(step.peakTimeMs, peakTimeMs(10, 0.7), 0.1 * peakTimeMs(10, 0.7));
  RecordProperty("identified_gain", std::to_string(identifiedGain));
  RecordProperty("time_constant_s", std::to_string(identifiedTimeConstant));
  RecordProperty("overshoot_percent", std::to_string(step.overshootPercent));
  RecordProperty("peak_time_ms", std::to_string(step.peakTimeMs));
}

}  // namespace
}  // namespace kelvane::testing
