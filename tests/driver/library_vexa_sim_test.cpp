// The library against vexa-sim, the simulated controller as its own process: over loopback TCP and over its
// paced pseudo-terminal, and a controller killed mid-exchange and started again.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <thread>

#include "support/fake_controller.h"
#include "support/sim_process.h"
#include "support/vexalink_library.h"

namespace kelvane::driver::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kTcp = 1;
constexpr int kSerial = 2;
constexpr int kRestartable = 3;  // a controller on a fixed port, killed and started again
constexpr auto kTimeout = 500ms;
// How long "no answer" may take: the time-out plus room for a loaded machine (the sanitizer build, CI).
constexpr auto kBound = kTimeout + 700ms;

// Starts two vexa-sim processes and writes the device file. The restartable controller is a
// process of its own, so killing it leaves sim serving the TCP and serial tests.
class VexaSimEnvironment : public ::testing::Environment {
 public:
  static std::unique_ptr<SimProcess> sim;
  static std::unique_ptr<SimProcess> restartable;
  static int fixedPort;
  static std::filesystem::path dir;

  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("vexalink-vexasim-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // Port 0 lets the system choose the TCP port, which is read back through tcpPort() for the
    // device file. The pseudo-terminal's baud matches the serial entry's baud=115200.
    sim = std::make_unique<SimProcess>(
        std::vector<std::string>{"--tcp", "127.0.0.1:0", "--pty", "--baud", "115200"});
    // The restartable controller needs a port known in advance. The device list keeps this port,
    // so a restarted process must listen on it again to be reached.
    fixedPort = unusedLoopbackPort();
    startRestartable();
    std::ofstream(dir / "devices.conf")
        << kTcp << " tcp 127.0.0.1:" << sim->tcpPort() << " timeout_ms=500\n"
        << kSerial << " serial " << sim->ptyPath() << " baud=115200 timeout_ms=500\n"
        << kRestartable << " tcp 127.0.0.1:" << fixedPort << " timeout_ms=500\n";
    ::setenv("VEXALINK_DEVICES", (dir / "devices.conf").c_str(), 1);
  }
  // Replaces any earlier process with a new one on fixedPort. It is called in SetUp and again
  // after the kill in the restart test.
  static void startRestartable() {
    restartable = std::make_unique<SimProcess>(
        std::vector<std::string>{"--tcp", "127.0.0.1:" + std::to_string(fixedPort)});
  }
  void TearDown() override {
    // The devices are closed before their processes are destroyed.
    for (int device : {kTcp, kSerial, kRestartable}) vexaLink().CloseVexaDevice(device);
    sim.reset();
    restartable.reset();
    std::filesystem::remove_all(dir);
  }
};
std::unique_ptr<SimProcess> VexaSimEnvironment::sim;
std::unique_ptr<SimProcess> VexaSimEnvironment::restartable;
int VexaSimEnvironment::fixedPort = 0;
std::filesystem::path VexaSimEnvironment::dir;
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new VexaSimEnvironment);

std::string lineOf(int device) {
  char buffer[256];
  const int count = vexaLink().VexaGetLineA(device, buffer, sizeof buffer);
  return count > 0 ? std::string(buffer, static_cast<std::size_t>(count)) : "<end>";
}

class VexaSimTest : public ::testing::TestWithParam<int> {
 protected:
  // Each parameterised test opens its transport before it runs; a failed open stops the test.
  void SetUp() override { ASSERT_NE(vexaLink().OpenVexaDevice(GetParam()), 0); }
  int device() const { return GetParam(); }
};

TEST_P(VexaSimTest, CommandsRepliesAndRefusals) {
  auto& lib = vexaLink();
  EXPECT_EQ(responseOf(device(), "ver", 128), "1.16F\r");
  EXPECT_EQ(lib.VexaGetIVariable(device(), 108, 0), 96);
  lib.VexaSetIVariable(device(), 1, 4321);  // I1 is harmless to change
  EXPECT_EQ(lib.VexaGetIVariableLong(device(), 1, 0), 4321);
  // A refusal must leave no stray bytes on the link, which the ver right after it checks.
  EXPECT_EQ(responseOf(device(), "NOT A COMMAND"), "<-2>");
  EXPECT_GT(lib.VexaLastError(device()), 0);
  EXPECT_EQ(responseOf(device(), "ver", 128), "1.16F\r") << "the link stays in step after a refusal";
}

TEST_P(VexaSimTest, HexRepliesUnderI9Equals2) {
  auto& lib = vexaLink();
  // Both instances share the same vexa-sim process, so the I9=0 at the end restores decimal
  // replies for whatever runs next.
  responseOf(device(), "I9=2");
  EXPECT_EQ(responseOf(device(), "I125"), "$C000\r");
  EXPECT_EQ(lib.compare_Ivar(device(), 125, "$C000"), 1);
  responseOf(device(), "I9=0");
}

TEST_P(VexaSimTest, TerminalReadingAndClear) {
  auto& lib = vexaLink();
  ASSERT_EQ(lib.VexaSendLineA(device(), "I108 I109"), 1);
  EXPECT_EQ(lineOf(device()), "96");
  // After the first reply line is read, Ctrl+X (24) drops the second line from "I108 I109". The
  // following I108 must then get exactly its own reply.
  EXPECT_EQ(lib.VexaSendCharA(device(), 24), 1);
  EXPECT_EQ(lineOf(device()), "<end>");
  EXPECT_EQ(responseOf(device(), "I108"), "96\r") << "nothing left over from before the clear";
  ASSERT_EQ(lib.VexaSendCharA(device(), 16), 1);
  EXPECT_NE(lineOf(device()), "<end>") << "Ctrl+P answers the positions";
}

// The name generator gives the two instances the suffixes Tcp and Serial instead of parameter
// numbers.
INSTANTIATE_TEST_SUITE_P(Transports, VexaSimTest, ::testing::Values(kTcp, kSerial),
                         [](const auto& info) { return info.param == kTcp ? "Tcp" : "Serial"; });

TEST(VexaSimRestart, KilledMidExchangeGivesNoAnswerInTimeAndReconnectWorks) {
  auto& lib = vexaLink();
  ASSERT_NE(lib.OpenVexaDevice(kRestartable), 0);
  ASSERT_EQ(responseOf(kRestartable, "I108"), "96\r");
  // A long reply in flight when the controller dies.
  auto pending = std::async(std::launch::async, [] {
    // Long replies, one after the other, until the link fails (or far too long has passed).
    std::string last;
    // Sends the range read I100..199 over and over, so that a long reply is likely mid-transfer
    // when the kill comes. Ten seconds caps the loop if the failure never appears.
    const auto giveUp = Clock::now() + 10s;
    do {
      last = responseOf(kRestartable, "I100..199");
    } while (last.front() != '<' && Clock::now() < giveUp);
    return std::make_pair(last, Clock::now());
  });
  // Gives the worker time to get its first long exchange going before the kill.
  std::this_thread::sleep_for(30ms);
  const auto killedAt = Clock::now();
  VexaSimEnvironment::restartable->kill();
  const auto [reply, failedAt] = pending.get();
  EXPECT_EQ(reply, "<-1>");
  // The failure must arrive within kBound of the kill: the 500 ms time-out plus 700 ms of slack.
  EXPECT_LT(failedAt - killedAt, kBound);

  // With the process gone, a fresh command also fails instead of waiting without end.
  EXPECT_EQ(responseOf(kRestartable, "I108"), "<-1>") << "nobody there";
  VexaSimEnvironment::startRestartable();
  // The new process is on the same port, and this command reaches it without the device being
  // closed and reopened.
  EXPECT_EQ(responseOf(kRestartable, "I108"), "96\r") << "the next command reaches the new controller";
}

}  // namespace
}  // namespace kelvane::driver::testing
