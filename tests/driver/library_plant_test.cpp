// The loaded library on simulated controllers named in the device file with their plant files: the status
// calls see switches and a faulty amplifier where the plant puts them, and a bad plant file fails the open
// instead of taking the program down.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "support/vexalink_library.h"

namespace kelvane::driver::testing {
namespace {

constexpr int kPlant = 0;
constexpr int kBadPlant = 1;

class PlantEnvironment : public ::testing::Environment {
 public:
  static std::filesystem::path dir;
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("vexalink-plant-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // Motor 2 rests beyond its positive end switch, motor 3 beyond its negative one, motor 4's amplifier is
    // in fault; motor 1 is free.
    std::ofstream(dir / "plant.json") << R"({
      "motors": [
        { "motor": 2, "positive_limit_cts": -100 },
        { "motor": 3, "negative_limit_cts": 100 },
        { "motor": 4, "amp_fault": true }
      ]
    })";
    std::ofstream(dir / "bad.json") << R"({ "motors": [ { "motor": 1, "no_such_parameter": 1 } ] })";
    std::ofstream(dir / "devices.conf") << kPlant << " sim plant=" << (dir / "plant.json").string() << "\n"
                                        << kBadPlant << " sim plant=" << (dir / "bad.json").string() << "\n";
    ::setenv("VEXALINK_DEVICES", (dir / "devices.conf").c_str(), 1);
  }
  void TearDown() override {
    vexaLink().CloseVexaDevice(kPlant);
    std::filesystem::remove_all(dir);
  }
};
std::filesystem::path PlantEnvironment::dir;
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new PlantEnvironment);

// Waits (briefly) for the real-time clock to bring a flag up.
int settled(int (*call)(int32_t, int32_t), int motorIndex) {
  for (int tries = 0; tries < 200 && call(kPlant, motorIndex) == 0; ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return call(kPlant, motorIndex);
}

TEST(PlantDevice, StatusCallsSeeTheSwitchesAndTheFault) {
  auto& lib = vexaLink();
  ASSERT_EQ(lib.OpenVexaDevice(kPlant), 1);
  EXPECT_EQ(settled(lib.VexaOnPositiveLimit, 1), 1);
  EXPECT_EQ(lib.VexaOnNegativeLimit(kPlant, 1), 0);
  EXPECT_EQ(settled(lib.VexaOnNegativeLimit, 2), 1);
  EXPECT_EQ(lib.VexaOnPositiveLimit(kPlant, 2), 0);
  for (auto call : {lib.VexaOnPositiveLimit, lib.VexaOnNegativeLimit, lib.VexaAmpFault})
    EXPECT_EQ(call(kPlant, 0), 0) << "motor 1 is free";

  // The fault shows once the amplifier has been enabled, as the program's check does it: O0, then K.
  char reply[64];
  ASSERT_EQ(lib.VexaGetResponseA(kPlant, reply, sizeof reply, "#4O0"), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(lib.VexaGetResponseA(kPlant, reply, sizeof reply, "#4K"), 0);
  EXPECT_EQ(settled(lib.VexaAmpFault, 3), 1);
}

TEST(PlantDevice, BadPlantFileFailsTheOpen) {
  auto& lib = vexaLink();
  EXPECT_EQ(lib.OpenVexaDevice(kBadPlant), 0);
  char reply[64];
  EXPECT_EQ(lib.VexaGetResponseA(kBadPlant, reply, sizeof reply, "ver"), -1);
  // The reason is the user's to read: the parameter the plant file got wrong.
  char reason[512];
  ASSERT_GT(lib.VexaLinkError(kBadPlant, reason, sizeof reason), 0);
  EXPECT_NE(std::string(reason).find("no_such_parameter"), std::string::npos) << reason;
  EXPECT_EQ(lib.VexaLinkError(kPlant, reason, 0), -1);
  EXPECT_EQ(lib.VexaLinkError(99, reason, sizeof reason), -1);
}

TEST(PlantDevice, AMissingPlantFileIsNamedAsTheReason) {
  auto& lib = vexaLink();
  // The device file is read once per process; the plant file is read when the device opens.
  std::filesystem::rename(PlantEnvironment::dir / "plant.json", PlantEnvironment::dir / "plant.json.away");
  lib.CloseVexaDevice(kPlant);
  EXPECT_EQ(lib.OpenVexaDevice(kPlant), 0);
  char reason[512];
  ASSERT_GT(lib.VexaLinkError(kPlant, reason, sizeof reason), 0);
  EXPECT_NE(std::string(reason).find("plant.json"), std::string::npos) << reason;
  std::filesystem::rename(PlantEnvironment::dir / "plant.json.away", PlantEnvironment::dir / "plant.json");
  EXPECT_EQ(lib.OpenVexaDevice(kPlant), 1);
}

}  // namespace
}  // namespace kelvane::driver::testing
