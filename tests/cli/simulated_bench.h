#pragma once
// A controller on its own vexa-sim process with a plant, and kelvane-cli run against it one step at a time,
// as a production script does.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "cli_process.h"
#include "support/sim_process.h"

namespace kelvane::cli::process_test {

// A controller on its own process with a plant, and a device file naming it as device 0.
class SimulatedBench {
 public:
  using json = nlohmann::json;

  SimulatedBench(const std::string& plant, const char* speed)
      : m_sim({"--tcp", "127.0.0.1:0", "--plant", plant, "--speed", speed}),
        m_devices(
            writeTempFile("bench-" + std::to_string(m_sim.tcpPort()) + ".conf",
                          "0 tcp 127.0.0.1:" + std::to_string(m_sim.tcpPort()) + " timeout_ms=3000\n")) {}

  json run(std::vector<std::string> arguments, int expectedStatus = 0, int interruptAfterMs = 0) {
    arguments.push_back("--json");
    const CliRun run = runCliProcess(arguments, m_devices, {}, interruptAfterMs);
    // Each step of a script builds on the one before: a step that ended otherwise ends the test here.
    if (run.exitStatus != expectedStatus) {
      ADD_FAILURE() << arguments.front() << " ended with " << run.exitStatus << ", not " << expectedStatus
                    << "\n"
                    << run.out << run.err;
      throw std::runtime_error(arguments.front() + " failed");
    }
    try {
      return json::parse(run.out);
    } catch (const json::exception&) {
      ADD_FAILURE() << "not JSON: " << run.out << run.err;
      throw;
    }
  }
  // The first reply line of a command, as a number.
  double query(const std::string& command) {
    const json result = run({"send", command});
    return std::stod(result["results"]["exchanges"][0]["reply"][0].get<std::string>());
  }
  // The same while a run is under way, from a second host: nothing when the controller refused it. The open
  // program buffer is the controller's, not the connection's, so a line that arrives while the run downloads
  // a program is taken as program text and refused; a watcher asks again a moment later.
  std::optional<double> look(const std::string& command) {
    const CliRun look = runCliProcess({"send", "--json", command}, m_devices);
    const json result = json::parse(look.out, nullptr, false);
    if (look.exitStatus != 0 || result.is_discarded()) return std::nullopt;
    const json& reply = result["results"]["exchanges"][0]["reply"];
    if (!reply.is_array() || reply.empty()) return std::nullopt;
    return std::stod(reply[0].get<std::string>());
  }
  // Starts kelvane-cli with arguments and sends it Ctrl+C once motor has moved 1000 counts from where it
  // stood (a long move under way); how it ended.
  CliRun interruptOnceMoving(const std::vector<std::string>& arguments, int motor) {
    const std::string position = "#" + std::to_string(motor) + "p";
    const double start = query(position);
    RunningCli cli(arguments, m_devices);
    bool moving = false;
    for (int tries = 0; tries < 600 && !moving; ++tries) {
      const auto now = look(position);
      moving = now && std::abs(*now - start) > 1000;
      if (!moving) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(moving) << "the move never got under way";
    cli.interrupt();
    return cli.finish();
  }
  driver::testing::SimProcess& sim() { return m_sim; }
  const std::string& devices() const { return m_devices; }

 private:
  driver::testing::SimProcess m_sim;
  std::string m_devices;
};

inline std::string plant(const std::string& relative) {
  return std::string(KELVANE_SOURCE_DIR) + "/" + relative;
}

}  // namespace kelvane::cli::process_test
