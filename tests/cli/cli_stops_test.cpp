// However a moving command of kelvane-cli ends early (a signal, a closed pipe, a controller that dies,
// freezes or restarts), checked on a controller that keeps its state (vexa-sim over TCP): afterwards no motor
// is enabled, no test program is left, every setting the command touched reads as before, and the exit status
// says what happened.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <regex>
#include <thread>

#include "cli_process.h"
#include "fake_peer.h"
#include "simulated_bench.h"

namespace kelvane::cli::process_test {
namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// What a moving command may change, for motors 1 and 2: activations, the feedback, offset and commutation
// settings, the homing speed, the PLC switch, the gather period and the output offset registers (raw X
// words).
std::vector<std::string> touchedSettings() {
  std::vector<std::string> lines = {"I5", "I19"};
  for (int m = 1; m <= 8; ++m) {
    lines.push_back("I" + std::to_string(m) + "00");
    lines.push_back("I" + std::to_string(m) + "01");
  }
  for (const char* motor : {"1", "2"})
    for (const char* suffix : {"04", "23", "29", "70", "71", "79"})
      lines.push_back(std::string("I") + motor + suffix);
  lines.insert(lines.end(), {"RX$76", "RX$7A", "RX$B2", "RX$B6"});
  return lines;
}

// One value a line per setting, in the order of touchedSettings().
std::vector<std::string> settingsOf(SimulatedBench& bench) {
  auto lines = touchedSettings();
  lines.insert(lines.begin(), "send");
  const json result = bench.run(lines);
  std::vector<std::string> values;
  for (const auto& exchange : result["results"]["exchanges"])
    values.push_back(exchange["reply"].empty() ? "" : exchange["reply"][0].get<std::string>());
  return values;
}

// Afterwards: no motor's amplifier on, no test program left.
void expectEverythingSafe(SimulatedBench& bench) {
  std::vector<std::string> lines = {"send", "LIST PLC 30", "LIST PLC 31", "LIST PROG 999"};
  for (int m = 0; m < 8; ++m) {
    char word[16];
    std::snprintf(word, sizeof word, "RX$%X", 0x5D + 60 * m);
    lines.push_back(word);
  }
  const json result = bench.run(lines);
  const auto& exchanges = result["results"]["exchanges"];
  for (int k = 0; k < 3; ++k) EXPECT_TRUE(exchanges[k]["reply"].empty()) << exchanges[k].dump();
  for (int m = 0; m < 8; ++m) {
    const long word = std::stol(exchanges[3 + m]["reply"][0].get<std::string>());
    EXPECT_EQ((word >> 6) & 1, 0) << "motor " << m + 1 << " is enabled";
  }
}

// No result of the test is called a success (the progress window's own kill notice, "Motor killed.", is no
// result).
void expectNoSuccess(const json& result) {
  for (const auto& message : result["messages"]) {
    if (message["title"] == "Success") {
      EXPECT_EQ(message["text"], "Motor killed.") << message.dump();
    }
  }
}

// The first reply line of a query on a second connection; empty when there is none or the query failed (a
// listing is refused while another host is still downloading the program).
std::string lookAt(const std::string& devices, const std::string& query) {
  const CliRun look = runCliProcess({"send", "--json", query}, devices);
  const json result = json::parse(look.out, nullptr, false);
  if (look.exitStatus != 0 || result.is_discarded()) return {};
  const json& reply = result["results"]["exchanges"][0]["reply"];
  return reply.is_array() && !reply.empty() ? reply[0].get<std::string>() : std::string();
}

// Waits (a generous bound) until the controller shows that the command has begun its test.
bool waitUntilBegun(const std::string& devices, const std::function<bool(const std::string&)>& begun) {
  for (int tries = 0; tries < 300; ++tries) {
    if (begun(devices)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// PLC 31 holds a program.
bool programLoaded(const std::string& devices) {
  return !lookAt(devices, "LIST PLC 31").empty();
}

struct MovingCommand {
  const char* name;
  const char* plant;
  std::vector<std::string> setup;  // lines sent before, as a technician's set-up would
  std::vector<std::string> arguments;
  std::function<bool(const std::string& devices)> begun;
};

const std::vector<MovingCommand>& movingCommands() {
  static const std::vector<MovingCommand> commands = {
      {"calibrate-offset", "sim/plants/input_offset.json", {}, {"calibrate-offset", "--yes"}, programLoaded},
      {"six-step",
       "tests/commissioning_sim/plants/brushless_6pole_reversed.json",
       {"I102=$C002", "I300=1 I301=0 I500=1 I129=-40"},
       {"six-step", "--magnitude-option", "4", "--step-time", "3000", "--yes"},
       programLoaded},
      {"phase",
       "tests/commissioning_sim/plants/brushless_6pole_reversed.json",
       {"I102=$C002", "I100=0 I129=-40"},
       {"phase", "--current", "10", "--time", "20", "--yes"},
       [](const std::string& devices) {
         const std::string bias = lookAt(devices, "I179");
         return !bias.empty() && std::stod(bias) != 0;
       }},
      {"open-loop",
       "sim/plants/dc_brush.json",
       {"I204=1"},
       {"open-loop", "--motor", "2", "--magnitude", "5", "--time", "3000", "--repetitions", "5", "--yes"},
       programLoaded},
      // A search that never ends (the home switch is high only on the other side; the end switch stops the
      // motor), on a motor the set-up left deactivated: the command activates it and writes its speed.
      {"home",
       "tests/wizard_engine/plants/homing_flags.json",
       {"I902=2 I903=0", "I100=0 I123=5"},
       {"home", "--speed", "32", "--direction", "-", "--yes"},
       [](const std::string& devices) {
         const std::string speed = lookAt(devices, "I123");
         return !speed.empty() && std::stod(speed) == -32;
       }},
  };
  return commands;
}

// ---- signals
// -------------------------------------------------------------------------------------------------

struct SignalCase {
  const char* name;
  std::vector<int> signals;  // sent one after the other
  bool early;                // once the session has begun, before the test has
};

const SignalCase kSignals[] = {
    {"SIGINT_early", {SIGINT}, true}, {"SIGINT", {SIGINT}, false},
    {"SIGTERM", {SIGTERM}, false},    {"SIGHUP", {SIGHUP}, false},
    {"SIGQUIT", {SIGQUIT}, false},    {"SIGINT_twice", {SIGINT, SIGINT}, false},
};

class SignalMatrix : public ::testing::TestWithParam<std::tuple<MovingCommand, SignalCase>> {};

TEST_P(SignalMatrix, EveryMotorOffEverySettingBackInterrupted) {
  const auto& [command, signal] = GetParam();
  SimulatedBench bench(plant(command.plant), "1");
  if (!command.setup.empty()) {
    std::vector<std::string> setup = command.setup;
    setup.insert(setup.begin(), "send");
    bench.run(setup);
  }
  const auto before = settingsOf(bench);
  std::vector<std::string> arguments = command.arguments;
  arguments.push_back("--json");
  RunningCli running(arguments, bench.devices());
  if (signal.early) {
    // Early: the session has begun sending its M-variable definitions, the test has not begun.
    ASSERT_TRUE(waitUntilBegun(bench.devices(), [](const std::string& devices) {
      return lookAt(devices, "M114->").find("X:") != std::string::npos;
    }));
  } else {
    ASSERT_TRUE(waitUntilBegun(bench.devices(), command.begun));
  }
  for (int number : signal.signals) {
    running.signal(number);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  const CliRun run = running.finish();
  EXPECT_EQ(run.exitStatus, 130) << run.out << run.err;
  const json result = json::parse(run.out, nullptr, false);
  ASSERT_FALSE(result.is_discarded()) << run.exitStatus << run.out << run.err;
  EXPECT_EQ(result["status"], "interrupted");
  EXPECT_NE(result["error"].get<std::string>().find("every motor was killed"), std::string::npos)
      << result["error"];
  expectNoSuccess(result);
  expectEverythingSafe(bench);
  const auto after = settingsOf(bench);
  const auto names = touchedSettings();
  for (std::size_t k = 0; k < names.size(); ++k) EXPECT_EQ(after[k], before[k]) << names[k];
}

std::string caseName(const ::testing::TestParamInfo<std::tuple<MovingCommand, SignalCase>>& info) {
  std::string name = std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
  for (char& c : name)
    if (c == '-') c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(MovingCommands, SignalMatrix,
                         ::testing::Combine(::testing::ValuesIn(movingCommands()),
                                            ::testing::ValuesIn(kSignals)),
                         caseName);

// A reader that went away (`kelvane-cli six-step | head -c 1`): the first progress line fails to go out, and
// the run ends as on Ctrl+C instead of dying with the motors as the test left them.
TEST(ClosedPipe, AReaderThatWentAwayEndsTheRunSafely) {
  const MovingCommand& sixStep = movingCommands()[1];
  SimulatedBench bench(plant(sixStep.plant), "1");
  std::vector<std::string> setup = sixStep.setup;
  setup.insert(setup.begin(), "send");
  bench.run(setup);
  const auto before = settingsOf(bench);
  RunningCli running(sixStep.arguments, bench.devices(), {}, true);
  const CliRun run = running.finish();
  EXPECT_EQ(run.exitStatus, 130) << run.err;
  EXPECT_NE(run.err.find("SIGPIPE"), std::string::npos) << run.err;
  expectEverythingSafe(bench);
  const auto after = settingsOf(bench);
  const auto names = touchedSettings();
  for (std::size_t k = 0; k < names.size(); ++k) EXPECT_EQ(after[k], before[k]) << names[k];
}

// A question left unanswered (no --yes) ends the calibration where it asks, and the run still puts back the
// feedback, the offset registers and the PLC switch, and clears its program.
TEST(UnansweredQuestion, EndsTheRunAndPutsEverythingBack) {
  SimulatedBench bench(plant("sim/plants/input_offset.json"), "8");
  const auto before = settingsOf(bench);
  const json result = bench.run({"calibrate-offset"}, 6);
  EXPECT_EQ(result["status"], "unanswered question");
  expectEverythingSafe(bench);
  const auto after = settingsOf(bench);
  const auto names = touchedSettings();
  for (std::size_t k = 0; k < names.size(); ++k) EXPECT_EQ(after[k], before[k]) << names[k];
}

// ---- a lost controller
// -----------------------------------------------------------------------------------------

struct LostCase {
  const char* name;
  std::function<void(driver::testing::SimProcess&, const std::string& devices)> lose;
};

const LostCase kLosses[] = {
    {"killed", [](driver::testing::SimProcess& sim, const std::string&) { sim.kill(); }},
    {"frozen", [](driver::testing::SimProcess& sim, const std::string&) { sim.signal(SIGSTOP); }},
    // Reset by another host ($$$, as at power-on): the controller answers on, but has forgotten the test.
    {"reset",
     [](driver::testing::SimProcess&, const std::string& devices) {
       ASSERT_EQ(runCliProcess({"send", "$$$"}, devices).exitStatus, 0);
     }},
};

class LostControllerMatrix : public ::testing::TestWithParam<std::tuple<MovingCommand, LostCase>> {};

TEST_P(LostControllerMatrix, ALinkFailureWithinTheTimeOutAndNoSuccess) {
  const auto& [command, loss] = GetParam();
  constexpr int kTimeoutMs = 1000;
  driver::testing::SimProcess sim({"--tcp", "127.0.0.1:0", "--plant", plant(command.plant), "--speed", "1"});
  const std::string devices = writeTempFile("lost-" + std::to_string(sim.tcpPort()) + ".conf",
                                            "0 tcp 127.0.0.1:" + std::to_string(sim.tcpPort()) +
                                                " timeout_ms=" + std::to_string(kTimeoutMs) +
                                                " connect_timeout_ms=" + std::to_string(kTimeoutMs) + "\n");
  auto send = [&](std::vector<std::string> lines) {
    lines.insert(lines.begin(), "send");
    lines.push_back("--json");
    return runCliProcess(lines, devices);
  };
  if (!command.setup.empty()) {
    ASSERT_EQ(send(command.setup).exitStatus, 0);
  }
  std::vector<std::string> arguments = command.arguments;
  arguments.push_back("--json");
  RunningCli running(arguments, devices);
  ASSERT_TRUE(waitUntilBegun(devices, command.begun));
  const auto lost = Clock::now();
  loss.lose(sim, devices);
  const CliRun run = running.finish();
  const auto tookMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lost).count();
  sim.signal(SIGCONT);
  EXPECT_EQ(run.exitStatus, 4) << run.out << run.err;
  // The bound the brief promises a technician, not a speed goal: the device's time-out and a few seconds.
  EXPECT_LT(tookMs, kTimeoutMs + 3000);
  const json result = json::parse(run.out, nullptr, false);
  ASSERT_FALSE(result.is_discarded()) << run.out << run.err;
  EXPECT_EQ(result["status"], "link failure");
  expectNoSuccess(result);
  if (std::string(loss.name) == "reset") {
    EXPECT_NE(result.value("error", "").find("was reset during the run"), std::string::npos)
        << result.dump(2);
    // Once the stamp read back had changed, nothing but kills went out: no setting was put back into a
    // controller that holds its power-on settings.
    const std::vector<std::string> sent = result["sent"];
    const auto found = std::find(sent.rbegin(), sent.rend(), "RY$7F0");
    ASSERT_NE(found, sent.rend()) << result["sent"].dump();
    static const std::regex kKill(R"(\^K|(#[0-9]+ ?[kK] ?)+)");
    for (auto after = sent.rbegin(); after != found; ++after)
      EXPECT_TRUE(std::regex_match(*after, kKill))
          << "sent after the reset was seen: " << result["sent"].dump();
  }
}

std::string lostName(const ::testing::TestParamInfo<std::tuple<MovingCommand, LostCase>>& info) {
  std::string name = std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
  for (char& c : name)
    if (c == '-') c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(MovingCommands, LostControllerMatrix,
                         ::testing::Combine(::testing::ValuesIn(movingCommands()),
                                            ::testing::ValuesIn(kLosses)),
                         lostName);

// ---- misbehaving peers
// ---------------------------------------------------------------------------------------

std::string peerDevices(const FakePeer& peer) {
  return writeTempFile("peer-" + std::to_string(peer.port()) + ".conf",
                       "0 tcp 127.0.0.1:" + std::to_string(peer.port()) + " timeout_ms=1000\n");
}

bool isVariableWrite(const std::string& line) {
  static const std::regex kWrite(R"(^\s*[IiMm]\d+\s*=)");
  return std::regex_search(line, kWrite);
}

// Replies that are not values, to the variables a test reads before it changes them: the run ends as a link
// failure, and nothing it read is written back.
TEST(FakePeers, UnreadableValuesAreALinkFailureNeverWrittenBack) {
  for (const std::string& garbage : {std::string("abc"), std::string("nan"), std::string(38, '9')}) {
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"six-step", "--magnitude-option", "4", "--yes", "--json"},
          std::vector<std::string>{"phase", "--time", "1", "--yes", "--json"},
          std::vector<std::string>{"home", "--speed", "32", "--yes", "--json"},
          std::vector<std::string>{"apply-gains", "--ix30", "2000", "--json"}}) {
      SCOPED_TRACE(command.front() + " reading " + garbage);
      FakePeer peer([&](const std::string& line) -> std::optional<std::vector<std::string>> {
        static const std::regex kQuery(R"(^I\d+$)");
        if (std::regex_match(line, kQuery)) return std::vector<std::string>{garbage};
        return std::vector<std::string>{};
      });
      const CliRun run = runCliProcess(command, peerDevices(peer));
      EXPECT_EQ(run.exitStatus, 4) << run.out << run.err;
      for (const auto& line : peer.received()) {
        // What the command itself changes: no value it read may go back.
        if (line.rfind("I1", 0) == 0 || line.rfind("I2", 0) == 0) {
          EXPECT_FALSE(isVariableWrite(line)) << line;
        }
      }
    }
  }
}

// A signal while a gain set goes out (the output limit is at 0, one gain written, the next not yet): every
// gain and the limit read as before, never half a set with no output.
TEST(FakePeers, ASignalInTheMiddleOfAGainSetPutsTheWholeSetBack) {
  const std::map<std::string, std::string> before = {{"I130", "1000"}, {"I131", "500"}, {"I169", "32767"}};
  std::mutex mutex;
  std::map<std::string, std::string> values = before;
  std::atomic<RunningCli*> running{nullptr};
  bool signalled = false;
  FakePeer peer([&](const std::string& line) -> std::optional<std::vector<std::string>> {
    static const std::regex kQuery(R"(^(I\d+)$)");
    static const std::regex kWrite(R"(^(I\d+)\s*=\s*(\S+)$)");
    std::smatch match;
    const std::lock_guard<std::mutex> lock(mutex);
    if (std::regex_match(line, match, kWrite)) {
      values[match[1]] = match[2];
      if (match[1] == "I130" && !signalled) {
        signalled = true;
        for (int tries = 0; !running.load() && tries < 1000; ++tries)
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        running.load()->interrupt();
      }
      return std::vector<std::string>{};
    }
    if (std::regex_match(line, match, kQuery)) {
      const auto found = values.find(match[1]);
      return std::vector<std::string>{found == values.end() ? "0" : found->second};
    }
    if (line.rfind("RX$", 0) == 0) return std::vector<std::string>{"0"};  // every amplifier off
    return std::vector<std::string>{};
  });
  RunningCli cli({"apply-gains", "--ix30", "2000", "--ix31", "9000", "--json"}, peerDevices(peer));
  running.store(&cli);
  const CliRun run = cli.finish();
  EXPECT_EQ(run.exitStatus, 130) << run.out << run.err;
  const std::lock_guard<std::mutex> lock(mutex);
  EXPECT_TRUE(signalled);
  for (const auto& [variable, value] : before) EXPECT_EQ(values[variable], value) << variable;
  for (const auto& line : peer.received()) EXPECT_NE(line, "I131=9000");
}

// A controller that refuses the kill at the end of a phasing: no success, and the run says the motor may
// still be energised.
TEST(FakePeers, ARefusedKillIsNoSuccess) {
  FakePeer peer([](const std::string& line) -> std::optional<std::vector<std::string>> {
    if (line == "#1k" || line == "#1K") return std::nullopt;
    if (line == "I172") return std::vector<std::string>{"85"};
    if (line.rfind("RX$", 0) == 0) return std::vector<std::string>{"64"};  // amplifier on, no fault, no limit
    if (line.size() > 1 && line[0] == 'I' && line.find('=') == std::string::npos)
      return std::vector<std::string>{"0"};
    return std::vector<std::string>{};
  });
  const CliRun run = runCliProcess({"phase", "--time", "1", "--yes", "--json"}, peerDevices(peer));
  EXPECT_EQ(run.exitStatus, 1) << run.out << run.err;
  const json result = json::parse(run.out, nullptr, false);
  ASSERT_FALSE(result.is_discarded()) << run.out;
  EXPECT_FALSE(result["results"]["phased"].get<bool>());
  expectNoSuccess(result);
  EXPECT_NE(result["error"].get<std::string>().find("did not take the kill"), std::string::npos)
      << result["error"];
}

// Bytes that are not UTF-8 in a reply are shown, not fatal: the JSON report is whole and the run ends as it
// would have.
TEST(FakePeers, BytesThatAreNotUtf8NeverAbortTheJsonReport) {
  FakePeer peer([](const std::string&) -> std::optional<std::vector<std::string>> {
    return std::vector<std::string>{"caf\xe9 \xff\xfe 12"};
  });
  const CliRun run = runCliProcess({"send", "--json", "I130", "ver"}, peerDevices(peer));
  EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
  const json result = json::parse(run.out, nullptr, false);
  ASSERT_FALSE(result.is_discarded()) << run.out;
  EXPECT_EQ(result["results"]["exchanges"][0]["reply"][0], "caf\uFFFD \uFFFD\uFFFD 12");
}

}  // namespace
}  // namespace kelvane::cli::process_test
