// A whole commissioning of a brushless motor by script, as a production line runs it: one kelvane-cli process
// per step, against vexa-sim running as fast as the machine allows. Wall time of the whole script, and of
// each step as a counter.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli_process.h"
#include "support/sim_process.h"

namespace {

using kelvane::cli::process_test::CliRun;
using kelvane::cli::process_test::runCliProcess;
using kelvane::cli::process_test::writeTempFile;

struct ScriptStep {
  const char* name;  // the counter's name
  std::vector<std::string> arguments;
};

std::vector<ScriptStep> commissioningScript(const std::string& state) {
  return {
      // The commutated motor's amplifier takes the output pair from $C002; motors 3 and 5 stand aside.
      {"setup", {"send", "I102=$C002", "I300=1 I301=0 I500=1"}},
      {"six_step", {"six-step", "--magnitude-option", "4", "--state", state, "--yes"}},
      {"commutation_size", {"commutation-size", "--state", state, "--counts-per-rev", "2500", "--yes"}},
      {"phase", {"phase", "--current", "10", "--time", "2", "--yes"}},
      {"open_loop", {"open-loop", "--magnitude", "5", "--time", "500", "--yes"}},
      {"close_loop", {"send", "#1j/"}},
      {"autotune",
       {"autotune", "--mode", "torque", "--bandwidth", "10", "--damping", "0.7", "--apply", "yes", "--yes"}},
      {"step", {"step", "--size", "1000", "--time", "500", "--one-direction", "yes", "--yes"}},
  };
}

void BM_ScriptedBrushlessCommissioning(benchmark::State& state) {
  const std::string plant =
      std::string(KELVANE_SOURCE_DIR) + "/tests/commissioning_sim/plants/brushless_6pole_reversed.json";
  std::vector<double> stepMs(commissioningScript("").size(), 0.0);
  for (auto _ : state) {
    state.PauseTiming();
    kelvane::driver::testing::SimProcess sim({"--tcp", "127.0.0.1:0", "--plant", plant, "--speed", "0"});
    const std::string devices =
        writeTempFile("bench-" + std::to_string(sim.tcpPort()) + ".conf",
                      "0 tcp 127.0.0.1:" + std::to_string(sim.tcpPort()) + " timeout_ms=3000\n");
    const std::string commutation = writeTempFile("bench-commutation.json", "{}");
    const auto script = commissioningScript(commutation);
    state.ResumeTiming();
    for (std::size_t i = 0; i < script.size(); ++i) {
      const auto start = std::chrono::steady_clock::now();
      const CliRun run = runCliProcess(script[i].arguments, devices);
      stepMs[i] +=
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      if (run.exitStatus != 0) {
        state.SkipWithError((std::string(script[i].name) + " failed: " + run.err).c_str());
        return;
      }
    }
  }
  const auto script = commissioningScript("");
  for (std::size_t i = 0; i < script.size(); ++i)
    state.counters[std::string(script[i].name) + "_ms"] = stepMs[i] / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ScriptedBrushlessCommissioning)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
