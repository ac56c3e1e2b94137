// Motor settings backup against the driver library's simulated controllers: a file saved from one controller
// and sent back, line by line, to a factory-fresh one gives that controller every saved I-variable; a
// controller that is gone leaves an earlier file as it was.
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
    auto loaded = link::DriverBinding::loadDefault();
    ASSERT_TRUE(loaded.driver) << loaded.error;
    s_driver = loaded.driver.release();
  }
  static void TearDownTestSuite() {
    delete s_driver;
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

TEST_F(BackupSim, AControllerThatIsGoneLeavesTheEarlierFileAsItWas) {
  auto vexaSim = linkTo(kVexaSim);
  link::ControllerLink& link = *vexaSim;
  const std::string file = (s_dir / "IVarAll.dat").string();
  MotorBackup backup(link, [](int) { return std::vector<int>{1}; });
  ASSERT_TRUE(backup.write({1, 2, 3, 4, 5, 6, 7, 8}, file).written);
  std::ifstream in(file, std::ios::binary);
  std::stringstream read;
  read << in.rdbuf();
  const std::string before = read.str();
  ASSERT_EQ(std::count(before.begin(), before.end(), '\n'), 2 + 8 * 101);

  s_sim->kill();
  const BackupResult result = backup.write({1, 2, 3, 4, 5, 6, 7, 8}, file);
  EXPECT_FALSE(result.written);
  EXPECT_NE(result.problem.find("has not been changed"), std::string::npos) << result.problem;
  std::ifstream after(file, std::ios::binary);
  std::stringstream now;
  now << after.rdbuf();
  EXPECT_EQ(now.str(), before);
  s_driver->CloseVexaDevice(kVexaSim);
}

}  // namespace
}  // namespace kelvane::app
