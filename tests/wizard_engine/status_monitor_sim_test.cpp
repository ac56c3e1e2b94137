// The flag monitor and homing against the driver library's simulated controller: a plant with end switches,
// a home switch and an index pulse, driven into its switches and homed by the page's own controls.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#include "link/driver_binding.h"
#include "suite_driver.h"
#include "wizard_fixture.h"

namespace kelvane::wizard {
namespace {

using namespace std::chrono_literals;

// Devices 0..2: the plant at ten simulated seconds per second. The list is read at the library's first call.
const bool kDevicesWritten = [] {
  const auto path = std::filesystem::temp_directory_path() /
                    ("kelvane-wizard-devices-" + std::to_string(::getpid()) + ".conf");
  std::ofstream file(path);
  for (int device = 0; device < 3; ++device)
    file << device << " sim plant=" << KELVANE_WIZARD_PLANTS << "/homing_flags.json speed=10\n";
  ::setenv("VEXALINK_DEVICES", path.c_str(), 1);
  return true;
}();

class WizardOnSimulator : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(kDevicesWritten);
    kelvane::testing::loadSuiteDriver(s_driver);
  }
  static void TearDownTestSuite() { kelvane::testing::unloadSuiteDriver(s_driver); }

  void open(int device) {
    ASSERT_NE(s_driver->OpenVexaDevice(device), 0);
    link.SetDeviceNumber(device);
    const std::string mvar = std::string(KELVANE_RESOURCES) + "/Mvar.VXA";
    ASSERT_NE(s_driver->VexaDownloadA(device, 0, 0, 0, mvar.c_str(), 1, 1, 1, 1), 0);
    link.SendCommand("I9=2");
    engine.setSystemDescription(3, 0, true);
    engine.showSystemDescriptionPage();
    engine.nextButton();
    ASSERT_EQ(engine.currentPage(), 1);
  }
  void TearDown() override {
    if (link.isOpen()) {
      link.SendCommand("#1k");
      s_driver->CloseVexaDevice(link.DeviceNumber());
    }
  }
  void showPage(int page) {
    setup[1].MotorType = kDcBrush;
    setup[1].Commutated = 0;
    setup[1].PositionChannel = 1;
    setup.PageOfMotor(1) = static_cast<int16_t>(page);
    engine.buildCurrentPage();
  }
  double read(const std::string& command) {
    link.SendCommand(command);
    return link.replyValue();
  }
  // Waits (wall clock) until the controller answers `command` with `value`.
  bool waitFor(const std::string& command, double value, std::chrono::milliseconds limit = 10s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (std::lround(read(command)) == std::lround(value)) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }
  // Two ticks of a timer, as the window's timer would give them.
  void tickTwice(PageTimer timer) {
    for (int i = 0; i < 2; ++i) {
      engine.statusMonitor().tick(timer);
      std::this_thread::sleep_for(std::chrono::milliseconds(timerIntervalMs(timer)));
    }
  }
  const StatusLabels& labels() { return engine.statusMonitor().labels(); }

  static inline link::DriverBinding* s_driver = nullptr;
  testing::ScriptedDialogs dialogs;
  testing::ManualWaiter waiter;
  link::ControllerLink link{*s_driver, dialogs, waiter};
  MotorSetup setup;
  RecordingHost host;
  WizardEngine engine{link, setup, host};
};

TEST_F(WizardOnSimulator, FlagMonitorFollowsTheEndSwitchAndTheAmplifierFault) {
  open(0);
  showPage(4);
  engine.selectAmpFault(1);  // low-true: the plant's fault line reads "no fault"
  ASSERT_TRUE(engine.frame().timers.count(PageTimer::Timer1));
  tickTwice(PageTimer::Timer1);
  EXPECT_EQ(labels().PosLim.text, "Positive End Limit (-Lim) is low ");
  EXPECT_EQ(labels().PosLim.colour, LabelColour::Green);
  EXPECT_EQ(labels().AmpFltChk.text, "Amplifier Fault Not Triggered");

  // Into the positive end switch and out of it again (limits not used: the motor runs into the switch instead
  // of stopping at its edge, and the input stays high).
  engine.selectPositionLimits(1);
  link.SendCommand("#1j/");
  link.SendCommand("#1j=9000");
  ASSERT_TRUE(waitFor("M121", 1)) << read("#1p") << " I125=" << (link.SendCommand("I125"), link.replyLine())
                                  << " M114=" << read("M114") << " M123=" << read("M123")
                                  << " I100=" << read("I100");
  tickTwice(PageTimer::Timer1);
  EXPECT_EQ(labels().PosLim.text, "Positive End Limit (-Lim) is high ");
  EXPECT_EQ(labels().PosLim.colour, LabelColour::Red);
  EXPECT_EQ(labels().NegLim.colour, LabelColour::Green);
  link.SendCommand("#1j=0");
  ASSERT_TRUE(waitFor("M121", 0));
  tickTwice(PageTimer::Timer1);
  EXPECT_EQ(labels().PosLim.colour, LabelColour::Green);

  // The fault input read high-true: the controller sees a fault; and back.
  engine.selectAmpFault(0);
  tickTwice(PageTimer::Timer1);
  EXPECT_EQ(labels().AmpFltChk.text, "Amplifier Fault Triggered");
  EXPECT_EQ(labels().AmpFltChk.colour, LabelColour::Red);
  engine.selectAmpFault(1);
  tickTwice(PageTimer::Timer1);
  EXPECT_EQ(labels().AmpFltChk.text, "Amplifier Fault Not Triggered");
  EXPECT_EQ(labels().AmpFltChk.colour, LabelColour::Green);
  EXPECT_EQ(labels().lblIX25.rfind("    I125 = $", 0), 0U) << labels().lblIX25;
}

struct HomeCase {
  const char* name;
  int device;
  int capture;  // CaptureCombo index: 0 C-channel high (index at 2500 cts), 2 FLAGn high (switch at 1500 cts)
};

class HomingOnSimulator : public WizardOnSimulator, public ::testing::WithParamInterface<HomeCase> {};

TEST_P(HomingOnSimulator, HomesTheMotorAndReportsIt) {
  const HomeCase& c = GetParam();
  open(c.device);
  link.SendCommand("#1j/");
  showPage(21);
  engine.homing().selectCapture(c.capture);
  engine.homing().selectFlag(0);  // the home flag
  engine.statusMonitor().tick(PageTimer::Timer2);
  engine.homing().editSpeed("32");
  engine.homing().homeButton();
  ASSERT_FALSE(engine.homing().controls().homeButtonIsHome);
  EXPECT_EQ(labels().lblIX25, " Motor #1Homing");

  const auto end = std::chrono::steady_clock::now() + 15s;
  while (labels().lblIX25 != "  #1Home Completed!" && std::chrono::steady_clock::now() < end) {
    engine.statusMonitor().tick(PageTimer::Timer1);
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(labels().lblIX25, "  #1Home Completed!");
  // The motor settles on its new zero: the capture point.
  std::this_thread::sleep_for(300ms);
  EXPECT_NEAR(read("#1p"), 0, 20);
  EXPECT_GT(read("I123"), 0);
}

INSTANTIATE_TEST_SUITE_P(Conditions, HomingOnSimulator,
                         ::testing::Values(HomeCase{"indexHigh", 1, 0}, HomeCase{"flagHigh", 2, 2}),
                         [](const ::testing::TestParamInfo<HomeCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace kelvane::wizard
