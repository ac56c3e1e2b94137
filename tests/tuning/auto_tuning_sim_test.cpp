// Automatic tuning end to end on simulated plants the program is not told about: identification through the
// tuning PLC, the gains of both modes, and the step of the loop the recommended gains close.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "sim_driver_fixture.h"
#include "tuning/auto_tuning.h"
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

}  // namespace
}  // namespace kelvane::testing
