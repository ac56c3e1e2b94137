// Command round trips through the loaded library's C interface: a 10-character command with a 10-character
// reply, to the built-in simulator in-process, to vexa-sim over loopback TCP and over its pseudo-terminal
// paced at 115200 baud (10 bits per character: 11520 characters/s, so at most 576 round trips/s of 10 + 10).

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "support/sim_process.h"
#include "support/vexalink_library.h"

namespace {

using kelvane::driver::testing::SimProcess;
using kelvane::driver::testing::vexaLink;

constexpr int kInProcess = 0;
constexpr int kTcp = 1;
constexpr int kPty = 2;
// "P1" and eight blanks: ten characters that ask for P1, which holds a ten-digit number.
const char* const kCommand = "P1        ";

// vexa-sim and the device file, before the library first reads its device list.
void setUpOnce() {
  static std::unique_ptr<SimProcess> sim;
  if (sim) return;
  sim = std::make_unique<SimProcess>(
      std::vector<std::string>{"--tcp", "127.0.0.1:0", "--pty", "--baud", "115200"});
  const auto file = std::filesystem::temp_directory_path() / ("vexalink-bench-" + std::to_string(::getpid()));
  std::ofstream(file) << kInProcess << " sim\n"
                      << kTcp << " tcp 127.0.0.1:" << sim->tcpPort() << "\n"
                      << kPty << " serial " << sim->ptyPath() << " baud=115200\n";
  ::setenv("VEXALINK_DEVICES", file.c_str(), 1);
  std::atexit([] {
    sim.reset();
    std::filesystem::remove(std::filesystem::temp_directory_path() /
                            ("vexalink-bench-" + std::to_string(::getpid())));
  });
}

void roundTrips(benchmark::State& state, int device) {
  setUpOnce();
  auto& lib = vexaLink();
  if (!lib.OpenVexaDevice(device)) {
    state.SkipWithError("device does not open");
    return;
  }
  char reply[64];
  lib.VexaGetResponseA(device, reply, sizeof reply, "P1=1234567890");
  if (lib.VexaGetResponseA(device, reply, sizeof reply, kCommand) != 11) {
    state.SkipWithError("unexpected reply to the 10-character command");
    return;
  }
  for (auto _ : state) {
    const int count = lib.VexaGetResponseA(device, reply, sizeof reply, kCommand);
    if (count != 11) {
      state.SkipWithError("lost a reply");
      break;
    }
    benchmark::DoNotOptimize(reply);
  }
  state.counters["round_trips_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_RoundTripInProcess(benchmark::State& state) {
  roundTrips(state, kInProcess);
}
void BM_RoundTripTcpLoopback(benchmark::State& state) {
  roundTrips(state, kTcp);
}
void BM_RoundTripPty115200(benchmark::State& state) {
  roundTrips(state, kPty);
}

BENCHMARK(BM_RoundTripInProcess)->UseRealTime();
BENCHMARK(BM_RoundTripTcpLoopback)->UseRealTime();
BENCHMARK(BM_RoundTripPty115200)->UseRealTime()->MinTime(2.0);

}  // namespace
