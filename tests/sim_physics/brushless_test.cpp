// A brushless motor commutated by the controller: held current vectors, the six-step rule for Ix72, phasing,
// and open-loop direction with the encoder decode.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>

#include "physics_test_support.h"

namespace kelvane::sim {
namespace {

using test::ask;
using test::number;
using test::send;

std::string brushless(int phaseOrder, int encoderDirection) {
  std::ostringstream p;
  p << R"("kind": "brushless", "poles": 8, "counts_per_rev": 8000, "electrical_angle_at_zero_deg": 37,
          "viscous_friction_per_s": 60, "coulomb_friction_output": 5, "torque_gain_cts_per_s2_per_output": 30000,
          "phase_order": )"
    << phaseOrder << R"(, "encoder_direction": )" << encoderDirection;
  return test::motor1(p.str());
}

// Holds the current vector at 60 k degrees through the two phase offsets and returns the six steps.
std::vector<double> sixSteps(Controller& c, double magnitude) {
  send(c, "I100=1 I101=1 I102=$C002 I170=0 I171=0 #1o0");
  std::vector<double> steps;
  double last = 0;
  for (int k = 0; k <= 6; ++k) {
    const double angle = k * std::numbers::pi / 3;
    std::ostringstream cmd;
    cmd << "I129=" << magnitude * std::cos(angle)
        << " I179=" << magnitude * std::cos(angle - 2 * std::numbers::pi / 3);
    send(c, cmd.str());
    test::runMs(c, 1000);
    const double p = number(c, "#1p");
    if (k > 0) steps.push_back(p - last);
    last = p;
  }
  send(c, "#1k I129=0 I179=0");
  return steps;
}

// Holds the rotor with phase B and declares that electrical zero, as the phasing page does.
void phase(Controller& c, int ix72) {
  send(c, "I100=1 I101=1 I102=$C002 #1o0 I129=0");
  send(c, ix72 == 85 ? "I179=3276.8" : "I179=-3276.8");
  test::runMs(c, 2000);
  send(c, "M171->X:$41,0,24,S");
  send(c, "M171=0");
  send(c, "I179=0");
  send(c, "#1k");
}

TEST(Brushless, SixHeldVectorsStepASixthOfACycleSignedByPhaseOrderAndEncoder) {
  for (int order : {1, -1}) {
    for (int direction : {1, -1}) {
      test::PlantController sim(brushless(order, direction));
      const std::vector<double> steps = sixSteps(*sim, 3000);
      ASSERT_EQ(steps.size(), 6u);
      for (double s : steps) {
        EXPECT_NEAR(s, order * direction * 2000.0 / 6, 20) << "order " << order << " direction " << direction;
      }
    }
  }
}

TEST(Brushless, IxSeventyTwoFromTheSixStepAndPhasingMakePositiveOutputTurnForwards) {
  for (int order : {1, -1}) {
    for (int direction : {1, -1}) {
      test::PlantController sim(brushless(order, direction));
      Controller& c = *sim;
      const std::vector<double> steps = sixSteps(c, 3000);
      double sum = 0;
      for (double s : steps) sum += s;
      const int right = sum < 0 ? 85 : 171;
      for (int ix72 : {right, 256 - right}) {
        send(c, "I170=4 I171=8000 I172=" + std::to_string(ix72));
        phase(c, ix72);
        const double start = number(c, "#1p");
        send(c, "#1o1");
        test::runMs(c, 100);
        const double moved = number(c, "#1p") - start;
        send(c, "#1k");
        test::runMs(c, 500);
        if (ix72 == right) {
          EXPECT_GT(moved, 2000) << "order " << order << " direction " << direction;
        } else {
          EXPECT_LT(moved, 200) << "order " << order << " direction " << direction << " with the wrong Ix72";
        }
      }
    }
  }
}

TEST(Brushless, HalfCycleShiftTurnsABackwardsMotorRound) {
  test::PlantController sim(brushless(1, 1));
  Controller& c = *sim;
  send(c, "I170=1 I171=2000 I172=171");
  phase(c, 171);
  send(c, "M171=M171+(I171/2)");  // now pushing backwards
  double start = number(c, "#1p");
  send(c, "#1o1");
  test::runMs(c, 100);
  EXPECT_LT(number(c, "#1p") - start, 200);
  send(c, "#1k");
  test::runMs(c, 500);
  send(c, "M171=M171+(I171/2)");
  start = number(c, "#1p");
  send(c, "#1o1");
  test::runMs(c, 100);
  EXPECT_GT(number(c, "#1p") - start, 2000);
}

// An induction motor: the slip gain that orients the field (8388608 x servo period / rotor time constant)
// keeps the flux at the magnetizing current; a far higher one starves it and the motor gains speed slowly.
TEST(Induction, OrientedSlipGainKeepsTheFluxAndAccelerates) {
  const double oriented = 8388608.0 * 3713707.0 / 8388608.0 / 1000.0 / 0.25;
  double speedAt200ms[2] = {0, 0};
  for (int k = 0; k < 2; ++k) {
    const double ix78 = k == 0 ? oriented : 5 * oriented;
    test::PlantController sim(std::string(R"({"motors": [{"motor": 1, "kind": "induction", "poles": 4,
        "counts_per_rev": 4096, "torque_gain_cts_per_s2_per_output": 300, "rotor_time_constant_s": 0.25,
        "rated_magnetizing_output": 1000, "viscous_friction_per_s": 1, "max_speed_cts_per_s": 300000}]})"));
    Controller& c = *sim;
    send(c, "I101=1 I102=$C002 I170=2 I171=4096 I172=171 I177=1000 I178=" + std::to_string(ix78));
    send(c, "#1o0");
    test::runMs(c, 1000);  // magnetizing the rotor
    EXPECT_NEAR(std::abs(sim.plant(1).rotorFlux()), 1000, 20);
    send(c, "#1o10");
    test::runMs(c, 200);
    speedAt200ms[k] = sim.plant(1).velocity();
    if (k == 0) {
      EXPECT_NEAR(std::abs(sim.plant(1).rotorFlux()), 1000, 50);
    }
  }
  EXPECT_GT(speedAt200ms[0], 100000);
  EXPECT_LT(speedAt200ms[1], 0.6 * speedAt200ms[0]);
}

TEST(EncoderDirection, BackwardsEncoderGivesNegativeVelocityUntilTheDecodeIsInverted) {
  test::PlantController sim(test::motor1(R"("encoder_direction": -1)"));
  Controller& c = *sim;
  send(c, "#1o1");
  test::runMs(c, 20);
  EXPECT_LT(number(c, "#1v"), 0);
  EXPECT_LT(number(c, "M164->X:$6F,24,S M164"), 0);
  send(c, "#1k I900=3");
  test::runMs(c, 2000);
  send(c, "#1o1");
  test::runMs(c, 20);
  EXPECT_GT(number(c, "#1v"), 0);
}

TEST(EncoderDirection, DecodeMultiplicationScalesTheCount) {
  for (const auto& [decode, factor] : {std::pair{7, 4}, std::pair{6, 2}, std::pair{5, 1}}) {
    test::PlantController sim(test::motor1(R"("coulomb_friction_output": 0)"));
    Controller& c = *sim;
    send(c, "I900=" + std::to_string(decode) + " #1o2");
    test::runMs(c, 50);
    send(c, "#1k");
    test::runMs(c, 3000);  // at rest, so the encoder and the shaft agree
    EXPECT_NEAR(number(c, "#1p"), std::floor(sim.plant(1).position() * factor / 4), 1) << decode;
  }
}

// Resolver power-on phasing: the offset Ix75 = Mx71 - Mx75 x Ix70 taken once after phasing puts the phase
// register right again after a reset, wherever the rotor then stands.
TEST(ResolverPhasing, PowerOnPhaseFromTheResolverAfterAReset) {
  test::PlantController sim(test::motor1(R"("kind": "brushless", "poles": 8, "counts_per_rev": 8000,
      "viscous_friction_per_s": 60, "coulomb_friction_output": 5, "torque_gain_cts_per_s2_per_output": 30000,
      "resolver": true, "resolver_counts_per_rev": 2000, "resolver_address": 0, "resolver_channel": 0)"));
  Controller& c = *sim;
  send(c, "I102=$C002 I170=4 I171=8000 I172=171");
  phase(c, 171);
  send(c, "M175->TWR:0,4");  // channel 1 with the board's switch 0 open
  send(c, "I175 = M171 - (M175 * I170)");
  send(c, "I181 = 262400 I179 = 0 SAVE");                    // $40100: address 0, switch-0 bit
  sim.plant(1).setPosition(sim.plant(1).position() + 3210);  // turned by hand while switched off
  send(c, "$$$");
  c.advance(2);
  send(c, "M171->X:$41,0,24,S");
  const double phaseAfter = number(c, "M171");
  // The register must be where phasing would have put it: the shaft's electrical angle since phasing.
  send(c, "#1o1");
  const double start = number(c, "#1p");
  test::runMs(c, 100);
  EXPECT_GT(number(c, "#1p") - start, 2000) << "phase register " << phaseAfter;
}

}  // namespace
}  // namespace kelvane::sim
