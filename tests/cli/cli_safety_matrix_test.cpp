// Every moving command of kelvane-cli against motors that must not move: one with an amplifier fault, one
// standing on its end switch, one killed by its fatal following error. Each command is refused with status 3,
// and a second connection that reads the motor's status every 20 ms while the command runs never sees that
// motor enabled; its position is the same before and after.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "cli_process.h"
#include "simulated_bench.h"

namespace kelvane::cli::process_test {
namespace {

using nlohmann::json;

constexpr int kAmpEnabledBit = 6;

// A second host on the controller's TCP port: one command line, the reply up to the acknowledgement.
class WireClient {
 public:
  explicit WireClient(int port) {
    m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    timeval timeout{5, 0};
    ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(m_fd);
      m_fd = -1;
    }
  }
  ~WireClient() {
    if (m_fd >= 0) ::close(m_fd);
  }
  WireClient(const WireClient&) = delete;
  WireClient& operator=(const WireClient&) = delete;

  // The first reply line as a number; nullopt on an error or no answer.
  std::optional<double> number(const std::string& command) {
    if (m_fd < 0) return std::nullopt;
    const std::string line = command + "\r";
    if (::send(m_fd, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size()))
      return std::nullopt;
    std::string reply;
    char c = 0;
    while (::recv(m_fd, &c, 1, 0) == 1) {
      if (c == 0x06) return reply.empty() ? std::nullopt : std::optional<double>(std::stod(reply));
      if (c == 0x07) return std::nullopt;
      if (c != '\r' && reply.find('\r') == std::string::npos) reply += c;
    }
    return std::nullopt;
  }

 private:
  int m_fd = -1;
};

// Reads the motor's status word every 20 ms on its own connection until stopped.
class StatusWatch {
 public:
  StatusWatch(int port, int motor) : m_client(port), m_command("RX$" + hex(60 * motor + 33)) {
    m_thread = std::thread([this] {
      while (!m_stop.load()) {
        if (const auto word = m_client.number(m_command)) {
          ++m_reads;
          if ((static_cast<long long>(*word) >> kAmpEnabledBit) & 1) m_seenEnabled = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    });
  }
  ~StatusWatch() { stop(); }
  void stop() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
  }
  // Waits (a generous bound) until the watch has read the status once, so it watches the whole command.
  bool started() const {
    for (int tries = 0; tries < 500 && m_reads.load() == 0; ++tries)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return m_reads.load() > 0;
  }
  bool seenEnabled() const { return m_seenEnabled.load(); }
  int reads() const { return m_reads.load(); }

 private:
  static std::string hex(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", value);
    return text;
  }
  WireClient m_client;
  std::string m_command;
  std::thread m_thread;
  std::atomic<bool> m_stop{false};
  std::atomic<bool> m_seenEnabled{false};
  std::atomic<int> m_reads{0};
};

// Motor 1: amplifier in fault. Motor 2: standing beyond its positive end switch. Motor 3: killed by its fatal
// following error (its amplifier offset drives it away as soon as the loop closes with a 1-count limit).
const char* const kPlant = R"({"motors": [
  {"motor": 1, "amp_fault": true},
  {"motor": 2, "positive_limit_cts": -100},
  {"motor": 3, "input_offset_output": 2000}
]})";

struct Refusal {
  int motor;
  const char* check;  // refused_by
};

const Refusal kRefusals[] = {{1, "amplifier fault"}, {2, "limit switch"}, {3, "fatal following error"}};

struct MovingCommand {
  const char* name;
  std::vector<std::string> arguments;
};

const std::vector<MovingCommand> kMovingCommands = {
    {"calibrate_offset", {"calibrate-offset"}},
    {"six_step", {"six-step", "--magnitude-option", "4", "--step-time", "600"}},
    {"phase", {"phase", "--time", "1"}},
    {"open_loop", {"open-loop", "--magnitude", "5", "--time", "200"}},
    {"autotune", {"autotune", "--mode", "torque", "--bandwidth", "10", "--damping", "0.7"}},
    {"step", {"step", "--size", "1000", "--time", "200"}},
    {"parabolic", {"parabolic", "--size", "1000", "--time", "200"}},
    {"home", {"home", "--speed", "10"}},
};

bool followingErrorLatched(std::optional<double> status) {
  return status && ((static_cast<long long>(*status) >> 4) & 1);
}

// Waits (generously) until the motor stands still: two readings 200 ms apart agree.
double standingPosition(WireClient& client, int motor) {
  const std::string command = "#" + std::to_string(motor) + "P";
  double last = client.number(command).value_or(NAN);
  for (int tries = 0; tries < 100; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const double now = client.number(command).value_or(NAN);
    if (std::abs(now - last) < 0.5) return now;
    last = now;
  }
  return last;
}

void PrintTo(const Refusal& refusal, std::ostream* out) {
  *out << "motor " << refusal.motor << " (" << refusal.check << ")";
}
void PrintTo(const MovingCommand& command, std::ostream* out) {
  *out << command.name;
}

class SafetyMatrix : public ::testing::TestWithParam<std::tuple<Refusal, MovingCommand>> {};

TEST_P(SafetyMatrix, RefusedWithoutEnablingTheMotor) {
  const auto& [refusal, command] = GetParam();
  const int motor = refusal.motor;
  SimulatedBench bench(writeTempFile("safety_matrix_plant.json", kPlant), "1");
  WireClient setup(bench.sim().tcpPort());
  if (motor == 3) {
    // Motor 3 closes its loop with a 1/16-count following error limit: the offset kills it at once.
    ASSERT_TRUE(setup.number("I300=1 I311=1 #3J/ I300").has_value());
    std::optional<double> status;
    for (int tries = 0; tries < 100 && !followingErrorLatched(status); ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      status = setup.number("RX$D5");
    }
    ASSERT_TRUE(followingErrorLatched(status)) << "motor 3's following error latch";
    // A limit a step fits under again (a step beyond Ix11 is refused as an entry first); the latch stays.
    ASSERT_TRUE(setup.number("I311=320000 I311").has_value());
    ASSERT_TRUE(followingErrorLatched(setup.number("RX$D5")));
  }
  const double before = standingPosition(setup, motor);

  std::vector<std::string> arguments = command.arguments;
  arguments.insert(arguments.end(), {"--motor", std::to_string(motor), "--yes", "--json"});
  StatusWatch watch(bench.sim().tcpPort(), motor);
  ASSERT_TRUE(watch.started());
  const CliRun run = runCliProcess(arguments, bench.devices());
  watch.stop();
  EXPECT_EQ(run.exitStatus, 3) << run.out << run.err;
  EXPECT_FALSE(watch.seenEnabled()) << "the motor was enabled while the command ran";
  const json result = json::parse(run.out, nullptr, false);
  ASSERT_FALSE(result.is_discarded()) << run.out << run.err;
  EXPECT_EQ(result["results"].value("refused_by", ""), refusal.check) << result.dump(2);
  EXPECT_NE(result.value("error", "").find("nothing moved"), std::string::npos) << result.dump(2);
  EXPECT_NEAR(setup.number("#" + std::to_string(motor) + "P").value_or(NAN), before, 1.0);
  // No check cleared the latch by enabling the motor.
  if (motor == 3) {
    EXPECT_TRUE(followingErrorLatched(setup.number("RX$D5")));
  }
}

std::string caseName(const ::testing::TestParamInfo<std::tuple<Refusal, MovingCommand>>& info) {
  const Refusal& refusal = std::get<0>(info.param);
  std::string check = refusal.check;
  for (char& c : check)
    if (c == ' ') c = '_';
  return std::string(std::get<1>(info.param).name) + "_motor" + std::to_string(refusal.motor) + "_" + check;
}

INSTANTIATE_TEST_SUITE_P(MustNotMove, SafetyMatrix,
                         ::testing::Combine(::testing::ValuesIn(kRefusals),
                                            ::testing::ValuesIn(kMovingCommands)),
                         caseName);

}  // namespace
}  // namespace kelvane::cli::process_test
