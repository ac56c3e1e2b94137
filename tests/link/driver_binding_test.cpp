#include "link/driver_binding.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "link/controller_link.h"
#include "manual_waiter.h"
#include "scripted_dialogs.h"

namespace kelvane::link {
namespace {

TEST(DriverBinding, AMissingLibraryIsAMessageNotACrash) {
  const auto loaded = DriverBinding::load({"/nonexistent/kelvane"});
  EXPECT_EQ(loaded.driver, nullptr);
  EXPECT_NE(loaded.error.find("libVexaLink32W.so could not be loaded"), std::string::npos) << loaded.error;
}

TEST(DriverBinding, ALibraryWithoutEveryFunctionIsRefusedByName) {
  const auto loaded = DriverBinding::load({KELVANE_PARTIAL_DRIVER_DIR});
  EXPECT_EQ(loaded.driver, nullptr);
  EXPECT_NE(loaded.error.find("is missing"), std::string::npos) << loaded.error;
  EXPECT_NE(loaded.error.find("DrvDeviceNumber"), std::string::npos) << "names the first function missing";
}

TEST(DriverBinding, TheProgramFolderIsThisExecutablesFolder) {
  const std::filesystem::path folder = DriverBinding::programFolder();
  EXPECT_TRUE(std::filesystem::exists(folder / "link_driver_binding_test"));
}

#ifdef KELVANE_DRIVER_DIR
// The real library, loaded as the program loads it, talking to its built-in simulated VEXA1 (device 0, with
// no device file).
class RealDriver : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::filesystem::path home = std::filesystem::temp_directory_path() / "kelvane_link_test_home";
    std::filesystem::create_directories(home);
    ::setenv("HOME", home.c_str(), 1);
    ::unsetenv("VEXALINK_DEVICES");
    auto loaded = DriverBinding::load({KELVANE_DRIVER_DIR});
    ASSERT_NE(loaded.driver, nullptr) << loaded.error;
    s_driver = loaded.driver.release();
  }
  void SetUp() override {
    ASSERT_NE(s_driver, nullptr);
    ASSERT_NE(s_driver->OpenVexaDevice(0), 0);
    link.SetDeviceNumber(0);
  }
  void TearDown() override {
    if (s_driver) s_driver->CloseVexaDevice(0);
  }

  static inline DriverBinding* s_driver = nullptr;  // kept loaded for the whole program
  testing::ScriptedDialogs dialogs;
  testing::ManualWaiter waiter;
  ControllerLink link{*s_driver, dialogs, waiter};
};

TEST_F(RealDriver, FoundInTheGivenFolderAndAnswersAsAVexa1) {
  EXPECT_EQ(std::filesystem::path(s_driver->path()).parent_path(), std::filesystem::path(KELVANE_DRIVER_DIR));
  EXPECT_GE(s_driver->DrvNumberOfDevices(), 1);
  EXPECT_EQ(s_driver->VexaGetVexaType(0), 1);
}

TEST_F(RealDriver, ReplyLandsInThe255CharacterBuffer) {
  ASSERT_GT(link.SendCommand("I130=1234"), -1);
  ASSERT_GT(link.SendCommand("I130"), 0);
  EXPECT_EQ(link.ResponseBuffer().size(), 255u);
  EXPECT_EQ(link.replyLine(), "1234");
  EXPECT_DOUBLE_EQ(link.replyValue(), 1234);
  ASSERT_GT(link.SendCommand("ver", 128), 0);
  EXPECT_EQ(link.ResponseBuffer().size(), 255u);
}

TEST_F(RealDriver, LimitCheckOnAnInactiveMotorLeavesIx00AtZero) {
  link.SetCurrentMotor(2);
  link.SendCommand("I200=0");
  link.SendCommand("#2K");
  EXPECT_FALSE(link.CheckLimits());
  EXPECT_FALSE(link.CheckAmpFault());
  link.SendCommand("I200");
  EXPECT_EQ(link.replyLine(), "0");
  EXPECT_GE(waiter.sleptMs(), 500) << "the amplifier was enabled for the wait";
}

TEST_F(RealDriver, StatusFlagsReadTheDownloadedDefinitions) {
  const std::string definitions = std::string(KELVANE_DRIVER_DIR) + "/Mvar.VXA";
  if (!std::filesystem::exists(definitions)) GTEST_SKIP() << "no " << definitions << " in the build";
  ASSERT_NE(s_driver->VexaDownloadA(0, 0, 0, 0, definitions.c_str(), 1, 1, 1, 1), 0);
  link.SetCurrentMotor(1);
  EXPECT_EQ(link.CheckStatusFlags(), 0);
}

TEST_F(RealDriver, ClearTestProgramsIsAcceptedByTheController) {
  link.ClearTestPrograms();
  EXPECT_EQ(s_driver->VexaLastError(0), 0);
}
#endif

}  // namespace
}  // namespace kelvane::link
