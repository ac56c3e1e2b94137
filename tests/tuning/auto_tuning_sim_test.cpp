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
    EXPECT_EQ(s_driver->DoAPositionLoopStep(m_device, motor, 1000, 500, 0), 1);
    EXPECT_TRUE(waitForProgram());
    data.source(1).scaleFactor = 1.0f / 3072;
    data.source(2).scaleFactor = 1.0f / 3072;
    data.source(3).scaleFactor = 1.0f / 3276;
    EXPECT_TRUE(commissioning::UploadGatheredData(data, reader, dialogs));
    const auto& c = data.source(1).scaled;
    const auto& a = data.source(2).scaled;
    std::printf("n %d cmd %.1f..%.1f act %.1f..%.1f mid %.1f\n", data.sampleCount, c.front(), c.back(),
                a.front(), a.back(), a[a.size() / 2]);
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
    std::printf("motor %d K %.1f gains %s %s os %.2f tp %.1f\n", c.motor, identifiedGain, gains[0].c_str(),
                gains[1].c_str(), step.overshootPercent, step.peakTimeMs);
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
    fields.dwellTime = "200";
    fields.magnitude = "2";
    fields.maxTravel = "20000";
    const auto gains = autoTune(fields);
    ASSERT_FALSE(gains[0].empty());
    const StepResponse step = stepWith(gains);
    std::printf("motor %d K %.2f tau %.4f gains %s %s os %.2f tp %.1f\n", motor, identifiedGain,
                identifiedTimeConstant, gains[0].c_str(), gains[1].c_str(), step.overshootPercent,
                step.peakTimeMs);
    EXPECT_NEAR(step.overshootPercent, 4.6, 2.5);
    EXPECT_NEAR(step.peakTimeMs, 70, 7);
    TearDown();
  }
}

}  // namespace
}  // namespace kelvane::testing
