// Settings restored onto the driver library's simulated controllers: a backup of one controller put back on a
// factory-fresh one gives it every saved variable, with every motor killed before the first write; a file
// with a bad line sends nothing; a write the controller does not take, and a link lost half-way, are told
// variable by variable.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "handover/settings_flows.h"
#include "handover/settings_restore.h"
#include "link/command_text.h"
#include "link/driver_binding.h"
#include "link/motor_backup_file.h"
#include "manual_waiter.h"
#include "scripted_dialogs.h"
#include "suite_driver.h"

namespace kelvane::handover {
namespace {

constexpr int kSaved = 0;  // where the settings are made and saved
constexpr int kFresh = 1;  // a controller straight from the factory

// The loaded driver, passed through call by call, keeping the command lines; from the write numbered
// `loseLinkAt` on (counted from 1 among "I..=" lines) the link answers nothing, as a pulled cable would.
class PassThroughDriver : public link::DriverApi {
 public:
  explicit PassThroughDriver(link::DriverApi& real) : m_real(real) {}
#define VEXALINK_FUNCTION(ReturnType, Name, Parameters, Arguments) \
  ReturnType Name Parameters override {                            \
    return m_real.Name Arguments;                                  \
  }
#include "vexalink_functions.inc"
#undef VEXALINK_FUNCTION

 protected:
  link::DriverApi& m_real;
};

class WatchedDriver : public PassThroughDriver {
 public:
  using PassThroughDriver::PassThroughDriver;
  int32_t VexaGetResponseA(int32_t device, char* reply, int32_t capacity, const char* command) override {
    const std::string line = command;
    commands.push_back(line);
    if (line.starts_with("I") && line.find('=') != std::string::npos) ++writes;
    if (loseLinkAt > 0 && writes >= loseLinkAt) {
      if (capacity > 0) reply[0] = '\0';
      return -1;
    }
    return m_real.VexaGetResponseA(device, reply, capacity, command);
  }
  int32_t VexaAmpEnabled(int32_t device, int32_t motorIndex) override {
    commands.push_back("amplifier " + std::to_string(motorIndex + 1) + "?");
    return m_real.VexaAmpEnabled(device, motorIndex);
  }
  int32_t VexaSendCharA(int32_t device, int32_t character) override {
    commands.push_back("<" + std::to_string(character) + ">");
    return m_real.VexaSendCharA(device, character);
  }
  std::vector<std::string> writesSent() const {
    std::vector<std::string> lines;
    for (const auto& line : commands)
      if (line.starts_with("I") && line.find('=') != std::string::npos) lines.push_back(line);
    return lines;
  }

  std::vector<std::string> commands;
  int writes = 0;
  int loseLinkAt = 0;
};

class RestoreSim : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_dir = std::filesystem::temp_directory_path() / ("kelvane-restore-" + std::to_string(::getpid()));
    std::filesystem::create_directories(s_dir);
    std::ofstream(s_dir / "devices.conf") << kSaved << " sim speed=0\n" << kFresh << " sim speed=0\n";
    ::setenv("VEXALINK_DEVICES", (s_dir / "devices.conf").c_str(), 1);
    kelvane::testing::loadSuiteDriver(s_driver);
  }
  static void TearDownTestSuite() {
    kelvane::testing::unloadSuiteDriver(s_driver);
    std::filesystem::remove_all(s_dir);
  }
  void SetUp() override {
    ASSERT_NE(s_driver->OpenVexaDevice(kSaved), 0);
    ASSERT_NE(s_driver->OpenVexaDevice(kFresh), 0);
    saved.SetDeviceNumber(kSaved);
    fresh.SetDeviceNumber(kFresh);
    // Both start factory-fresh, without a saved setup.
    for (link::ControllerLink* link : {&saved, &fresh}) link->SendCommand("$$$***");
  }
  void TearDown() override {
    s_driver->CloseVexaDevice(kSaved);
    s_driver->CloseVexaDevice(kFresh);
  }

  // A backup of motors 2 and 5 after a commissioning changed some of their settings.
  std::string backupOfCommissionedMotors() {
    for (const char* setting : {"I230=4321", "I231=150", "I202=$C00A", "I225=$C010", "I269=20000", "I530=777",
                                "I533=12", "I572=1024", "I583=$C009", "I536=0.125"})
      EXPECT_EQ(saved.SendCommand(setting), 0) << setting;
    const std::string file = (s_dir / "machine.dat").string();
    EXPECT_TRUE(link::writeMotorBackup(saved, {2, 5}, file).written);
    return file;
  }
  std::vector<std::string> settingsOf(link::ControllerLink& link) {
    std::vector<std::string> replies;
    link.SendCommand("I10");
    replies.push_back(link.replyLine());
    for (const int motor : {2, 5})
      for (int n = 0; n < 100; ++n) {
        link.SendCommand(link::IVariableName(motor * 100 + n));
        replies.push_back(link.replyLine());
      }
    return replies;
  }
  // Polls a condition on the running controller for up to 10 s of wall time.
  static bool eventually(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      if (condition()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
  }
  bool amplifierEnabled(link::ControllerLink& link, int motor) {
    link.SendCommand("RX:" + link::HexAddress(static_cast<uint32_t>(60 * motor + 33)));
    return (static_cast<long>(link.replyValue()) >> 6) & 1;
  }

  static inline std::filesystem::path s_dir;
  static inline link::DriverBinding* s_driver = nullptr;
  kelvane::testing::ScriptedDialogs dialogs;
  link::SteadyWaiter waiter;  // the simulated controllers run in real time: a kill shows after a servo cycle
  link::ControllerLink saved{*s_driver, dialogs, waiter};
  link::ControllerLink fresh{*s_driver, dialogs, waiter};
};

TEST_F(RestoreSim, ABackupPutBackOnAFreshControllerGivesItEverySavedVariableWithTheMotorsKilledFirst) {
  const std::string file = backupOfCommissionedMotors();
  ASSERT_NE(settingsOf(fresh), settingsOf(saved));
  fresh.SendCommand("#5O0");  // a motor left enabled
  ASSERT_TRUE(eventually([&] { return amplifierEnabled(fresh, 5); }));
  WatchedDriver watched(*s_driver);
  link::ControllerLink link(watched, dialogs, waiter);
  link.SetDeviceNumber(kFresh);

  const RestorePlan plan = planRestore(link, file, std::nullopt);
  ASSERT_FALSE(plan.problem) << plan.problem->message();
  ASSERT_FALSE(plan.linkLost);
  EXPECT_TRUE(watched.writesSent().empty()) << "planning only reads";
  std::vector<std::string> differing;
  for (const Difference& d : plan.differences) differing.push_back(variableName(d));
  EXPECT_EQ(differing, (std::vector<std::string>{"I202", "I225", "I230", "I231", "I269", "I530", "I533",
                                                 "I536", "I572", "I583"}));

  const RestoreReport report = applyRestore(link, plan);
  EXPECT_EQ(report.outcome, RestoreReport::Outcome::Restored) << report.summary();
  EXPECT_EQ(report.written.size(), 10u);
  EXPECT_EQ(settingsOf(fresh), settingsOf(saved));
  EXPECT_FALSE(amplifierEnabled(fresh, 5));
  // Ctrl+K and the status words read before the first write; only the file's variables written.
  const auto kill = std::find(watched.commands.begin(), watched.commands.end(), "<11>");
  const auto firstWrite = std::find(watched.commands.begin(), watched.commands.end(), "I202=$C00A");
  ASSERT_NE(kill, watched.commands.end());
  ASSERT_NE(firstWrite, watched.commands.end());
  EXPECT_LT(kill, firstWrite);
  EXPECT_NE(std::find(kill, firstWrite, "amplifier 5?"), firstWrite) << "motor 5 read back after the kill";
  EXPECT_EQ(watched.writesSent().size(), 10u);

  // Done again: nothing left to write.
  const RestorePlan again = planRestore(link, file, std::nullopt);
  EXPECT_TRUE(again.differences.empty());
}

TEST_F(RestoreSim, AFileWithABadLineSendsNothing) {
  const std::string file = (s_dir / "bad.dat").string();
  std::ofstream(file) << "; *** Motor #1 I-variables ***\r\nI130=4000\r\n#1J/\r\nI131=100\r\n";
  WatchedDriver watched(*s_driver);
  link::ControllerLink link(watched, dialogs, waiter);
  link.SetDeviceNumber(kFresh);
  const RestorePlan plan = planRestore(link, file, std::nullopt);
  ASSERT_TRUE(plan.problem);
  EXPECT_EQ(plan.problem->message().rfind("Line 3: ", 0), 0u) << plan.problem->message();
  EXPECT_TRUE(watched.commands.empty());
}

TEST_F(RestoreSim, AMotorTheControllerDoesNotHaveIsRefusedBeforeAnythingIsWritten) {
  const std::string file = (s_dir / "two-axes.dat").string();
  std::ofstream(file) << "I130=4000\r\nI330=100\r\n";
  fresh.SendCommand("I930=0");  // channels 7 and 8 absent: a four-axis controller
  fresh.SendCommand("I945=0");
  fresh.SendCommand("I915=0");  // channels 4.. absent: two axes
  WatchedDriver watched(*s_driver);
  link::ControllerLink link(watched, dialogs, waiter);
  link.SetDeviceNumber(kFresh);
  const RestorePlan plan = planRestore(link, file, std::nullopt);
  ASSERT_TRUE(plan.problem);
  EXPECT_EQ(plan.problem->line, 2);
  EXPECT_NE(plan.problem->text.find("motor #3"), std::string::npos) << plan.problem->text;
  EXPECT_TRUE(watched.writesSent().empty());
}

TEST_F(RestoreSim, ALinkLostHalfWaySaysWhichVariablesWereWrittenAndWhichNot) {
  const std::string file = backupOfCommissionedMotors();
  WatchedDriver watched(*s_driver);
  link::ControllerLink link(watched, dialogs, waiter);
  link.SetDeviceNumber(kFresh);
  const RestorePlan plan = planRestore(link, file, std::nullopt);
  ASSERT_EQ(plan.differences.size(), 10u);
  watched.loseLinkAt = watched.writes + 4;  // the fourth write gets no answer
  const RestoreReport report = applyRestore(link, plan);
  EXPECT_EQ(report.outcome, RestoreReport::Outcome::LinkLost);
  EXPECT_EQ(report.written, (std::vector<int>{202, 225, 230}));
  EXPECT_EQ(report.notWritten, (std::vector<int>{231, 269, 530, 533, 536, 572, 583}));
  EXPECT_EQ(watched.writesSent().size(), 4u) << "nothing is sent after the link is lost";
  const std::string told = report.summary();
  EXPECT_NE(told.find("Written and read back: I202, I225, I230."), std::string::npos) << told;
  EXPECT_NE(told.find("Not written: I231, I269"), std::string::npos) << told;
}

TEST_F(RestoreSim, TheMenuAsksBeforeWritingAndOffersSave) {
  const std::string file = backupOfCommissionedMotors();
  std::vector<DifferenceView> shown;
  std::vector<std::string> asked;
  bool confirm = false;
  SettingsFlows flows(
      fresh,
      [&](const std::string& title, const std::string&) -> std::optional<std::string> {
        asked.push_back(title);
        return file;
      },
      [&](const DifferenceView& view) {
        shown.push_back(view);
        return confirm;
      });
  // Cancelled in the differences window: nothing written.
  EXPECT_FALSE(flows.restore());
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(shown[0].restore);
  EXPECT_EQ(shown[0].differences.size(), 10u);
  fresh.SendCommand("I230");
  EXPECT_EQ(fresh.replyLine(), "2000");

  // Confirmed, then saved: the settings survive a reset.
  confirm = true;
  dialogs.answerMessage(link::answer::kOk, "Success")
      .answerMessage(link::answer::kYes, kRestoreTitle, "SAVE");
  const auto report = flows.restore();
  ASSERT_TRUE(report);
  EXPECT_EQ(report->outcome, RestoreReport::Outcome::Restored);
  fresh.SendCommand("$$$");
  EXPECT_EQ(settingsOf(fresh), settingsOf(saved));
  EXPECT_EQ(asked, (std::vector<std::string>{kRestoreTitle, kRestoreTitle}));
  dialogs.expectAllAnswered();
}

}  // namespace
}  // namespace kelvane::handover
