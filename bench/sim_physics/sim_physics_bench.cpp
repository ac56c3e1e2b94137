// Simulator speed with every motor working, and the size and cost of the gather upload.

#include <benchmark/benchmark.h>

#include <string>

#include "kelvane/sim/controller.h"

namespace {

using kelvane::sim::Controller;

// Eight motors holding their loops closed while moving back and forth, the factory servo period.
void closedLoopEightMotors(Controller& c) {
  for (int n = 1; n <= 8; ++n) c.execute("#" + std::to_string(n) + "j/");
}

void BM_ServoCyclesEightMotorsClosedLoop(benchmark::State& state) {
  Controller c;
  closedLoopEightMotors(c);
  const std::int64_t chunk = 2259;  // about one simulated second
  bool out = true;
  std::int64_t cycles = 0;
  for (auto _ : state) {
    for (int n = 1; n <= 8; ++n) c.execute("#" + std::to_string(n) + (out ? "j=4000" : "j=0"));
    out = !out;
    c.advance(chunk);
    cycles += chunk;
  }
  const double simulatedS = static_cast<double>(cycles) * c.servoPeriodMs() / 1000.0;
  state.counters["real_time_factor"] = benchmark::Counter(simulatedS, benchmark::Counter::kIsRate);
  state.counters["servo_cycles"] =
      benchmark::Counter(static_cast<double>(cycles), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ServoCyclesEightMotorsClosedLoop)->Unit(benchmark::kMillisecond);

void BM_ServoCyclesBrushlessCommutated(benchmark::State& state) {
  Controller c;
  for (int n = 1; n <= 8; ++n) {
    const std::string m = std::to_string(n);
    c.execute("I" + m + "01=1 I" + m + "70=1 I" + m + "71=1000 #" + m + "j/");
  }
  std::int64_t cycles = 0;
  for (auto _ : state) {
    c.advance(2259);
    cycles += 2259;
  }
  state.counters["real_time_factor"] = benchmark::Counter(
      static_cast<double>(cycles) * c.servoPeriodMs() / 1000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ServoCyclesBrushlessCommutated)->Unit(benchmark::kMillisecond);

// 3 sources x 4000 samples of a motor in motion: the listing's bytes and the time to produce it.
void BM_GatherListingThreeSources(benchmark::State& state) {
  Controller c;
  c.execute("#1o5 I19=10 I20=7 I21=$800047 I22=$6F I23=$7A DEF GAT GAT");
  c.advance(40000);
  c.execute("ENDG");
  std::size_t bytes = 0;
  for (auto _ : state) {
    const auto reply = c.execute("LIST GAT");
    bytes = 0;
    for (const auto& line : reply.lines) bytes += line.size() + 1;
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes_per_sample"] = static_cast<double>(bytes) / 4000.0;
  state.counters["line_time_115200_s"] = static_cast<double>(bytes) * 10.0 / 115200.0;
}
BENCHMARK(BM_GatherListingThreeSources)->Unit(benchmark::kMillisecond);

}  // namespace
