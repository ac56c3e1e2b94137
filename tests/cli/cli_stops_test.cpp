// However a moving command of kelvane-cli ends early (a signal, a closed pipe, a controller that dies,
// freezes or restarts), checked on a controller that keeps its state (vexa-sim over TCP): afterwards no motor
// is enabled, no test program is left, every setting the command touched reads as before, and the exit status
// says what happened.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <nlohmann/json.hpp>
#include <thread>

#include "cli_process.h"
#include "simulated_bench.h"

namespace kelvane::cli::process_test {
namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// What a moving command may change, for motors 1 and 2: activations, the feedback, offset and commutation
// settings, the PLC switch, the gather period and the output offset registers (raw X words).
std::vector<std::string> touchedSettings() {
  std::vector<std::string> lines = {"I5", "I19"};
  for (int m = 1; m <= 8; ++m) {
    lines.push_back("I" + std::to_string(m) + "00");
    lines.push_back("I" + std::to_string(m) + "01");
  }
  for (const char* motor : {"1", "2"})
    for (const char* suffix : {"04", "29", "70", "71", "79"})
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

// Waits (a generous bound) until the controller shows that the command has begun its test.
bool waitUntil(SimulatedBench& bench, const std::function<bool(SimulatedBench&)>& begun) {
  for (int tries = 0; tries < 300; ++tries) {
    if (begun(bench)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

bool programLoaded(SimulatedBench& bench) {
  const json result = bench.run({"send", "LIST PLC 31"});
  return !result["results"]["exchanges"][0]["reply"].empty();
}

struct MovingCommand {
  const char* name;
  const char* plant;
  std::vector<std::string> setup;  // lines sent before, as a technician's set-up would
  std::vector<std::string> arguments;
  std::function<bool(SimulatedBench&)> begun;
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
       [](SimulatedBench& bench) { return bench.query("I179") != 0; }},
      {"open-loop",
       "sim/plants/dc_brush.json",
       {"I204=1"},
       {"open-loop", "--motor", "2", "--magnitude", "5", "--time", "3000", "--repetitions", "5", "--yes"},
       programLoaded},
  };
  return commands;
}

// ---- signals
// -------------------------------------------------------------------------------------------------

struct SignalCase {
  const char* name;
  std::vector<int> signals;  // sent one after the other
  bool early;                // right after the start, before the test has begun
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
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  } else {
    ASSERT_TRUE(waitUntil(bench, command.begun));
  }
  for (int number : signal.signals) {
    running.signal(number);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  const CliRun run = running.finish();
  EXPECT_EQ(run.exitStatus, 130) << run.out << run.err;
  const json result = json::parse(run.out, nullptr, false);
  ASSERT_FALSE(result.is_discarded()) << run.out << run.err;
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

// ---- a lost controller
// -----------------------------------------------------------------------------------------

struct LostCase {
  const char* name;
  std::function<void(driver::testing::SimProcess&)> lose;
};

const LostCase kLosses[] = {
    {"killed", [](driver::testing::SimProcess& sim) { sim.kill(); }},
    {"frozen", [](driver::testing::SimProcess& sim) { sim.signal(SIGSTOP); }},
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
  // Begun: as in the signal matrix, seen from a second connection.
  bool begun = false;
  for (int tries = 0; tries < 300 && !begun; ++tries) {
    const CliRun look = send({std::string(command.name) == "phase" ? "I179" : "LIST PLC 31"});
    const json reply = json::parse(look.out, nullptr, false);
    if (!reply.is_discarded() && !reply["results"]["exchanges"][0]["reply"].empty())
      begun = reply["results"]["exchanges"][0]["reply"][0] != "0";
    if (!begun) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(begun);
  const auto lost = Clock::now();
  loss.lose(sim);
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

}  // namespace
}  // namespace kelvane::cli::process_test
