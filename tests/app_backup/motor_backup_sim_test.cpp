// Motor settings backup against the driver library's simulated controllers: a file saved from one controller
// and sent back, line by line, to a factory-fresh one gives that controller every saved I-variable; a
// controller killed half-way through a save leaves an earlier file as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/backup/motor_backup.h"
#include "link/command_text.h"
#include "link/driver_binding.h"
#include "manual_waiter.h"
#include "scripted_dialogs.h"
#include "suite_driver.h"
#include "support/sim_process.h"

namespace kelvane::app {
namespace {

constexpr int kSaved = 0;  // where the settings are made and saved
constexpr int kFresh = 1;  // a controller straight from the factory
constexpr int kVexaSim = 2;

class BackupSim : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_dir = std::filesystem::temp_directory_path() / ("kelvane-backup-" + std::to_string(::getpid()));
    std::filesystem::create_directories(s_dir);
    s_sim = new driver::testing::SimProcess({"--tcp", "127.0.0.1:0"});
    std::ofstream(s_dir / "devices.conf")
        << kSaved << " sim speed=0\n"
        << kFresh << " sim speed=0\n"
        << kVexaSim << " tcp 127.0.0.1:" << s_sim->tcpPort() << " timeout_ms=300\n";
    ::setenv("VEXALINK_DEVICES", (s_dir / "devices.conf").c_str(), 1);
    kelvane::testing::loadSuiteDriver(s_driver);
  }
  static void TearDownTestSuite() {
    kelvane::testing::unloadSuiteDriver(s_driver);
    delete s_sim;
    std::filesystem::remove_all(s_dir);
  }

  std::unique_ptr<link::ControllerLink> linkTo(int device) {
    auto link = std::make_unique<link::ControllerLink>(*s_driver, dialogs, waiter);
    EXPECT_NE(s_driver->OpenVexaDevice(device), 0);
    link->SetDeviceNumber(device);
    return link;
  }
  // Each I-variable of the motors as the controller names and values it.
  static std::vector<std::string> settingsOf(link::ControllerLink& link, const std::vector<int>& motors) {
    std::vector<std::string> replies;
    link.SendCommand("I9=3");
    for (const int motor : motors)
      for (int n = 0; n < 100; ++n) {
        link.SendCommand(link::IVariableName(motor * 100 + n));
        replies.push_back(link.replyLine());
      }
    link.SendCommand("I9=2");
    return replies;
  }

  static inline std::filesystem::path s_dir;
  static inline driver::testing::SimProcess* s_sim = nullptr;
  static inline link::DriverBinding* s_driver = nullptr;
  kelvane::testing::ScriptedDialogs dialogs;
  kelvane::testing::ManualWaiter waiter;
};

TEST_F(BackupSim, AFileSentBackToAFactoryFreshControllerRestoresEverySavedVariable) {
  auto savedLink = linkTo(kSaved);
  link::ControllerLink& saved = *savedLink;
  for (const char* setting : {"I230=4321", "I231=150", "I202=$C00A", "I225=$C010", "I269=20000", "I530=777",
                              "I533=12", "I572=1024", "I583=$C009"})
    ASSERT_GE(saved.SendCommand(setting), 0) << setting;
  MotorBackup backup(saved, [](int) { return std::vector<int>{2, 5}; });
  const std::string file = (s_dir / "Ivar.dat").string();
  ASSERT_TRUE(backup.write({2, 5}, file).written);

  auto freshLink = linkTo(kFresh);
  link::ControllerLink& fresh = *freshLink;
  const std::vector<std::string> before = settingsOf(fresh, {2, 5});
  std::ifstream in(file, std::ios::binary);
  std::string line;
  int lines = 0;
  while (std::getline(in, line)) {
    ++lines;
    ASSERT_TRUE(line.ends_with('\r')) << lines;
    line.pop_back();
    if (line.starts_with(";")) continue;  // the headers are comments for a person
    EXPECT_GE(fresh.SendCommand(line), 0) << line;
    EXPECT_EQ(s_driver->VexaLastError(kFresh), 0) << line;
  }
  EXPECT_EQ(lines, 1 + 1 + 2 * 101);
  const std::vector<std::string> restored = settingsOf(fresh, {2, 5});
  EXPECT_EQ(restored, settingsOf(saved, {2, 5}));
  EXPECT_NE(restored, before) << "the fresh controller started from other values";
  EXPECT_EQ(restored[30], "I230=4321");
  EXPECT_EQ(restored[102], before[102]);  // untouched, as the factory set it
  EXPECT_EQ(restored[183], "I583=$C009");
  s_driver->CloseVexaDevice(kSaved);
  s_driver->CloseVexaDevice(kFresh);
}

// The loaded driver, passed through call by call.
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

// Before the command numbered killAt it kills vexa-sim outright, so a save loses its controller half-way as
// when a cable is pulled. Every command asked for is kept, whether the controller was still there or not.
class ControllerDiesHalfWay : public PassThroughDriver {
 public:
  ControllerDiesHalfWay(link::DriverApi& real, driver::testing::SimProcess& sim)
      : PassThroughDriver(real), m_sim(sim) {}
  void killBefore(int command) {
    commands.clear();
    m_killAt = command;
  }
  int32_t VexaGetResponseA(int32_t device, char* reply, int32_t capacity, const char* command) override {
    commands.emplace_back(command);
    if (static_cast<int>(commands.size()) == m_killAt) m_sim.kill();
    return m_real.VexaGetResponseA(device, reply, capacity, command);
  }

  std::vector<std::string> commands;

 private:
  driver::testing::SimProcess& m_sim;
  int m_killAt = 0;  // 0: not armed
};

TEST_F(BackupSim, AControllerKilledHalfWayThroughSaveAllLeavesTheEarlierFileAsItWas) {
  const std::string file = (s_dir / "IVarAll.dat").string();
  ASSERT_NE(s_driver->OpenVexaDevice(kVexaSim), 0);
  ControllerDiesHalfWay driver(*s_driver, *s_sim);
  link::ControllerLink link(driver, dialogs, waiter);
  link.SetDeviceNumber(kVexaSim);
  MotorBackup backup(link, [](int) { return std::vector<int>{1}; });

  dialogs.answerSaveFile(file).answerMessage(link::answer::kOk, "Notice");
  ASSERT_TRUE(backup.saveAllMotorSettings().written);
  std::ifstream in(file, std::ios::binary);
  std::stringstream read;
  read << in.rdbuf();
  const std::string before = read.str();
  ASSERT_EQ(std::count(before.begin(), before.end(), '\n'), 2 + 8 * 101);
  ASSERT_TRUE(s_sim->running()) << "the first save was already cut off";

  // Killed before the 350th command line ("I447"): after "I9=3", "I10", motors 1 to 3 and half of motor 4.
  driver.killBefore(1 + 1 + 3 * 100 + 48);
  dialogs.answerSaveFile(file).answerMessage(link::answer::kOk, "Failure");
  const BackupResult result = backup.saveAllMotorSettings();
  EXPECT_FALSE(s_sim->running());
  EXPECT_FALSE(result.written);
  // The user is told, with the file named as unchanged.
  ASSERT_EQ(dialogs.questions().size(), 4u);  // two file names, where the first save went, the failure
  const auto& told = dialogs.questions().back();
  EXPECT_EQ(told.title, "Failure");
  EXPECT_NE(told.text.find("The file " + file + " has not been changed."), std::string::npos) << told.text;
  EXPECT_EQ(told.text, result.problem);
  // No more commands once the controller was gone, then the reply format set back all the same.
  ASSERT_GE(driver.commands.size(), 350u);
  EXPECT_EQ(driver.commands[349], "I447");
  EXPECT_EQ(driver.commands.back(), "I9=2");
  EXPECT_LE(driver.commands.size(), 351u);
  // The earlier file, byte for byte, and nothing left beside it.
  std::ifstream after(file, std::ios::binary);
  std::stringstream now;
  now << after.rdbuf();
  EXPECT_EQ(now.str(), before);
  std::vector<std::string> leftOver;
  for (const auto& entry : std::filesystem::directory_iterator(s_dir))
    if (entry.path().filename().string().starts_with("IVarAll")) leftOver.push_back(entry.path().filename());
  EXPECT_EQ(leftOver, std::vector<std::string>{"IVarAll.dat"});

  // Saved again with the controller gone: refused the same way, the file still as it was.
  const BackupResult again = backup.write({1, 2, 3, 4, 5, 6, 7, 8}, file);
  EXPECT_FALSE(again.written);
  EXPECT_NE(again.problem.find("has not been changed"), std::string::npos) << again.problem;
  std::ifstream last(file, std::ios::binary);
  std::stringstream still;
  still << last.rdbuf();
  EXPECT_EQ(still.str(), before);
  s_driver->CloseVexaDevice(kVexaSim);
}

}  // namespace
}  // namespace kelvane::app
