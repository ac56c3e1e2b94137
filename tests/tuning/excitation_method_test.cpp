// What the method adds around the identification formulas: the fit of push and braking, the settled speed
// and lag of a velocity amplifier, ringing, the excitation plan within the user's limits, the way back's
// time, and the figures of a verification step; on synthetic records whose truth is known.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>

#include "tuning/excitation_analysis.h"
#include "tuning/excitation_plan.h"
#include "tuning/gain_verification.h"

namespace kelvane::tuning {
namespace {

constexpr double kServoS = 3713707 / 8388608.0 / 1000.0;

// A torque motor pushed by E from rest until it has covered `push` counts, then braked by -E until it stops;
// one whole-count sample a servo cycle. Optionally a mode of `ringHz` adds to the speed.
std::vector<float> torqueRecord(double k, double e, double coulomb, double viscous, double push,
                                double ringHz = 0, double ringShare = 0) {
  std::vector<float> p;
  double x = 0, v = 0;
  const double dt = kServoS / 20;
  bool braking = false;
  for (int step = 0; step < 200000; ++step) {
    if (!braking && x >= push) braking = true;
    const double drive = braking ? -e : e;
    const double a = k * (drive - (v > 0 ? coulomb : 0)) - viscous * v;
    v += a * dt;
    x += v * dt;
    if (braking && v <= 0) break;
    if (step % 20 == 19) {
      // The mode's speed swings by ringShare x K E / w, its position by that / w.
      const double w = 2 * std::numbers::pi * ringHz;
      const double ring = ringHz > 0 ? ringShare * k * e / (w * w) * std::sin(w * (step + 1) * dt) : 0.0;
      p.push_back(static_cast<float>(std::floor(x + ring)));
    }
  }
  return p;
}

// A velocity amplifier's motor from rest: speed k E (1 - exp(-t / tau)), for `time` seconds.
std::vector<float> velocityRecord(double k, double e, double tau, double time) {
  std::vector<float> p;
  for (double t = kServoS; t <= time; t += kServoS)
    p.push_back(static_cast<float>(std::floor(k * e * (t - tau * (1 - std::exp(-t / tau))))));
  return p;
}

TEST(TorqueFit, GainAndFrictionAreToldApartFromPushAndBraking) {
  struct Case {
    double k, coulomb, viscous;
  };
  for (const Case& c : {Case{2000, 0, 0}, Case{20000, 10, 20}, Case{2000, 50, 60}, Case{250000, 10, 20}}) {
    SCOPED_TRACE("K " + std::to_string(c.k) + " Coulomb " + std::to_string(c.coulomb));
    const double e = 2 * c.coulomb + 2 * 1800 / (c.k * 0.066 * 0.066);
    const auto fit = fitTorqueRecord(torqueRecord(c.k, e, c.coulomb, c.viscous, 1800), e, kServoS);
    ASSERT_TRUE(fit.valid);
    EXPECT_NEAR(fit.gain, c.k, 0.03 * c.k);
    EXPECT_NEAR(fit.coulomb, c.coulomb, 0.05 * e + 1);
    EXPECT_NEAR(fit.viscous, c.viscous, 0.1 * c.viscous + 2);
    EXPECT_LT(fit.residual, 0.05);
    EXPECT_FALSE(fit.resonanceHz) << *fit.resonanceHz;
  }
}

TEST(TorqueFit, RingingOfACompliantLoadIsFoundWithItsFrequency) {
  for (double hz : {50.0, 90.0, 150.0}) {
    const auto fit = fitTorqueRecord(torqueRecord(10000, 100, 0, 0, 1800, hz, 1.0), 100, kServoS);
    ASSERT_TRUE(fit.valid);
    ASSERT_TRUE(fit.resonanceHz) << hz;
    EXPECT_NEAR(*fit.resonanceHz, hz, 0.05 * hz);
  }
  // Too short a record or too few samples: no fit rather than a wrong one.
  EXPECT_FALSE(fitTorqueRecord({0, 1, 3}, 100, kServoS).valid);
  EXPECT_FALSE(fitTorqueRecord(torqueRecord(10000, 100, 0, 0, 1800), 0, kServoS).valid);
}

// A rigid motor that accelerates slowly keeps one fraction of a count per sample for a while: the rounding to
// whole counts then makes a tone near the top of the band (0.2 cts per sample at 483 Hz in this record, which
// the simulator gathered and which was read as a resonance).
TEST(TorqueFit, TheRoundingOfASlowPushIsNoResonance) {
  std::ifstream file(std::string(KELVANE_TUNING_DATA) + "/slow_rigid_push.txt");
  std::vector<float> positions;
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream numbers(line);
    for (float p = 0; numbers >> p;) positions.push_back(p);
  }
  ASSERT_GT(positions.size(), 600U);
  const auto fit = fitTorqueRecord(positions, 328, kServoS);
  ASSERT_TRUE(fit.valid);
  EXPECT_NEAR(fit.gain, 5000, 100);
  EXPECT_FALSE(fit.resonanceHz) << *fit.resonanceHz << " Hz";
}

TEST(VelocityFit, SettledSpeedAndLagOrNotSettled) {
  struct Case {
    double k, tau, time;
    bool settled;
  };
  for (const Case& c : {Case{1000, 0.030, 0.240, true}, Case{100, 0.003, 0.044, true},
                        Case{1000, 0.030, 0.090, false}, Case{300, 0.010, 0.040, false}}) {
    SCOPED_TRACE("tau " + std::to_string(c.tau) + " over " + std::to_string(c.time));
    const double e = 50;
    const auto fit = fitVelocityRecord(velocityRecord(c.k, e, c.tau, c.time), e, kServoS);
    ASSERT_TRUE(fit.valid);
    EXPECT_EQ(fit.settled, c.settled);
    if (c.settled) {
      EXPECT_NEAR(fit.gain, c.k, 0.01 * c.k);
      EXPECT_NEAR(fit.timeConstant, c.tau, 0.05 * c.tau + kServoS);
    }
  }
}

TEST(ExcitationPlan, StaysWithinTheUsersLimitsAndSaysWhatTravelWouldDo) {
  ExcitationLimits limits;  // 5 %, 4000 counts, 400 minimum
  // A stiff torque motor: a small output, the push well inside half the travel, enough samples.
  PlantEstimate stiff{AmplifierMode::Torque, 300000, 0, 0, 0};
  auto plan = planExcitation(stiff, limits);
  ASSERT_TRUE(plan.ok) << plan.reason;
  EXPECT_LE(plan.excitation, limits.maxOutput);
  EXPECT_LE(2 * plan.pushTravel, limits.maxTravel);
  EXPECT_GE(plan.pushSamples, kMinPushSamples);
  // A slow one takes the full magnitude and never more.
  PlantEstimate slow{AmplifierMode::Torque, 500, 0, 0, 0};
  plan = planExcitation(slow, limits);
  ASSERT_TRUE(plan.ok);
  EXPECT_EQ(plan.excitation, std::round(limits.maxOutput));
  // Dry friction: well beyond it.
  PlantEstimate sticky{AmplifierMode::Torque, 2000, 50, 60, 0};
  plan = planExcitation(sticky, limits);
  ASSERT_TRUE(plan.ok);
  EXPECT_GE(plan.excitation, 100);
  // Friction the magnitude cannot overcome, and a stiff motor on a travel too short: refused with a reason.
  sticky.coulomb = 1600;
  plan = planExcitation(sticky, limits);
  EXPECT_FALSE(plan.ok);
  EXPECT_NE(plan.reason.find("dry friction"), std::string::npos);
  PlantEstimate stiffSticky{AmplifierMode::Torque, 300000, 40, 0, 0};
  limits.maxTravel = 500;
  plan = planExcitation(stiffSticky, limits);
  EXPECT_FALSE(plan.ok);
  EXPECT_GT(plan.travelNeeded, 500);
  EXPECT_NE(plan.reason.find("Allow at least " + std::to_string(int(plan.travelNeeded)) + " counts"),
            std::string::npos);
  // A velocity amplifier: long enough for its speed to settle.
  limits.maxTravel = 4000;
  PlantEstimate lagging{AmplifierMode::Velocity, 1000, 0, 0, 0.030};
  plan = planExcitation(lagging, limits);
  ASSERT_TRUE(plan.ok);
  EXPECT_GE(plan.timeMs, 6 * 30);
  EXPECT_LE(1000 * plan.excitation * (plan.timeMs / 1000 - 0.030), limits.maxTravel / 2);
}

TEST(ExcitationPlan, TheWayBackIsSlowEnoughForAWeakLoop) {
  // The factory gains on a slow torque motor: a following error of a quarter of Ix11 at most.
  const LoopInPlace factory{2000, 1280, 96, 96, 0, 3713707, 32000};
  const PlantEstimate slow{AmplifierMode::Torque, 3000, 0, 0, 0};
  const double t = followableMoveTime(slow, factory, 3600);
  const double kp = 2000 * 96 / 524288.0;
  EXPECT_LE(5.8 * 3600 / (t * t) / 3000 / kp, 0.25 * 32000 / 16 + 1);
  EXPECT_GT(t, followableMoveTime({AmplifierMode::Torque, 300000, 0, 0, 0}, factory, 3600));
  // No loop at all: the longest way back.
  EXPECT_EQ(followableMoveTime(slow, {0, 0, 96, 96, 0, 3713707, 32000}, 3600), 20.0);
}

// A second-order step (zeta, wn) in counts, sampled every servo cycle; `growth` > 0 makes it a growing one.
void step(std::vector<float>& cmd, std::vector<float>& act, double size, double zeta, double hz,
          double growth = 0) {
  const double wn = 2 * std::numbers::pi * hz, wd = wn * std::sqrt(1 - zeta * zeta);
  for (int k = 0; k < 4000; ++k) {
    const double t = k * kServoS;
    cmd.push_back(k < 10 ? 0.0f : float(size));
    const double ts = t - 10 * kServoS;
    const double decay = std::exp((growth - zeta * wn) * ts);
    act.push_back(k < 10 ? 0.0f
                         : float(size * (1 - decay * (std::cos(wd * ts) + zeta / std::sqrt(1 - zeta * zeta) *
                                                                              std::sin(wd * ts)))));
  }
}

TEST(VerificationFigures, AchievedAgainstDesign) {
  for (double zeta : {0.5, 0.7}) {
    std::vector<float> cmd, act;
    step(cmd, act, 1000, zeta, 10);
    bool growing = true;
    const auto f = measureStep(cmd, act, kServoS * 1000, growing);
    const auto d = designFigures(10, zeta);
    EXPECT_FALSE(growing);
    EXPECT_NEAR(f.overshootPercent, d.overshootPercent, 0.2);
    EXPECT_NEAR(f.peakTimeMs, d.peakTimeMs, 1);
    EXPECT_NEAR(f.settlingTimeMs, d.settlingTimeMs, 0.25 * d.settlingTimeMs);
  }
  std::vector<float> cmd, act;
  step(cmd, act, 1000, 0.05, 20, 8);
  bool growing = false;
  measureStep(cmd, act, kServoS * 1000, growing);
  EXPECT_TRUE(growing);
  // Integral action: the design's own step overshoots more than the second order and still ends on 100 %.
  const auto plain = designFigures(10, 0.7), soft = designFigures(10, 0.7, 0.3 * 2 * std::numbers::pi * 10);
  EXPECT_GT(soft.overshootPercent, plain.overshootPercent + 5);
  EXPECT_NEAR(designFigures(10, 0.7, 1e-3).overshootPercent, plain.overshootPercent, 1);
}

// Out and back, as the verification steps: the way farther from the design decides, whichever it is; a
// record whose command never returns is one step.
TEST(VerificationFigures, OutAndBackJudgesTheWorseWay) {
  const auto design = designFigures(10, 0.7);
  struct Case {
    double zetaOut, zetaBack, expectedZeta;
  };
  for (const Case c : {Case{0.7, 0.95, 0.95}, Case{0.4, 0.7, 0.4}, Case{0.7, 0.7, 0.7}}) {
    std::vector<float> cmd, act, backCmd, backAct;
    step(cmd, act, 1000, c.zetaOut, 10);
    step(backCmd, backAct, -1000, c.zetaBack, 10);
    for (size_t k = 0; k < backCmd.size(); ++k) {
      cmd.push_back(1000 + backCmd[k]);
      act.push_back(act[3999] + backAct[k]);
    }
    bool growing = true;
    const auto f = measureStepOutAndBack(cmd, act, kServoS * 1000, design, growing);
    EXPECT_FALSE(growing);
    EXPECT_NEAR(f.overshootPercent, designFigures(10, c.expectedZeta).overshootPercent, 0.3)
        << c.zetaOut << "/" << c.zetaBack;
  }
  std::vector<float> cmd, act;
  step(cmd, act, 1000, 0.5, 10);
  bool growing = true;
  EXPECT_NEAR(measureStepOutAndBack(cmd, act, kServoS * 1000, design, growing).overshootPercent,
              designFigures(10, 0.5).overshootPercent, 0.2);
}

}  // namespace
}  // namespace kelvane::tuning
