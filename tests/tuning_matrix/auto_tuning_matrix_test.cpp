// Automatic tuning with the window's DEFAULT settings on motors the program is not told about: slow to stiff
// torque motors with and without friction, velocity amplifiers, motors with a compliant load. Each motor is
// tuned, its gains implemented with the verification step, and then stepped once more and analysed here
// independently. The figures go to the test log (MATRIX lines).

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <sstream>

#include "matrix_fixture.h"
#include "tuning/auto_tuning.h"
#include "tuning/gain_verification.h"
#include "tuning/tuning_results.h"

namespace kelvane::testing {
namespace {

using tuning::AmplifierMode;
using tuning::IntegralAction;

enum class Kind { Rigid, Friction, TwoMass };

struct MatrixCase {
  const char* name;
  MatrixDevice device;
  int motor;
  AmplifierMode mode;
  double bandwidthHz;
  double damping;
  IntegralAction integral;
  Kind kind;
  double resonanceHz;  // two-mass plants: the coupling's resonance
};

std::ostream& operator<<(std::ostream& out, const MatrixCase& c) {
  return out << c.name;
}

constexpr auto T = AmplifierMode::Torque;
constexpr auto V = AmplifierMode::Velocity;
constexpr auto None = IntegralAction::None;
constexpr auto Soft = IntegralAction::Soft;

const MatrixCase kCases[] = {
    {"K2000", kRigid, 1, T, 5, 0.7, None, Kind::Rigid, 0},
    {"K3000_viscous10", kRigid, 2, T, 8, 0.7, None, Kind::Rigid, 0},
    {"K8000", kRigid, 3, T, 10, 0.5, None, Kind::Rigid, 0},
    {"K20000", kRigid, 4, T, 15, 0.7, None, Kind::Rigid, 0},
    {"K20000_soft", kRigid, 4, T, 15, 0.7, Soft, Kind::Rigid, 0},
    {"K8000_soft", kRigid, 3, T, 10, 0.7, Soft, Kind::Rigid, 0},
    {"K37000", kRigid, 5, T, 20, 0.8, None, Kind::Rigid, 0},
    {"K80000", kRigid, 6, T, 25, 0.7, None, Kind::Rigid, 0},
    {"K150000", kRigid, 7, T, 30, 0.6, None, Kind::Rigid, 0},
    {"K300000", kRigid, 8, T, 40, 0.7, None, Kind::Rigid, 0},
    {"K2000_v60_c50_soft", kFriction, 1, T, 5, 0.7, Soft, Kind::Friction, 0},
    {"K5000_v30_c40_soft", kFriction, 2, T, 8, 0.7, Soft, Kind::Friction, 0},
    {"K12000_v60_c20", kFriction, 3, T, 10, 0.7, None, Kind::Friction, 0},
    {"K50000_v20_c30_soft", kFriction, 4, T, 20, 0.7, Soft, Kind::Friction, 0},
    {"K100000_v50_c10", kFriction, 5, T, 25, 0.8, None, Kind::Friction, 0},
    {"K250000_v20_c10", kFriction, 6, T, 40, 0.7, None, Kind::Friction, 0},
    {"K30000_v60_c50_soft", kFriction, 7, T, 15, 1.0, Soft, Kind::Friction, 0},
    {"K6000_v40_c25", kFriction, 8, T, 10, 0.6, None, Kind::Friction, 0},
    {"V100_tau3", kVelocity, 1, V, 10, 0.7, None, Kind::Rigid, 0},
    {"V100_tau30", kVelocity, 2, V, 5, 0.7, None, Kind::Rigid, 0},
    {"V300_tau10", kVelocity, 3, V, 10, 0.7, None, Kind::Rigid, 0},
    {"V300_tau30_zeta05", kVelocity, 4, V, 8, 0.5, None, Kind::Rigid, 0},
    {"V600_tau5", kVelocity, 5, V, 20, 0.7, None, Kind::Rigid, 0},
    {"V1000_tau3", kVelocity, 6, V, 40, 0.9, None, Kind::Rigid, 0},
    {"V1000_tau30", kVelocity, 7, V, 10, 1.0, None, Kind::Rigid, 0},
    {"V500_tau15", kVelocity, 8, V, 15, 0.7, None, Kind::Rigid, 0},
    {"TwoMass_r05_50Hz_motor", kTwoMass, 1, T, 10, 0.7, None, Kind::TwoMass, 50},
    {"TwoMass_r2_60Hz_motor", kTwoMass, 2, T, 10, 0.7, None, Kind::TwoMass, 60},
    {"TwoMass_r1_100Hz_load", kTwoMass, 3, T, 15, 0.7, None, Kind::TwoMass, 100},
    {"TwoMass_r2_60Hz_load", kTwoMass, 4, T, 10, 0.7, None, Kind::TwoMass, 60},
    {"TwoMass_r05_150Hz_load", kTwoMass, 5, T, 20, 0.7, None, Kind::TwoMass, 150},
    {"TwoMass_r15_80Hz_motor", kTwoMass, 6, T, 15, 0.5, None, Kind::TwoMass, 80},
    {"TwoMass_r2_150Hz_motor", kTwoMass, 7, T, 25, 0.7, None, Kind::TwoMass, 150},
    {"TwoMass_r05_120Hz_load", kTwoMass, 8, T, 30, 1.0, None, Kind::TwoMass, 120},
};

class AutoTuningMatrix : public MatrixFixture<::testing::TestWithParam<MatrixCase>> {};

TEST_P(AutoTuningMatrix, DefaultSettingsTuneOrFailHonestly) {
  const MatrixCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(open(c.device, c.motor));
  const std::string m = std::to_string(c.motor);
  const double start = query("#" + m + "P");
  double excursion = 0;
  auto track = [&](double position) { excursion = std::max(excursion, std::fabs(position - start)); };
  // The excursion, from every gathered sample and from the position polled while the host waits, as long as
  // the program drives the motor (a frictionless motor killed by the fatal following error coasts on).
  bool killed = false;
  waiter.onEvents = [&] {
    if (killed || m_device < 0) return;
    killed = query("M1014") == 1;
    if (!killed) track(query("#" + m + "P"));
  };

  tuning::AutoTuning tuning(link, reader, data);
  auto& f = tuning.fields();  // the window's defaults but for the design goals
  f.mode = c.mode;
  f.bandwidth = std::to_string(c.bandwidthHz);
  f.damping = std::to_string(c.damping);
  f.integral = c.integral;
  std::optional<tuning::RecommendedGains> recommended;
  tuning.showResults = [&](const tuning::RecommendedGains& gains) { recommended = gains; };
  tuning.onRunFinished = [&](int, const tuning::RunOutcome& outcome) {
    for (const auto* record : {&outcome.positive, &outcome.negative})
      for (float p : record->position) track(record->origin + p);
  };
  tuning.begin();
  waiter.onEvents = nullptr;
  const auto& report = tuning.report();
  const bool resonanceNamed =
      report.resonanceHz && std::fabs(*report.resonanceHz - c.resonanceHz) <= 0.1 * c.resonanceHz;
  EXPECT_LE(excursion, 4000) << "the travel the user allowed";

  std::ostringstream line;
  line << "MATRIX " << c.name << " K=" << tuning.plantGain() << " formulaK=" << report.formulaGain
       << " coulomb=" << report.plant.coulomb << " viscous=" << report.plant.viscous
       << " tau=" << report.plant.timeConstant << " E=" << report.plan.excitation
       << " time=" << report.plan.timeMs << " resonance=" << (report.resonanceHz ? *report.resonanceHz : 0)
       << " excursion=" << excursion;
  if (!recommended) {
    std::cout << line.str() << " no gains: " << dialogs.lastText() << "\n";
    if (c.kind == Kind::TwoMass) {
      EXPECT_TRUE(resonanceNamed) << dialogs.lastText();
    } else {
      ADD_FAILURE() << "a rigid motor must tune the first time: " << dialogs.lastText();
    }
    return;
  }

  tuning::TuningResults applied(link, [&] {
    tuning::GainColumn column;
    std::copy(recommended->begin(), recommended->end(), column.begin());
    return column;
  }());
  applied.load();
  applied.implementRecommended();
  tuning::GainVerification verification(link, reader, data);
  const auto checked = verification.run(tuning.verificationRequest(applied.before()));
  line << " verdict=" << static_cast<int>(checked.verdict) << " size=" << checked.sizeCts
       << " verified overshoot=" << checked.achieved.overshootPercent;
  // Unstable, or not checkable (the tuning runs left the motor killed): either way the old gains are back.
  if (checked.verdict == tuning::Verdict::Unstable || checked.verdict == tuning::Verdict::NotRun) {
    std::cout << line.str() << " not met: " << checked.reason << "\n";
    EXPECT_TRUE(checked.rolledBack);
    for (size_t row = 0; row < 6; ++row) {
      EXPECT_EQ(query("I" + m + std::to_string(tuning::kResultSuffixes[row])),
                std::stod(applied.before()[row]));
    }
    // Dry friction with integral action can make the loop hunt: an honest failure, the old gains back.
    if (c.kind == Kind::Rigid) ADD_FAILURE() << "a rigid motor's loop must be stable: " << checked.reason;
    if (c.kind == Kind::TwoMass) {
      EXPECT_TRUE(resonanceNamed) << "an unstable compliant load must have been warned about";
    }
    return;
  }
  ASSERT_NE(checked.verdict, tuning::Verdict::NotRun) << checked.reason;

  // The same step again, analysed here.
  link.SendCommand("#" + m + "j/");
  ASSERT_EQ(s_driver->DoAPositionLoopStep(m_device, c.motor, checked.sizeCts, int16_t(checked.timeMs), 0), 1);
  const auto deadline = waiter.nowMs() + 20000;
  while (query("P996") != 123 && waiter.nowMs() < deadline) waiter.sleepMs(2);
  link.ClearTestPrograms();
  EXPECT_NE(query("M1014"), 1) << "the fatal following error";
  data.source(1).scaleFactor = 1.0f / 3072;
  data.source(2).scaleFactor = 1.0f / 3072;
  ASSERT_TRUE(commissioning::UploadGatheredData(data, reader, dialogs));
  const StepResponse step = analyseStep(data);
  const auto design = checked.design;  // the design's own step, checked by the unit tests
  line << " overshoot=" << step.overshootPercent << " (" << design.overshootPercent
       << ") peak=" << step.peakTimeMs << " (" << design.peakTimeMs
       << ") final=" << 100 * step.finalValue / checked.sizeCts << "%";
  std::cout << line.str() << "\n";

  const double points = c.kind == Kind::Rigid ? 3 : 5;
  const bool withinDesign = std::fabs(step.overshootPercent - design.overshootPercent) <= points;
  if (c.kind == Kind::TwoMass) {
    EXPECT_TRUE(withinDesign || resonanceNamed) << line.str();
    return;
  }
  if (c.kind == Kind::Friction && !withinDesign) {
    // Dry friction stops the loop where the design does not: the verification step (out and back, each way
    // judged) must say so.
    EXPECT_NE(checked.verdict, tuning::Verdict::Met) << line.str();
    return;
  }
  EXPECT_TRUE(withinDesign) << line.str();
  if (c.kind == Kind::Rigid && !std::isnan(design.peakTimeMs)) {
    EXPECT_NEAR(step.peakTimeMs, design.peakTimeMs, 0.15 * design.peakTimeMs);
  }
  if (c.integral != None) {
    EXPECT_NEAR(step.finalValue, checked.sizeCts, 0.02 * checked.sizeCts);
  }
}

INSTANTIATE_TEST_SUITE_P(DefaultSettings, AutoTuningMatrix, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<MatrixCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace kelvane::testing
