// Speed of the simulated controller's language half: command exchanges and PLC scans.

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "controller_test_seam.h"
#include "kelvane/sim/runtime.h"

namespace kelvane::sim {
namespace {

void queryExchange(benchmark::State& state, const char* line) {
  Controller c;
  for (auto _ : state) benchmark::DoNotOptimize(c.execute(line));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(queryExchange, IVariable, "I130");
BENCHMARK_CAPTURE(queryExchange, PVariable, "P996");
BENCHMARK_CAPTURE(queryExchange, DefinedMVariable, "M0");
BENCHMARK_CAPTURE(queryExchange, Assignment, "P1=P1+1");
BENCHMARK_CAPTURE(queryExchange, MotorPosition, "#1p");

void runtimeExchange(benchmark::State& state) {
  Runtime rt({}, 1.0);  // the real-time clock thread runs beside the exchanges
  for (auto _ : state) benchmark::DoNotOptimize(rt.execute("P996"));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(runtimeExchange)->UseRealTime();

// The offset calibration PLC waiting in one of its settling loops, its M-variables on scratch words.
void calibrationScan(benchmark::State& state) {
  Controller c;
  for (const char* line : {"P998=0", "P5=(0.01*32767.0/10.0)", "P6=0", "P7=128", "P8=2", "P9=4", "M0->x:0,24",
                           "M85->x:$07F0,24", "M86->x:$07F1,24", "M90->X:$1076,4,20,S", "M95->X:$107A,8,16,S",
                           "M164->X:$106F,24,S", "P300=I109*32*P8"}) {
    c.execute(line);
  }
  std::ifstream in(std::string(KELVANE_SIM_TEST_DATA) + "/offset_calibration_plc.txt");
  for (std::string line; std::getline(in, line);) {
    if (!c.execute(line).ok()) state.SkipWithError(("refused: " + line).c_str());
  }
  c.execute("I5=2 ENA PLC 31");
  c.advance(1000);  // well inside the first output steps
  auto& impl = insideOf(c);
  for (auto _ : state) impl.programs.scan(impl.state);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(calibrationScan);

void servoCycleWithPlc(benchmark::State& state) {
  Controller c;
  c.execute("M0->x:0,24 M85->x:$07F0,24 M86->x:$07F1,24 P86=1000000");
  for (const char* line : {"OPEN PLC 31 CLEAR", "M85=M0", "M86=M0-M85", "WHILE (M86<P86)", "M86=M0-M85",
                           "ENDWHILE", "CLOSE", "ENA PLC 31"}) {
    c.execute(line);
  }
  for (auto _ : state) c.advance(1);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(servoCycleWithPlc);

// A fresh controller per test case: power-on state, factory set-up and the default plant.
void powerOn(benchmark::State& state) {
  for (auto _ : state) {
    Controller c;
    benchmark::DoNotOptimize(c.cycles());
  }
}
BENCHMARK(powerOn);

}  // namespace
}  // namespace kelvane::sim
