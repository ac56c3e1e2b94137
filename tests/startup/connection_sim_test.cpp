// The connection against the driver library on its simulated controllers, configured per device: firmware
// date, axes, expansion board and model come from the device file, as a technician's bench would.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "link/connection.h"
#include "link/driver_binding.h"
#include "link/motor_run.h"
#include "manual_waiter.h"
#include "scripted_dialogs.h"
#include "suite_driver.h"

namespace kelvane::link {
namespace {

using testing::QuestionKind;

// The device file is read once per process, at the library's first call: write it before any test runs.
const bool kDevicesWritten = [] {
  const auto path = std::filesystem::temp_directory_path() /
                    ("kelvane-startup-devices-" + std::to_string(::getpid()) + ".conf");
  std::ofstream file(path);
  file << "0 sim date=06/15/98 channels=8\n"
          "1 sim date=\n"
          "2 sim date=01/10/95\n"
          "3 sim channels=2\n"
          "4 sim channels=4\n"
          "5 sim channels=8 expansion=1\n"
          "6 sim channels=8 expansion=2\n"
          "7 sim model=2\n";
  ::setenv("VEXALINK_DEVICES", path.c_str(), 1);
  return true;
}();

class SimConnectionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { kelvane::testing::loadSuiteDriver(s_driver); }
  static void TearDownTestSuite() { kelvane::testing::unloadSuiteDriver(s_driver); }

  void open(int device) {
    ASSERT_TRUE(kDevicesWritten);
    ASSERT_EQ(connection.startUp(std::to_string(device)), Outcome::Continue);
    ASSERT_EQ(link.DeviceNumber(), device);
  }
  void TearDown() override { connection.exit(); }

  static inline DriverBinding* s_driver = nullptr;
  testing::ScriptedDialogs dialogs;
  testing::ManualWaiter waiter;
  ControllerLink link{*s_driver, dialogs, waiter};
  ListDeviceSelector selector{*s_driver, dialogs};
  int resets = 0;
  static ProgramInfo program() {
    ProgramInfo info;
    info.folder = KELVANE_RESOURCES;
    return info;
  }
  Connection connection{link, selector, program(),
                        ConnectionHooks{[this](int, bool) { ++resets; }, [] { return 0.5; }, {}, {}}};
};

struct DateCase {
  int device;
  bool ok;
  const char* messageStart;
};

class SimFirmwareDateTest : public SimConnectionTest, public ::testing::WithParamInterface<DateCase> {};

TEST_P(SimFirmwareDateTest, DateFromTheControllersConfiguration) {
  const DateCase& c = GetParam();
  open(c.device);
  if (*c.messageStart != '\0') dialogs.answerMessage(answer::kOk, "Warning");
  EXPECT_EQ(connection.CheckFirmwareDate(), c.ok);
  if (*c.messageStart != '\0') EXPECT_EQ(dialogs.questions().back().text.rfind(c.messageStart, 0), 0U);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, SimFirmwareDateTest,
    ::testing::Values(DateCase{0, true, ""},
                      DateCase{1, false, "The date on your VEXA1's firmware has not been detected."},
                      DateCase{2, false, "The date on your VEXA1's firmware \ris Jan 10, 1995."}));

struct SystemCase {
  int device;
  int channels;
  int board;
};

class SimSystemTest : public SimConnectionTest, public ::testing::WithParamInterface<SystemCase> {};

TEST_P(SimSystemTest, SystemDescriptionOfTheConfiguredBoard) {
  open(GetParam().device);
  dialogs.answerMessage(answer::kYes, "System Description");
  const SystemDescription system = connection.describeSystem();
  EXPECT_EQ(system.SystemChannels, GetParam().channels) << system.text;
  EXPECT_EQ(system.ExpansionBoard, GetParam().board) << system.text;
}

INSTANTIATE_TEST_SUITE_P(Devices, SimSystemTest,
                         ::testing::Values(SystemCase{3, 1, 0}, SystemCase{4, 2, 0}, SystemCase{0, 3, 0},
                                           SystemCase{5, 3, 1}, SystemCase{6, 3, 2}));

TEST_F(SimConnectionTest, SessionStartThenAResetIsSeenOnce) {
  open(0);
  dialogs.answerMessage(answer::kYes, "Warning").answerMessage(answer::kYes, "System Description");
  ASSERT_EQ(connection.startSession(), Outcome::Continue);
  EXPECT_TRUE(dialogs.questions().size() == 2U);  // no download warning: the definitions were accepted
  EXPECT_TRUE(connection.CheckControllerReset());
  // The controller's reset clears its memory, the stamp with it.
  link.SendCommand("$$$");
  dialogs.answerMessage(answer::kYes, "Warning");
  EXPECT_FALSE(connection.CheckControllerReset());
  EXPECT_EQ(resets, 2);  // the start-up's and the restart's
  // The new stamp is on the controller: the next check passes.
  EXPECT_TRUE(connection.CheckControllerReset());
}

// The controller restarts under a run of the windows (a power cut): the run gets nothing more but kills, and
// the link stays stopped until the wizard's next check has told the user and written a new stamp.
TEST_F(SimConnectionTest, AResetUnderARunStopsItUntilTheUserIsTold) {
  open(0);
  dialogs.answerMessage(answer::kYes, "Warning").answerMessage(answer::kYes, "System Description");
  ASSERT_EQ(connection.startSession(), Outcome::Continue);
  {
    MotorRun run(link);
    EXPECT_GT(link.SendCommand("I130"), 0);
    link.SendCommand("$$$");
    waiter.advance(ControllerLink::kResetCheckMs);
    EXPECT_EQ(link.SendCommand("I130=5000"), -1) << "a setting into the restarted controller";
    EXPECT_NE(link.SendCommand("#1k"), -1) << "a kill always goes out";
    EXPECT_FALSE(run.mayMove());
  }
  EXPECT_EQ(link.SendCommand("I130"), -1) << "still stopped: nobody was told yet";
  dialogs.answerMessage(answer::kYes, "Warning");
  EXPECT_FALSE(connection.CheckControllerReset());
  EXPECT_GT(link.SendCommand("I130"), 0) << "told: the link goes on";
  EXPECT_TRUE(connection.CheckControllerReset());
}

TEST_F(SimConnectionTest, AnotherModelIsRecognised) {
  dialogs.answerStandard(QuestionKind::YesNoCancel, StandardAnswer::Yes, "Is this VEXA?");
  EXPECT_EQ(connection.startUp("7"), Outcome::Continue);
  EXPECT_EQ(link.DeviceNumber(), kNoDevice);
}

TEST_F(SimConnectionTest, EnsureConnectionOnALiveControllerAsksNothing) {
  open(0);
  EXPECT_EQ(connection.EnsureConnection(), Outcome::Continue);
  EXPECT_TRUE(dialogs.questions().empty());
}

}  // namespace
}  // namespace kelvane::link
