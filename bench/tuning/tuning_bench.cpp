// Servo loop tuning as the user runs it, on the driver library the program loads:
//  - one automatic tuning (three excitations in each direction, identification and gains) on the simulated
//    controller running as fast as the machine allows: the CPU time of the whole process (program and
//    controller threads);
//  - a default automatic tuning (probe, runs, Implement, verification step) on the real-time simulator for a
//    slow, a medium and a stiff motor: the wall time (goal under 10 s each);
//  - "Do A Step" of 500 ms out and back on the real-time built-in simulator, from the press to the plot
//  drawn:
//    the wall time beyond the move itself (counter overhead_ms; goal below 150 ms).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPushButton>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "app/plot/gathered_data_plots.h"
#include "app/tuning/interactive_tuning_window.h"
#include "commissioning/gathered_data_driver.h"
#include "link/controller_link.h"
#include "link/driver_binding.h"
#include "scripted_dialogs.h"
#include "tuning/auto_tuning.h"
#include "tuning/gain_verification.h"
#include "tuning/tuning_results.h"

namespace {

using namespace kelvane;

constexpr int32_t kFreeRunningDevice = 0;
constexpr int32_t kRealTimeDevice = 1;

link::DriverBinding& driver() {
  static link::DriverBinding* loaded = [] {
    const auto folder = std::filesystem::temp_directory_path() / "kelvane_tuning_bench";
    std::filesystem::create_directories(folder);
    const auto devices = folder / "devices.conf";
    std::ofstream(devices) << "0 sim speed=0 plant=" << KELVANE_TUNING_PLANTS << "/inertia.json\n1 sim\n"
                           << "2 sim speed=1 plant=" << KELVANE_TUNING_PLANTS << "/inertia.json\n";
    ::setenv("VEXALINK_DEVICES", devices.c_str(), 1);
    auto result = link::DriverBinding::load({KELVANE_DRIVER_DIR});
    if (!result.driver) std::abort();
    return result.driver.release();
  }();
  return *loaded;
}

void BM_AutoTuningRun(benchmark::State& state) {
  auto& d = driver();
  d.OpenVexaDevice(kFreeRunningDevice);
  d.VexaDownloadA(kFreeRunningDevice, 0, 0, 0, KELVANE_MVAR_FILE, 1, 1, 1, 1);
  testing::ScriptedDialogs dialogs;
  link::SteadyWaiter waiter;
  link::ControllerLink link(d, dialogs, waiter);
  link.SetDeviceNumber(kFreeRunningDevice);
  link.SetCurrentMotor(2);
  commissioning::GatheredData data;
  commissioning::DriverGatherReader reader(link);
  for (auto _ : state) {
    tuning::AutoTuning tuning(link, reader, data);
    auto& f = tuning.fields();
    f.mode = tuning::AmplifierMode::Torque;
    f.bandwidth = "15";
    f.damping = "0.7";
    f.magnitude = "1";
    f.maxTravel = "40000";
    f.iterations = "3";
    bool shown = false;
    tuning.showResults = [&](const tuning::RecommendedGains&) { shown = true; };
    tuning.begin();
    if (!shown) state.SkipWithError("no result");
  }
  d.CloseVexaDevice(kFreeRunningDevice);
}
BENCHMARK(BM_AutoTuningRun)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// A default automatic tuning as the user meets it, on the real-time simulator: the window's default settings
// (5 %, 50 ms, travel 400 to 4000 counts) with a 10 Hz design, the probe, the runs, Implement and the
// verification step; wall time. Motors 1, 2, 3: slow, medium and stiff inertias (5000, 20000, 60000 cts/s^2
// per output unit). Goal: under 10 s each.
constexpr int32_t kRealTimeInertias = 2;

void BM_DefaultAutoTuningRealTime(benchmark::State& state) {
  auto& d = driver();
  d.OpenVexaDevice(kRealTimeInertias);
  d.VexaDownloadA(kRealTimeInertias, 0, 0, 0, KELVANE_MVAR_FILE, 1, 1, 1, 1);
  testing::ScriptedDialogs dialogs;
  link::SteadyWaiter waiter;
  link::ControllerLink link(d, dialogs, waiter);
  link.SetDeviceNumber(kRealTimeInertias);
  const int motor = static_cast<int>(state.range(0));
  link.SetCurrentMotor(static_cast<int16_t>(motor));
  commissioning::GatheredData data;
  commissioning::DriverGatherReader reader(link);
  const std::string m = std::to_string(motor);
  for (auto _ : state) {
    // Every pass starts from the factory gains.
    link.SendCommand("I" + m + "30=2000 I" + m + "31=1280 I" + m + "32=1280 I" + m + "33=0 I" + m + "35=0");
    tuning::AutoTuning tuning(link, reader, data);
    tuning.fields().mode = tuning::AmplifierMode::Torque;
    tuning.fields().bandwidth = "10";
    tuning.fields().damping = "0.7";
    std::optional<tuning::RecommendedGains> shown;
    tuning.showResults = [&](const tuning::RecommendedGains& gains) { shown = gains; };
    tuning.begin();
    if (!shown) {
      state.SkipWithError("no result");
      break;
    }
    tuning::GainColumn column;
    std::copy(shown->begin(), shown->end(), column.begin());
    tuning::TuningResults results(link, column);
    results.load();
    results.implementRecommended();
    const auto checked =
        tuning::GainVerification(link, reader, data).run(tuning.verificationRequest(results.before()));
    if (checked.verdict == tuning::Verdict::Unstable || checked.verdict == tuning::Verdict::NotRun) {
      state.SkipWithError("verification failed");
      break;
    }
    state.counters["overshoot_pct"] = checked.achieved.overshootPercent;
  }
  d.CloseVexaDevice(kRealTimeInertias);
}
BENCHMARK(BM_DefaultAutoTuningRealTime)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

void BM_StepPressToPlot(benchmark::State& state) {
  static int argc = 1;
  static char name[] = "tuning_bench";
  static char* argv[] = {name, nullptr};
  if (QApplication::instance() == nullptr) new QApplication(argc, argv);
  auto& d = driver();
  d.OpenVexaDevice(kRealTimeDevice);
  d.VexaDownloadA(kRealTimeDevice, 0, 0, 0, KELVANE_MVAR_FILE, 1, 1, 1, 1);
  testing::ScriptedDialogs dialogs;
  link::SteadyWaiter waiter;
  link::ControllerLink link(d, dialogs, waiter);
  link.SetDeviceNumber(kRealTimeDevice);
  link.SetCurrentMotor(1);
  app::GatheredDataPlots plots(link);
  app::InteractiveTuningWindow window(link, plots);
  window.show();
  QApplication::processEvents();
  auto* step = window.findChild<QPushButton*>("StepButton");
  constexpr double kMoveMs = 2 * 500.0;  // out and back
  double drawing = 0;
  auto press = [&] {
    const auto start = std::chrono::steady_clock::now();
    step->click();
    QApplication::processEvents();
    const auto shown = std::chrono::steady_clock::now();
    plots.window().repaint();  // drawn, not only laid out
    const auto end = std::chrono::steady_clock::now();
    drawing += std::chrono::duration<double, std::milli>(end - shown).count();
    return std::chrono::duration<double, std::milli>(end - start).count();
  };
  // The first press of a session also checks the killed amplifier (enabled for about a second to read its
  // fault input) and creates the plot window: reported on its own.
  const double firstOverhead = press() - kMoveMs;
  drawing = 0;
  double overhead = 0;
  for (auto _ : state) {
    const double wallMs = press();
    state.SetIterationTime(wallMs / 1000.0);
    overhead += wallMs - kMoveMs;
  }
  const auto presses = static_cast<double>(state.iterations());
  state.counters["overhead_ms"] = overhead / presses;
  state.counters["first_press_overhead_ms"] = firstOverhead;
  state.counters["drawing_ms"] = drawing / presses;  // the chart's own paint, part of the overhead
  d.CloseVexaDevice(kRealTimeDevice);
}
BENCHMARK(BM_StepPressToPlot)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
