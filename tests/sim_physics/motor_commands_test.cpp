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
  EXPECT_EQ(c.impl().motion.mode(1), MotorMode::Killed);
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

TEST(MotorCommands, ResetKillsEveryMotorAndKeepsPositions) {
  test::PlantController sim(test::motor1(R"("coulomb_friction_output": 0)"));
  Controller& c = *sim;
  send(c, "#1j/ #1j=1200");
  test::runMs(c, 1500);
  ASSERT_NEAR(number(c, "#1p"), 1200, 2);
  send(c, "$$$");
  c.advance(3);
  EXPECT_EQ(c.impl().motion.mode(1), MotorMode::Killed);
  EXPECT_NEAR(number(c, "#1p"), 1200, 2);
  EXPECT_EQ(ask(c, "M133"), "0");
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
