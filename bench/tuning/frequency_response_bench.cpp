// The frequency-response measurement:
//  - the spectral computation alone: transfer function and coherence of 64 k samples of three signals
//    (reference, output, position) in half-overlapping Hann segments of 8192; CPU time (goal below 50 ms);
//  - one plant measurement from 1 to 250 Hz on the real-time built-in simulator, from the start to the
//    estimate: wall time (four sweeps of 8192 servo cycles after a lead-in, 18 s of sweeping, plus the
//    download, the upload and the estimate).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "commissioning/gathered_data_driver.h"
#include "link/controller_link.h"
#include "link/driver_binding.h"
#include "scripted_dialogs.h"
#include "tuning/frequency_response_run.h"
#include "tuning/transfer_estimate.h"

namespace {

using namespace kelvane;

void BM_SpectralEstimate64k(benchmark::State& state) {
  constexpr std::size_t kSamples = 65536;
  std::mt19937 gen(1);
  std::normal_distribution<double> noise;
  std::vector<double> r(kSamples), u(kSamples), y(kSamples);
  double v = 0, p = 0;
  for (std::size_t k = 0; k < kSamples; ++k) {
    r[k] = noise(gen);
    u[k] = r[k] - 0.01 * p;
    v += u[k];
    p += v * 1e-3;
    y[k] = p;
  }
  tuning::WelchSettings settings;
  settings.segmentLength = 8192;
  for (auto _ : state) {
    auto response = tuning::estimateResponseThrough(r, u, y, 2259.0, settings);
    benchmark::DoNotOptimize(response.response.data());
  }
}
BENCHMARK(BM_SpectralEstimate64k)->Unit(benchmark::kMillisecond);

void BM_MeasurementOnRealTimeSimulator(benchmark::State& state) {
  const auto folder = std::filesystem::temp_directory_path() / "kelvane_frequency_response_bench";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "devices.conf") << "0 sim\n";
  ::setenv("VEXALINK_DEVICES", (folder / "devices.conf").c_str(), 1);
  auto loaded = link::DriverBinding::load({KELVANE_DRIVER_DIR});
  if (!loaded.driver) {
    state.SkipWithError("driver library not loaded");
    return;
  }
  auto& d = *loaded.driver;
  d.OpenVexaDevice(0);
  d.VexaDownloadA(0, 0, 0, 0, KELVANE_MVAR_FILE, 1, 1, 1, 1);
  testing::ScriptedDialogs dialogs;
  link::SteadyWaiter waiter;
  link::ControllerLink link(d, dialogs, waiter);
  link.SetDeviceNumber(0);
  link.SetCurrentMotor(1);
  commissioning::DriverGatherReader reader(link);
  tuning::FrequencyResponseRun run(link, reader);
  tuning::SweepSettings s;
  s.startHz = 1;
  s.endHz = 250;
  s.travelCts = 4000;
  for (auto _ : state) {
    const auto out = run.run(s);
    if (out.code != tuning::SweepCode::Completed) state.SkipWithError(out.message.c_str());
    state.counters["bins"] = static_cast<double>(out.response.size());
    state.counters["attempts"] = out.attempts;
  }
  d.CloseVexaDevice(0);
}
BENCHMARK(BM_MeasurementOnRealTimeSimulator)->UseRealTime()->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
