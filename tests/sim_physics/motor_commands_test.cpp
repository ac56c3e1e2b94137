// Motor commands and registers through the command language: deactivated motors, reset, the commanded
// position register, the plant file of the controller.

#include <gtest/gtest.h>

#include "physics/plant_file.h"
#include "physics_test_support.h"

namespace kelvane::sim {
namespace {

using test::ask;
using test::number;
using test::send;

TEST(MotorCommands, DeactivatedMotorRefusesToMoveAndIsNotServiced) {
  test::PlantController sim(test::motor1(""));
  Controller& c = *sim;
  send(c, "I100=0");
  for (const char* cmd : {"#1o5", "#1j/", "#1j+", "#1j=100", "#1hm"}) EXPECT_EQ(ask(c, cmd), "ERR11") << cmd;
  send(c, "I100=1 #1o5");
  c.advance(5);
  send(c, "I100=0");  // switched off while running: killed, amplifier off
  c.advance(2);
  EXPECT_EQ(insideOf(c).motion.mode(1), MotorMode::Killed);
  EXPECT_EQ(ask(c, "M114"), "0");
}

TEST(MotorCommands, OpenLoopOutputIsAPercentOfFullScaleWithinIx69) {
  struct Case {
    const char* command;
    const char* ix69;
    int output;  // M195 [output units]
  };
  const Case cases[] = {
      {"#1o10", "32767", 3277}, {"#1o-10", "32767", -3277}, {"#1o100", "20000", 20000}, {"#1o0", "32767", 0}};
  for (const Case& k : cases) {
    test::PlantController sim(test::motor1(""));
    Controller& c = *sim;
    send(c, std::string("M195->X:$7A,8,16,S I169=") + k.ix69 + " " + k.command);
    c.advance(1);
    EXPECT_EQ(number(c, "M195"), k.output) << k.command;
  }
}

TEST(MotorCommands, WritingTheCommandedPositionRegisterMovesTheLoopThere) {
  test::PlantController sim(test::motor1(R"("coulomb_friction_output": 0)"));
  Controller& c = *sim;
  send(c, "#1j/");
  c.advance(2);
  send(c, "M161=M161+500*32*I108");
  test::runMs(c, 1000);
  EXPECT_NEAR(number(c, "#1p"), 500, 2);
  EXPECT_NEAR(number(c, "M162") / (32 * 96), 500, 2);
}

// $$$ is a power-on without switching off: motors killed, position and encoder counter from 0 where the rotor
// stands (it does not move), the phase position lost; a move after it starts from there.
TEST(MotorCommands, ResetStartsPositionsFromZeroWhereTheRotorStands) {
  test::PlantController sim(test::motor1(R"("coulomb_friction_output": 0)"));
  Controller& c = *sim;
  send(c, "#1j/ #1j=1200");
  test::runMs(c, 1500);
  ASSERT_NEAR(number(c, "#1p"), 1200, 2);
  send(c, "M171=555");
  const double rotor = insideOf(c).motion.plant(1).position();
  send(c, "$$$");
  c.advance(3);
  EXPECT_EQ(insideOf(c).motion.mode(1), MotorMode::Killed);
  EXPECT_EQ(ask(c, "M133"), "0");
  EXPECT_NEAR(insideOf(c).motion.plant(1).position(), rotor, 1);
  send(c, "M1000->X:$C001,0,24,S M1001->D:$47 M1002->X:$41,0,24,S");
  for (const char* zero : {"#1p", "M1000", "M1001", "M1002"}) EXPECT_EQ(ask(c, zero), "0") << zero;
  send(c, "#1j=100");
  test::runMs(c, 1000);
  EXPECT_NEAR(number(c, "#1p"), 100, 2);
  EXPECT_NEAR(insideOf(c).motion.plant(1).position() - rotor, 100, 2);
}

// Settings the servo system reads as integers (addresses, bit words, counts) may be typed with any value: one
// far beyond every integer type is taken at the type's limit instead of being converted with undefined
// behaviour (a sanitizer build stops on the conversion), and the controller goes on answering.
TEST(MotorCommands, SettingsBeyondEveryIntegerAreTakenAtTheirLimit) {
  const char* huge = "8888888888888888888888888888888";
  const std::string settings[] = {"I103", "I104", "I102", "I125", "I160", "I134", "I181", "I183",
                                  "I900", "I902", "I903", "I5",   "I9",   "I19",  "I20",  "I21"};
  for (const std::string& setting : settings) {
    for (const char* sign : {"", "-"}) {
      test::PlantController sim(test::motor1(""));
      Controller& c = *sim;
      send(c, "I20=1 " + setting + "=" + sign + huge);
      send(c, "DEF GAT GAT #1J/");
      c.advance(5);
      send(c, "#1HM");
      c.advance(5);
      EXPECT_TRUE(std::isfinite(number(c, "#1P"))) << setting << "=" << sign << huge;
      EXPECT_TRUE(c.execute(setting).ok()) << setting;
    }
  }
}

// The integrated-current (I2T) limit: Ix58 is computed from the time Tmax the instantaneous limit Ix69 may be
// held, Ix58 = (Ix69^2 + M^2 - Ix57^2) / 2^30 x Tmax x servo cycles per second. An output held at Ix69 faults
// the amplifier after Tmax (the status checks read the amplifier fault bit); one held at the continuous limit
// Ix57 never does.
TEST(IntegratedCurrentLimit, TripsAfterTheTimeItWasSetForAndNeverAtTheContinuousLimit) {
  struct Case {
    const char* name;
    double tmaxS;
    double ix57;
    double magnetizing;  // Ix77 of a commutated motor; 0: a DC motor
    const char* command;
    bool trips;
  };
  const Case cases[] = {
      {"1 s at the instantaneous limit", 1.0, 16384, 0, "#1O100", true},
      {"0.3 s at the instantaneous limit", 0.3, 16384, 0, "#1O100", true},
      {"3 s, lower continuous limit", 3.0, 8000, 0, "#1O100", true},
      {"negative output", 1.0, 16384, 0, "#1O-100", true},
      {"commutated, with magnetizing current", 1.0, 16384, 10000, "#1O100", true},
      {"held at the continuous limit", 1.0, 16384, 0, "#1O50", false},
      {"below the continuous limit", 1.0, 16384, 0, "#1O20", false},
      {"Ix58 = 0: no limit", 0.0, 16384, 0, "#1O100", false},
  };
  constexpr double ix69 = 32767;
  for (const Case& k : cases) {
    test::PlantController sim(test::motor1(R"("viscous_friction_per_s": 50)"));
    Controller& c = *sim;
    const double cyclesPerS = 1000.0 / c.servoPeriodMs();
    const double ix58 = std::round((ix69 * ix69 + k.magnetizing * k.magnetizing - k.ix57 * k.ix57) /
                                   1073741824.0 * k.tmaxS * cyclesPerS);
    send(c, "I169=32767 I157=" + std::to_string(k.ix57) + " I158=" + std::to_string(ix58));
    if (k.magnetizing > 0) send(c, "I101=1 I177=" + std::to_string(k.magnetizing));
    send(c, k.command);
    const auto status = [&] { return insideOf(c).state.memory.x[0x5D]; };
    const std::int64_t limit = std::llround((k.trips ? 1.5 * k.tmaxS : 5.0) * cyclesPerS);
    std::int64_t cycles = 0;
    while (cycles < limit && !(status() & (1u << 3))) {
      c.advance(1);
      ++cycles;
    }
    if (!k.trips) {
      EXPECT_EQ(status() & (1u << 3), 0u) << k.name;
      EXPECT_EQ(insideOf(c).motion.mode(1), MotorMode::OpenLoop) << k.name;
      continue;
    }
    EXPECT_NEAR(cycles / cyclesPerS, k.tmaxS, 0.1 * k.tmaxS) << k.name;
    EXPECT_EQ(insideOf(c).motion.mode(1), MotorMode::Killed) << k.name;
    EXPECT_EQ(status() & ((1u << 3) | (1u << 13) | (1u << 6)), (1u << 3) | (1u << 13)) << k.name;
    EXPECT_EQ(ask(c, "M143"), "1") << k.name;
    // Enabled again at once it trips again at once: the motor has not cooled.
    send(c, k.command);
    c.advance(2);
    EXPECT_EQ(insideOf(c).motion.mode(1), MotorMode::Killed) << k.name;
  }
}

TEST(PlantFileOfTheController, NamesTheFirmwareDateAndRefusesBadFiles) {
  test::PlantController dated(R"({"firmware_date": "05/01/96"})");
  EXPECT_EQ(ask(*dated, "date"), "05/01/96");
  ControllerConfig config;
  config.plantFile = "/nonexistent/plant.json";
  EXPECT_THROW(Controller{config}, PlantFileError);
}

TEST(PlantFileOfTheController, EveryExamplePlantHoldsStillUnderFactorySettings) {
  for (const char* name : {"dc_brush", "velocity_mode", "input_offset", "two_mass"}) {
    ControllerConfig config;
    config.plantFile = std::string(KELVANE_PLANTS_DIR) + "/" + name + ".json";
    Controller c(config);
    for (int n = 1; n <= 8; ++n) send(c, "#" + std::to_string(n) + "j/");
    test::runMs(c, 500);
    for (int n = 2; n <= 8; ++n) {
      EXPECT_NEAR(number(c, "#" + std::to_string(n) + "p"), 0, 60) << name << " motor " << n;
    }
  }
}

}  // namespace
}  // namespace kelvane::sim
