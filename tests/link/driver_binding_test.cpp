/*
 * Checks how DriverBinding loads the driver library and how the install-path helpers find the
 * program folder, data files, output files and driver folders. The install tests build a temporary
 * tree named by process id and delete it afterwards. The RealDriver suite loads the real library
 * once per process after pointing HOME and VEXALINK_DEVICES at files it writes. It then runs
 * ControllerLink against the library's simulated controllers, opening device 0 before each test
 * and closing it after.
 */
#include "link/driver_binding.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "link/controller_link.h"
#include "link/install_paths.h"
#include "manual_waiter.h"
#include "scripted_dialogs.h"

namespace kelvane::link {
namespace {

TEST(DriverBinding, AMissingLibraryIsAMessageNotACrash) {
  // Loading from a folder that does not exist gives a null driver and an error that names the
  // library file.
  const auto loaded = DriverBinding::load({"/nonexistent/kelvane"});
  EXPECT_EQ(loaded.driver, nullptr);
  EXPECT_NE(loaded.error.find("libVexaLink32W.so could not be loaded"), std::string::npos) << loaded.error;
}

TEST(DriverBinding, ALibraryWithoutEveryFunctionIsRefusedByName) {
  // The library in this folder lacks some exported functions, so loading refuses it and names the
  // first one missing.
  const auto loaded = DriverBinding::load({KELVANE_PARTIAL_DRIVER_DIR});
  EXPECT_EQ(loaded.driver, nullptr);
  EXPECT_NE(loaded.error.find("is missing"), std::string::npos) << loaded.error;
  EXPECT_NE(loaded.error.find("DrvDeviceNumber"), std::string::npos) << "names the first function missing";
}

TEST(DriverBinding, TheProgramFolderIsThisExecutablesFolder) {
  const std::filesystem::path folder = DriverBinding::programFolder();
  // The folder must contain this test's own executable.
  EXPECT_TRUE(std::filesystem::exists(folder / "link_driver_binding_test"));
}

// An installed program: the program in bin/, the driver library and the data files in the folders the build
// was configured to install them to, found from bin/ (a package unpacked under any root finds them).
class InstalledLayout : public ::testing::Test {
 protected:
  // Any tree left by an earlier run with the same process id is removed first, so every test
  // starts from an empty bin folder.
  InstalledLayout() {
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(bin);
  }
  ~InstalledLayout() override { std::filesystem::remove_all(root); }
  static void touch(const std::filesystem::path& file) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "x";
  }
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("kelvane_installed-" + std::to_string(::getpid()));
  const std::filesystem::path bin = root / "usr" / "bin";
};

// dataFile looks beside the program first and then in installedDataFolder(bin). When the file is
// in neither place, it returns the path beside the program. An empty folder gives the bare file
// name.
TEST_F(InstalledLayout, DataFilesAreTakenFromBesideTheProgramFirstThenFromTheInstalledFolder) {
  const std::filesystem::path installed = std::filesystem::path(installedDataFolder(bin)) / "Mvar.VXA";
  const std::filesystem::path beside = bin / "Mvar.VXA";
  // Neither: the path beside the program, so the message names where it was looked for.
  EXPECT_EQ(dataFile(bin, "Mvar.VXA"), beside.string());
  touch(installed);
  EXPECT_TRUE(std::filesystem::equivalent(dataFile(bin, "Mvar.VXA"), installed));
  touch(beside);
  EXPECT_EQ(dataFile(bin, "Mvar.VXA"), beside.string());
  EXPECT_EQ(dataFile("", "Mvar.VXA"), "Mvar.VXA");
}

// A writable program folder gets the file. When the folder cannot be written, the path goes into
// the user folder, which is created if needed.
TEST_F(InstalledLayout, OutputFilesGoBesideTheProgramOnlyWhereItMayWrite) {
  const std::filesystem::path user = root / "home" / "user-data";
  EXPECT_EQ(outputFile(bin, user, "SGfile6.txt"), (bin / "SGfile6.txt").string());
  // A program folder this process cannot write (here: gone) sends the file to the user's folder, made.
  const std::filesystem::path gone = root / "no-such-bin";
  EXPECT_EQ(outputFile(gone, user, "SGfile6.txt"), (user / "SGfile6.txt").string());
  EXPECT_TRUE(std::filesystem::is_directory(user));
}

// driverFolders gives three places to look: the program folder, an installed library folder, and
// an empty entry for the system search path. Because bin holds no library here, a copy placed in
// the middle folder is the one that gets loaded.
TEST_F(InstalledLayout, TheDriverLibraryIsLoadedFromTheInstalledLibraryFolder) {
  const std::vector<std::string> folders = driverFolders(bin);
  ASSERT_EQ(folders.size(), 3u);
  EXPECT_EQ(folders.front(), bin.string());
  EXPECT_EQ(folders.back(), "") << "the system's search path comes last";
  const std::filesystem::path libraryFolder = folders[1];
  std::filesystem::create_directories(libraryFolder);
  std::filesystem::copy_file(std::filesystem::path(KELVANE_DRIVER_DIR) / kDriverFileName,
                             libraryFolder / kDriverFileName);
  const auto loaded = DriverBinding::load(folders);
  ASSERT_NE(loaded.driver, nullptr) << loaded.error;
  EXPECT_TRUE(std::filesystem::equivalent(loaded.driver->path(), libraryFolder / kDriverFileName));
}

// The real library, loaded as the program loads it, talking to its built-in simulated VEXA1 (device 0) and to
// a simulated VEXA1 whose plant puts motor 2 beyond its positive end switch and motor 3 beyond its negative
// one (device 1).
constexpr int kPlantDevice = 1;

class RealDriver : public ::testing::Test {
 protected:
  // Both environment variables point at the files written here and are set before the library is
  // loaded. Device 0 is a plain simulation, and device 1 is a simulation using the plant file.
  static void SetUpTestSuite() {
    // One folder per process: ctest runs the cases side by side.
    const std::filesystem::path home =
        std::filesystem::temp_directory_path() / ("kelvane_link_test_home-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home);
    ::setenv("HOME", home.c_str(), 1);
    std::ofstream(home / "plant.json") << R"({ "motors": [ { "motor": 2, "positive_limit_cts": -100 },
                                                           { "motor": 3, "negative_limit_cts": 100 } ] })";
    std::ofstream(home / "devices.conf")
        << "0 sim\n"
        << kPlantDevice << " sim plant=" << (home / "plant.json").string() << "\n";
    ::setenv("VEXALINK_DEVICES", (home / "devices.conf").c_str(), 1);
    auto loaded = DriverBinding::load({KELVANE_DRIVER_DIR});
    ASSERT_NE(loaded.driver, nullptr) << loaded.error;
    // The binding is released and never deleted, so the library stays loaded until the process
    // ends.
    s_driver = loaded.driver.release();
  }
  void SetUp() override {
    ASSERT_NE(s_driver, nullptr);
    // A nonzero return from OpenVexaDevice counts as success here.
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
  // A setting has no reply, so a count above -1 is enough. The query that follows must return a
  // reply.
  ASSERT_GT(link.SendCommand("I130=1234"), -1);
  ASSERT_GT(link.SendCommand("I130"), 0);
  EXPECT_EQ(link.ResponseBuffer().size(), 255u);
  EXPECT_EQ(link.replyLine(), "1234");
  EXPECT_DOUBLE_EQ(link.replyValue(), 1234);
  ASSERT_GT(link.SendCommand("ver", 128), 0);
  EXPECT_EQ(link.ResponseBuffer().size(), 255u);
}

// With I200 at 0 and motor 2 killed, neither check refuses, and I200 still reads 0 afterwards. The
// time slept stays within the probe limit plus 10 ms.
TEST_F(RealDriver, LimitCheckOnAnInactiveMotorLeavesIx00AtZero) {
  link.SetCurrentMotor(2);
  link.SendCommand("I200=0");
  link.SendCommand("#2K");
  EXPECT_FALSE(link.CheckLimits());
  EXPECT_FALSE(link.CheckAmpFault());
  link.SendCommand("I200");
  EXPECT_EQ(link.replyLine(), "0");
  EXPECT_LE(waiter.sleptMs(), kFaultProbeLimitMs + 10)
      << "the amplifier is enabled only until the controller shows it enabled or in fault";
}

struct StatusFlagCase {
  int motor;
  int expected;
  const char* message;  // the start of the warning, "" for none
};

class RealDriverStatusFlags : public RealDriver, public ::testing::WithParamInterface<StatusFlagCase> {};

// Mvar.VXA is downloaded to the plant device, then VexaOnPositiveLimit is polled up to 200 times,
// 5 ms apart. A warning is queued only when a message is expected, and expectAllAnswered checks
// that it was actually shown. The plant device is closed at the end of each case.
TEST_P(RealDriverStatusFlags, CountsTheFlagsTheDownloadedDefinitionsRead) {
  const StatusFlagCase& c = GetParam();
  ASSERT_NE(s_driver->OpenVexaDevice(kPlantDevice), 0);
  link.SetDeviceNumber(kPlantDevice);
  const std::string definitions = std::string(KELVANE_RESOURCES) + "/Mvar.VXA";
  ASSERT_NE(s_driver->VexaDownloadA(kPlantDevice, 0, 0, 0, definitions.c_str(), 1, 1, 1, 1), 0);
  // The switches show once the simulated servo clock has run a few cycles.
  for (int tries = 0; tries < 200 && s_driver->VexaOnPositiveLimit(kPlantDevice, 1) == 0; ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (*c.message != '\0') dialogs.answerMessage(answer::kOk, "Warning", c.message);
  link.SetCurrentMotor(static_cast<int16_t>(c.motor));
  EXPECT_EQ(link.CheckStatusFlags(), c.expected);
  dialogs.expectAllAnswered();
  s_driver->CloseVexaDevice(kPlantDevice);
}

// Motor 1 raises no flag, motor 2 gives the positive-limit message and motor 3 the negative-limit
// one. Each case is named after its motor.
INSTANTIATE_TEST_SUITE_P(Motors, RealDriverStatusFlags,
                         ::testing::Values(StatusFlagCase{1, 0, ""},
                                           StatusFlagCase{2, 1, "Positive End Limit (-Lim) is triggered."},
                                           StatusFlagCase{3, 1, "Negative End Limit (+Lim) is triggered."}),
                         [](const auto& info) { return "Motor" + std::to_string(info.param.motor); });

TEST_F(RealDriver, ClearTestProgramsIsAcceptedByTheController) {
  link.ClearTestPrograms();
  // A last error of 0 after clearing shows the controller accepted all three clear commands.
  EXPECT_EQ(s_driver->VexaLastError(0), 0);
}

}  // namespace
}  // namespace kelvane::link
