// The library loaded by name with no device file: device 0 is the built-in simulated VEXA1, reached
// in-process. What the program relies on, against the real simulator rather than a script.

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

// No VEXALINK_DEVICES and a HOME without a device file: the library falls back to its own simulator.
class NoDeviceFileEnvironment : public ::testing::Environment {
 public:
  static std::filesystem::path home;
  // HOME is pointed at an empty temporary directory and VEXALINK_DEVICES is removed before the
  // first open, so the library finds no device list anywhere and falls back to its simulator; the
  // assertion checks that this fallback answers as device 0.
  void SetUp() override {
    home = std::filesystem::temp_directory_path() / ("vexalink-home-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home);
    ::unsetenv("VEXALINK_DEVICES");
    ::setenv("HOME", home.c_str(), 1);
    ASSERT_NE(vexaLink().OpenVexaDevice(0), 0);
  }
  void TearDown() override {
    vexaLink().CloseVexaDevice(0);
    std::filesystem::remove_all(home);
  }
};
std::filesystem::path NoDeviceFileEnvironment::home;
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new NoDeviceFileEnvironment);

// Reads one terminal line left waiting by VexaSendLineA or VexaSendCharA. A count of zero or below
// (the end of the lines, or a failure) comes back as "<end>", so tests compare plain strings.
std::string lineOf(int device) {
  char buffer[256];
  const int count = vexaLink().VexaGetLineA(device, buffer, sizeof buffer);
  return count > 0 ? std::string(buffer, static_cast<std::size_t>(count)) : "<end>";
}

TEST(BuiltInSimulator, IsTheOneDeviceAndAVexa1) {
  auto& lib = vexaLink();
  // Without a device file the list holds only the built-in simulator, at index 0 with device
  // number 0.
  EXPECT_EQ(lib.DrvNumberOfDevices(), 1);
  EXPECT_EQ(lib.DrvDeviceNumber(0), 0);
  char text[64];
  ASSERT_GT(lib.DrvDeviceDescription(0, text, sizeof text), 0);
  EXPECT_STREQ(text, "Simulated VEXA1 (built in)");
  EXPECT_EQ(lib.VexaGetVexaType(0), 1);
  EXPECT_EQ(lib.VexaGetLocation(0), VEXA_LOCATION_PCI);
  EXPECT_EQ(lib.OpenVexaDevice(0), 1) << "opening an open device keeps it";
}

TEST(BuiltInSimulator, AnswersCommandsThroughTheCInterface) {
  auto& lib = vexaLink();
  EXPECT_EQ(responseOf(0, "ver", 128), "1.16F\r");
  EXPECT_EQ(lib.VexaGetIVariable(0, 108, 0), 96);
  // Writes I130 and reads it back both as a number and through compare_Ivar, which matches "2500"
  // and not "2501".
  lib.VexaSetIVariable(0, 130, 2500);
  EXPECT_EQ(lib.VexaGetIVariableLong(0, 130, 0), 2500);
  EXPECT_EQ(lib.compare_Ivar(0, 130, "2500"), 1);
  EXPECT_EQ(lib.compare_Ivar(0, 130, "2501"), 0);
  EXPECT_EQ(responseOf(0, "THIS IS NOT A COMMAND"), "<-2>");
  EXPECT_GT(lib.VexaLastError(0), 0);
}

TEST(BuiltInSimulator, AddressVariablesInHexUnderI9Equals2) {
  auto& lib = vexaLink();
  // I9=2 switches the simulator to hex replies, so I125 comes back as "$C000". compare_Ivar still
  // matches both that text and its decimal value 49152.
  ASSERT_EQ(responseOf(0, "I9=2"), "<0>");
  EXPECT_EQ(responseOf(0, "I125"), "$C000\r");
  EXPECT_EQ(lib.VexaGetIVariableLong(0, 125, 0), 0xC000);
  EXPECT_EQ(lib.VexaGetIVariableLong(0, 225, 0), 0xC004);
  EXPECT_EQ(lib.compare_Ivar(0, 125, "$C000"), 1);
  EXPECT_EQ(lib.compare_Ivar(0, 125, "49152"), 1);
  // Decimal replies are put back because every test shares the one simulator the environment
  // opened.
  responseOf(0, "I9=0");
}

TEST(BuiltInSimulator, TerminalLineReadingAndControlCharacters) {
  auto& lib = vexaLink();
  // Two variables on one line give two reply lines, each read separately, and then the end.
  ASSERT_EQ(lib.VexaSendLineA(0, "I108 I109"), 1);
  EXPECT_EQ(lineOf(0), "96");
  EXPECT_EQ(lineOf(0), "96");
  EXPECT_EQ(lineOf(0), "<end>");
  ASSERT_EQ(lib.VexaSendCharA(0, 16), 1);  // Ctrl+P: the positions of all motors on one line
  EXPECT_NE(lineOf(0), "<end>");
  // Ctrl+X (24) drops both lines this send leaves waiting, so nothing is left to read.
  ASSERT_EQ(lib.VexaSendLineA(0, "I108 I109"), 1);
  EXPECT_EQ(lib.VexaSendCharA(0, 24), 1);
  EXPECT_EQ(lineOf(0), "<end>");
}

TEST(BuiltInSimulator, StatusCallsAgreeWithTheDownloadedDefinitions) {
  auto& lib = vexaLink();
  const std::string mvar = std::string(KELVANE_RESOURCES) + "/Mvar.VXA";
  ASSERT_EQ(lib.VexaDownloadA(0, 0, 0, 0, mvar.c_str(), 1, 1, 1, 1), 1);
  ASSERT_EQ(responseOf(0, "#1O0"), "<0>");  // zero open-loop output enables the amplifier
  ASSERT_EQ(responseOf(0, "#2K"), "<0>");
  // Reads an M-variable with a plain command and gives 1 only for a reply of exactly "1\r".
  // Anything else, including a refusal, counts as 0.
  const auto flag = [](int motor, const char* suffix) {
    const std::string reply = responseOf(0, "M" + std::to_string(motor) + suffix);
    return reply == "1\r" ? 1 : 0;
  };
  // The status word follows at the next servo cycle of the real-time clock.
  for (int tries = 0; tries < 200 && lib.VexaAmpEnabled(0, 0) == 0; ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(lib.VexaAmpEnabled(0, 0), 1);
  EXPECT_EQ(lib.VexaAmpEnabled(0, 1), 0);
  // Status calls take a zero-based motor index, so motor n is asked as n - 1. Each call is
  // compared with the M-variable that the downloaded file defines for that flag.
  for (int motor = 1; motor <= 8; ++motor) {
    SCOPED_TRACE(motor);
    EXPECT_EQ(lib.VexaAmpEnabled(0, motor - 1), flag(motor, "14"));
    EXPECT_EQ(lib.VexaAmpFault(0, motor - 1), flag(motor, "43"));
    EXPECT_EQ(lib.VexaOnPositiveLimit(0, motor - 1), flag(motor, "21"));
    EXPECT_EQ(lib.VexaOnNegativeLimit(0, motor - 1), flag(motor, "22"));
  }
  // Motor 1 is killed again so that later tests find its amplifier off.
  responseOf(0, "#1K");
}

TEST(BuiltInSimulator, SaveAndResetComplete) {
  auto& lib = vexaLink();
  EXPECT_EQ(lib.VexaSave(0, "SAVE"), 1);
  EXPECT_EQ(lib.VexaReset(0, "$$$"), 1);
  EXPECT_EQ(responseOf(0, "ver", 128), "1.16F\r") << "the controller answers after its reset";
}

TEST(BuiltInSimulator, ClosingStopsAnswersAndReopeningWorks) {
  auto& lib = vexaLink();
  // Device 0 is closed and then reopened, so it is left open for the tests after this one and for
  // TearDown.
  ASSERT_EQ(lib.CloseVexaDevice(0), 1);
  EXPECT_EQ(responseOf(0, "ver"), "<-1>");
  EXPECT_EQ(lib.VexaGetVexaType(0), 0);
  ASSERT_EQ(lib.OpenVexaDevice(0), 1);
  EXPECT_EQ(responseOf(0, "ver", 128), "1.16F\r");
}

}  // namespace
}  // namespace kelvane::driver::testing
