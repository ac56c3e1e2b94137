// The amplifier output offset calibration PLC, downloaded exactly as the commissioning page sends it, against
// a DC brush motor whose amplifier input has an offset.

#include <gtest/gtest.h>

#include <fstream>

#include "physics_test_support.h"

namespace kelvane::sim {
namespace {

using test::ask;
using test::number;
using test::send;

void downloadCalibration(Controller& c) {
  for (const char* line :
       {"I104", "I104=I103", "P998=0", "P5=(0.01*32767.0/10.0)", "P6=0", "P7=128", "P8=2", "P9=4",
        "M0->x:0,24", "M85->x:$07F0,24", "M86->x:$07F1,24", "M90->X:$76,4,20,S", "M95->X:$7A,8,16,S",
        "M164->X:$6F,24,S", "P300=I109*32*P8", "DEL GAT", "DEL TRACE"}) {
    send(c, line);
  }
  std::ifstream in(std::string(KELVANE_PHYSICS_TEST_DATA) + "/offset_calibration_plc.txt");
  int lines = 0;
  for (std::string line; std::getline(in, line); ++lines) ASSERT_EQ(ask(c, line), "") << line;
  ASSERT_EQ(lines, 161);
  for (const char* line : {"I5=2", "#1o0", "Enaplc31"}) send(c, line);
}

TEST(OffsetCalibration, FindsMinusTheAmplifierInputOffset) {
  const double step = 0.01 * 32767.0 / 10.0;  // [output units]
  for (double bias : {250.0, -180.0, 0.0}) {
    test::PlantController sim(
        test::motor1(R"("input_offset_output": )" + std::to_string(bias) +
                     R"(, "coulomb_friction_output": 300, "viscous_friction_per_s": 40)"));
    Controller& ctl = *sim;
    downloadCalibration(ctl);
    for (int s = 0; s < 120 && ask(ctl, "P998") != "2"; ++s) test::runMs(ctl, 500);
    ASSERT_EQ(ask(ctl, "P998"), "2") << "bias " << bias;
    EXPECT_NEAR(number(ctl, "P3"), -bias, 2 * step) << "bias " << bias;
  }
}

}  // namespace
}  // namespace kelvane::sim
