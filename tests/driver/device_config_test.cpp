// The device file: what each kind of entry sets, and that a bad entry is reported and left out without
// taking the good ones with it.

#include "device_config.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

namespace kelvane::driver {
namespace {

TEST(DeviceConfig, ReadsEachKind) {
  // The comment line is skipped and the trailing "\r\n" is accepted. The four devices come out in
  // file order.
  const auto config = parseDeviceConfig(
      "# bench set-up\n"
      "0 sim plant=plants/dc.json speed=0 channels=4 expansion=1 date=05/01/96 save=/tmp/s.ivars\n"
      "1 tcp 127.0.0.1:7531 timeout_ms=300 description=\"Bench controller\"\n"
      "2 serial /dev/ttyS0 baud=38400\n"
      "5 tcp address=[::1]:9000 connect_timeout_ms=100 model=2 location=5\r\n",
      "devices.conf");
  // The streamed front() only runs when the check fails, that is when problems is not empty.
  ASSERT_TRUE(config.problems.empty()) << config.problems.front();
  ASSERT_EQ(config.devices.size(), 4u);

  const auto& sim = config.devices[0];
  EXPECT_EQ(sim.kind, DeviceKind::Sim);
  EXPECT_EQ(sim.sim.plantFile, "plants/dc.json");
  // speed=0 is accepted; speed=-1 is rejected among the bad entries.
  EXPECT_EQ(sim.speed, 0.0);
  EXPECT_EQ(sim.sim.channels, 4);
  EXPECT_EQ(sim.sim.expansion, 1);
  EXPECT_EQ(sim.sim.firmwareDate, "05/01/96");
  EXPECT_EQ(sim.sim.saveFile, "/tmp/s.ivars");
  // With no description given, a sim description is built from the plant file, and a serial one
  // from path and baud.
  EXPECT_EQ(sim.description, "Simulated VEXA1 (plants/dc.json)");

  const auto& tcp = config.devices[1];
  EXPECT_EQ(tcp.kind, DeviceKind::Tcp);
  EXPECT_EQ(tcp.host, "127.0.0.1");
  EXPECT_EQ(tcp.port, 7531);
  EXPECT_EQ(tcp.timeoutMs, 300);
  EXPECT_EQ(tcp.description, "Bench controller");

  const auto& serial = config.devices[2];
  EXPECT_EQ(serial.kind, DeviceKind::Serial);
  EXPECT_EQ(serial.path, "/dev/ttyS0");
  EXPECT_EQ(serial.baud, 38400);
  EXPECT_EQ(serial.description, "VEXA1 on /dev/ttyS0 at 38400 baud");

  // A bracketed IPv6 address given through address= comes out without its brackets, with the port
  // after them.
  const auto& v6 = config.devices[3];
  EXPECT_EQ(v6.number, 5);
  EXPECT_EQ(v6.host, "::1");
  EXPECT_EQ(v6.port, 9000);
  EXPECT_EQ(v6.connectTimeoutMs, 100);
  EXPECT_EQ(v6.model, 2);
  EXPECT_EQ(v6.location, 5);
}

struct BadEntry {
  const char* line;
  const char* complaint;  // part of the problem text
};

class BadEntryTest : public ::testing::TestWithParam<BadEntry> {};

TEST_P(BadEntryTest, IsReportedWithItsLineAndLeftOut) {
  const auto& c = GetParam();
  const auto config =
      parseDeviceConfig(std::string("0 sim\n") + c.line + "\n3 serial /dev/ttyS1\n", "dev.conf");
  ASSERT_EQ(config.devices.size(), 2u) << "the good entries around the bad one stay";
  ASSERT_EQ(config.problems.size(), 1u);
  EXPECT_NE(config.problems[0].find("dev.conf:2: "), std::string::npos) << config.problems[0];
  EXPECT_NE(config.problems[0].find(c.complaint), std::string::npos) << config.problems[0];
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadEntryTest,
    ::testing::Values(BadEntry{"1 modem /dev/ttyS0", "unknown device kind"},
                      BadEntry{"x sim", "not a number"}, BadEntry{"-1 sim", "0 or more"},
                      BadEntry{"1", "expected"}, BadEntry{"1 tcp", "needs host:port"},
                      BadEntry{"1 tcp localhost", "host:port"}, BadEntry{"1 tcp 127.0.0.1:99999", "port"},
                      BadEntry{"1 tcp 127.0.0.1:x", "not a number"}, BadEntry{"1 serial", "needs a path"},
                      BadEntry{"1 serial /dev/ttyS0 baud=12345", "baud"},
                      BadEntry{"1 sim channels=3", "channels"}, BadEntry{"1 sim expansion=7", "expansion"},
                      BadEntry{"1 sim speed=-1", "speed"}, BadEntry{"1 sim colour=red", "unknown setting"},
                      BadEntry{"1 sim plant.json", "setting=value"},
                      BadEntry{"1 tcp h:1 timeout_ms=0", "timeout"},
                      BadEntry{"1 sim description=\"open", "quote"}, BadEntry{"0 tcp h:1", "listed twice"}));

class DeviceFileTest : public ::testing::Test {
 protected:
  // Each test gets its own temporary directory, named from the process id and the test name. The
  // two environment variables the loader reads are saved for TearDown.
  void SetUp() override {
    m_dir = std::filesystem::temp_directory_path() /
            ("vexalink-config-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(m_dir);
    if (const char* old = std::getenv("VEXALINK_DEVICES")) m_saved = old;
    if (const char* home = std::getenv("HOME")) m_savedHome = home;
  }
  void TearDown() override {
    std::filesystem::remove_all(m_dir);
    // A saved empty value counts as unset, so an empty VEXALINK_DEVICES is removed rather than
    // restored.
    m_saved.empty() ? ::unsetenv("VEXALINK_DEVICES") : ::setenv("VEXALINK_DEVICES", m_saved.c_str(), 1);
    ::setenv("HOME", m_savedHome.c_str(), 1);
  }
  std::filesystem::path m_dir;
  std::string m_saved;
  std::string m_savedHome;
};

// With no variable set and HOME pointing at an empty directory, there is no file to read. The
// result is the built-in simulator as device 0, with no problem.
TEST_F(DeviceFileTest, WithoutAFileTheBuiltInSimulatorIsDeviceZero) {
  ::unsetenv("VEXALINK_DEVICES");
  ::setenv("HOME", m_dir.c_str(), 1);
  const auto config = loadDeviceConfig();
  ASSERT_EQ(config.devices.size(), 1u);
  EXPECT_EQ(config.devices[0].number, 0);
  EXPECT_EQ(config.devices[0].kind, DeviceKind::Sim);
  EXPECT_TRUE(config.problems.empty()) << "a missing default file is normal";
}

TEST_F(DeviceFileTest, HomeFileIsReadWhenNoVariableNamesOne) {
  ::unsetenv("VEXALINK_DEVICES");
  ::setenv("HOME", m_dir.c_str(), 1);
  // The default file is looked for at .config/vexalink/devices.conf under HOME.
  std::filesystem::create_directories(m_dir / ".config/vexalink");
  std::ofstream(m_dir / ".config/vexalink/devices.conf") << "4 tcp 127.0.0.1:1234\n";
  const auto config = loadDeviceConfig();
  ASSERT_EQ(config.devices.size(), 1u);
  EXPECT_EQ(config.devices[0].number, 4);
}

TEST_F(DeviceFileTest, VariableWinsOverHomeAndAMissingNamedFileIsReported) {
  ::setenv("HOME", m_dir.c_str(), 1);
  std::filesystem::create_directories(m_dir / ".config/vexalink");
  std::ofstream(m_dir / ".config/vexalink/devices.conf") << "4 tcp 127.0.0.1:1234\n";
  std::ofstream(m_dir / "mine.conf") << "7 serial /dev/ttyS3\n";
  ::setenv("VEXALINK_DEVICES", (m_dir / "mine.conf").c_str(), 1);
  // The file named by VEXALINK_DEVICES is read instead of the one under HOME.
  EXPECT_EQ(loadDeviceConfig().devices.at(0).number, 7);

  ::setenv("VEXALINK_DEVICES", (m_dir / "absent.conf").c_str(), 1);
  // A missing named file is reported as one problem, unlike a missing default file, and the
  // built-in simulator takes its place as device 0.
  const auto config = loadDeviceConfig();
  EXPECT_EQ(config.devices.at(0).number, 0) << "falls back to the built-in simulator";
  ASSERT_EQ(config.problems.size(), 1u);
}

}  // namespace
}  // namespace kelvane::driver
