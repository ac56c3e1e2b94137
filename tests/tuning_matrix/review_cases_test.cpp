// Cases an outside review found with the window's default settings, each as it must now end: tuned, or
// refused with a message that says why, never gains that run away.

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>

#include "matrix_fixture.h"
#include "tuning/auto_tuning.h"
#include "tuning/gain_verification.h"
#include "tuning/tuning_results.h"

namespace kelvane::testing {
namespace {

using tuning::AmplifierMode;

class ReviewCases : public MatrixFixture<::testing::Test> {
 protected:
  // An open-loop push, then the kill once the motor is seen moving: it coasts into the tuning.
  void pushAndLetGo(int motor, const std::string& push) {
    const std::string m = "#" + std::to_string(motor);
    link.SendCommand(m + push);
    for (int k = 0; k < 1000 && std::fabs(query(m + "V")) < 1; ++k) waiter.sleepMs(1);
    ASSERT_GE(std::fabs(query(m + "V")), 1) << "the push did not move the motor";
    link.SendCommand(m + "k");
  }
  // Tunes motor `motor` of `device` with the defaults but the mode and design; the recommended set or none.
  std::optional<tuning::RecommendedGains> tune(tuning::AutoTuning& tuning, AmplifierMode mode,
                                               const std::string& maxTravel = "4000") {
    auto& f = tuning.fields();
    f.mode = mode;
    f.bandwidth = "10";
    f.damping = "0.7";
    f.maxTravel = maxTravel;
    std::optional<tuning::RecommendedGains> shown;
    tuning.showResults = [&](const tuning::RecommendedGains& gains) { shown = gains; };
    tuning.begin();
    return shown;
  }
};

TEST_F(ReviewCases, ASlowVelocityAmplifierIsMeasuredSettled) {
  // 1000 cts/s per output unit, 30 ms: the run lasts until the speed has settled, however short the 50 ms
  // typed; the gain and the lag come out right, not -66 % and -72 %.
  ASSERT_NO_FATAL_FAILURE(open(kVelocity, 7));
  tuning::AutoTuning tuning(link, reader, data);
  ASSERT_TRUE(tune(tuning, AmplifierMode::Velocity));
  EXPECT_NEAR(tuning.plantGain(), 1000, 30);
  EXPECT_NEAR(tuning.report().plant.timeConstant, 0.030, 0.0015);
  EXPECT_GE(tuning.report().plan.timeMs, 6 * 30);
}

TEST_F(ReviewCases, StiffMotorsGatherEnoughSamplesWithinTheDefaultTravel) {
  for (int motor : {6, 8}) {  // 80 000 and 300 000 cts/s^2 per output unit
    SCOPED_TRACE(motor);
    ASSERT_NO_FATAL_FAILURE(open(kRigid, motor));
    tuning::AutoTuning tuning(link, reader, data);
    ASSERT_TRUE(tune(tuning, AmplifierMode::Torque)) << dialogs.lastText();
    EXPECT_FALSE(dialogs.saw("Not enough samples"));
    EXPECT_GE(tuning.report().plan.pushSamples, tuning::kMinPushSamples);
    TearDown();
  }
}

TEST_F(ReviewCases, TheExcursionStaysWithinALongTravelToo) {
  // 40 000 counts allowed: the program uses the room (push and braking) and stays inside it either way.
  ASSERT_NO_FATAL_FAILURE(open(kRigid, 1));
  const double start = query("#1P");
  double furthest = 0;
  tuning::AutoTuning tuning(link, reader, data);
  tuning.onRunFinished = [&](int, const tuning::RunOutcome& outcome) {
    for (const auto* record : {&outcome.positive, &outcome.negative})
      for (float p : record->position) furthest = std::max(furthest, std::fabs(record->origin + p - start));
  };
  ASSERT_TRUE(tune(tuning, AmplifierMode::Torque, "40000"));
  EXPECT_LE(furthest, 40000);
  EXPECT_GT(furthest, 20000);
}

TEST_F(ReviewCases, AMotorStillDriftingIsWaitedForOrRefused) {
  // Friction stops a drifting motor: the run waits for rest and measures as from rest.
  ASSERT_NO_FATAL_FAILURE(open(kRigid, 4));  // 20 000, viscous 10 /s
  pushAndLetGo(4, "o2");
  {
    tuning::AutoTuning tuning(link, reader, data);
    ASSERT_TRUE(tune(tuning, AmplifierMode::Torque)) << dialogs.lastText();
    EXPECT_NEAR(tuning.plantGain(), 20000, 0.03 * 20000);
  }
  TearDown();
  // Without friction it never stops: refused before any excitation, and it says why.
  ASSERT_NO_FATAL_FAILURE(open(kRigid, 6));
  pushAndLetGo(6, "o1");
  tuning::AutoTuning tuning(link, reader, data);
  int runs = 0;
  tuning.onRunFinished = [&](int, const tuning::RunOutcome&) { ++runs; };
  EXPECT_FALSE(tune(tuning, AmplifierMode::Torque));
  EXPECT_EQ(runs, 0);
  EXPECT_TRUE(dialogs.saw("is moving: automatic tuning starts only with the motor at rest"));
}

TEST_F(ReviewCases, UnstableGainsOnAResonantLoadAreRolledBack) {
  // Encoder on the load (1:1, 100 Hz): the rigid design's loop is unstable. The old gains are back in the
  // controller, read back, and the user was told.
  ASSERT_NO_FATAL_FAILURE(open(kTwoMass, 3));
  tuning::AutoTuning tuning(link, reader, data);
  const auto gains = tune(tuning, AmplifierMode::Torque);
  ASSERT_TRUE(gains);
  ASSERT_TRUE(tuning.report().resonanceHz);
  EXPECT_NEAR(*tuning.report().resonanceHz, 100, 10);
  tuning::GainColumn column;
  std::copy(gains->begin(), gains->end(), column.begin());
  tuning::TuningResults results(link, column);
  results.load();
  results.implementRecommended();
  tuning::GainVerification verification(link, reader, data);
  const auto checked = verification.run(tuning.verificationRequest(results.before()));
  // Unstable when the step runs; when the tuning runs left the motor killed by its following error, the step
  // cannot run: either way the gains from before are back.
  EXPECT_TRUE(checked.verdict == tuning::Verdict::Unstable || checked.verdict == tuning::Verdict::NotRun)
      << checked.reason;
  EXPECT_TRUE(checked.rolledBack);
  for (size_t row = 0; row < 6; ++row)
    EXPECT_EQ(query("I3" + std::to_string(tuning::kResultSuffixes[row])), std::stod(results.before()[row]))
        << row;
  EXPECT_TRUE(dialogs.saw("The gains from before were written back"));
}

}  // namespace
}  // namespace kelvane::testing
