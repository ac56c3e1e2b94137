/*
 * Benchmarks the plot path for gathered data on synthetic records: rescaling the raw samples,
 * building a plot model of a chosen kind, and writing a built plot as CSV. record() makes each
 * record already scaled. driverLibrary() loads the driver library once and shares it across the
 * plot benchmarks, which skip when it fails to load. SilentDialogs answers any prompt the builder
 * raises at once, so no run waits on a user.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <sstream>

#include "commissioning/gathered_data_driver.h"
#include "commissioning/gathered_data_upload.h"
#include "commissioning/plot_builder.h"
#include "commissioning/plot_csv.h"
#include "link/dialogs.h"
#include "link/driver_binding.h"

namespace {

using namespace kelvane;
using namespace kelvane::commissioning;

// Answers nothing is asked in these runs; Cancel would draw anyway.
class SilentDialogs : public link::Dialogs {
 public:
  int ShowMessage(const std::string&, const std::string&, int) override { return link::answer::kOk; }
  void ShowBusyNotice(const std::string&, const std::string&) override {}
  void HideBusyNotice() override {}
  int AskTroubleChoice(const std::string&, const std::string&, const std::string&, const std::string&,
                       const std::string&) override {
    return 1;
  }
  void showStandardMessage(const std::string&, const std::string&) override {}
  link::StandardAnswer askYesNo(const std::string&, const std::string&) override {
    return link::StandardAnswer::No;
  }
  link::StandardAnswer askYesNoCancel(const std::string&, const std::string&) override {
    return link::StandardAnswer::Cancel;
  }
  link::StandardAnswer askOkCancel(const std::string&, const std::string&) override {
    return link::StandardAnswer::Cancel;
  }
  std::optional<std::string> askSaveFileName(const std::string&, const std::string&,
                                             const std::string&) override {
    return std::nullopt;
  }
  std::optional<int> chooseFromList(const std::string&, const std::string&,
                                    const std::vector<std::string>&) override {
    return std::nullopt;
  }
  link::MouseCursor cursor() const override { return link::MouseCursor::Default; }
  void setCursor(link::MouseCursor) override {}
  void beep() override {}
};

// A second-order step response of 1000 counts, with a square-wave third source.
GatheredData record(int n) {
  GatheredData data;
  data.servoInterruptTime = 3713707;
  data.gatherPeriod = 1;
  data.sampleCount = n;
  data.stepSize = 1000;
  data.repetitions = 2;
  // Every source must hold n raw values before the loop below writes them by index.
  for (auto& source : data.sources) source.raw.resize(static_cast<size_t>(n));
  for (int k = 0; k < n; ++k) {
    const double t = k * 0.4427;  // [ms]
    data.sources[0].raw[size_t(k)] = 3072.0 * 1000;
    // At k = 0, exp(0)*cos(0) = 1, so the response starts at 0. It settles toward 3072000 as the
    // exponential dies away over about 20 ms time constants.
    data.sources[1].raw[size_t(k)] = 3072.0 * 1000 * (1 - std::exp(-t / 20) * std::cos(t / 15));
    // (k*4/n)%2 flips the sign every quarter of the record. For n = 1000, samples 0 to 249 are
    // positive, 250 to 499 negative, and so on.
    data.sources[2].raw[size_t(k)] = ((k * 4 / n) % 2 == 0 ? 1 : -1) * 256.0 * 3277;
  }
  // With 1/3072, the raw 3072000 reads as 1000, the step size. With 1/256, the raw ±256*3277 reads
  // as ±3277.
  data.source(1).scaleFactor = data.source(2).scaleFactor = 1.0f / 3072;
  data.source(3).scaleFactor = 1.0f / 256;
  scaleGatheredSamples(data);
  return data;
}

// The driver library's own statistics and differentiation, loaded as the program loads them; null (with the
// reason in the benchmark's error) when the library cannot be loaded.
link::DriverApi* driverLibrary(benchmark::State& state) {
  // A static local loads the library on the first call only. A failed load is kept too, so every
  // later caller gets the same null and error.
  static const link::DriverBinding::LoadResult loaded = link::DriverBinding::load({KELVANE_DRIVER_DIR});
  // The benchmark is only marked as skipped here. Callers must still return at once on null.
  if (!loaded.driver) state.SkipWithError(loaded.error.c_str());
  return loaded.driver.get();
}

void BM_ScaleGatheredSamples(benchmark::State& state) {
  GatheredData data = record(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    scaleGatheredSamples(data);
    benchmark::DoNotOptimize(data.sources[2].maximum);
  }
  // Each sample carries three sources, so 1000 samples count as 3000 items per iteration.
  state.SetItemsProcessed(state.iterations() * state.range(0) * 3);
}
BENCHMARK(BM_ScaleGatheredSamples)->Arg(1000)->Arg(10000)->Arg(100000);

void BM_BuildPlot(benchmark::State& state) {
  const GatheredData data = record(static_cast<int>(state.range(1)));
  SilentDialogs dialogs;
  link::DriverApi* driver = driverLibrary(state);
  if (driver == nullptr) return;
  DriverResponseCalculations calculations(*driver);
  // The date source is fixed, so every build gets the same text whatever the clock reads.
  PlotBuilder builder(calculations, dialogs, [] { return std::string("12/12/2026 22:00:00"); });
  for (auto _ : state) {
    auto model = builder.build(data, static_cast<int32_t>(state.range(0)));
    benchmark::DoNotOptimize(model);
  }
  state.SetItemsProcessed(state.iterations() * state.range(1));
}
// Every kind is run at every size: 4 kinds × 3 sample counts make 12 runs.
BENCHMARK(BM_BuildPlot)
    ->ArgNames({"kind", "samples"})
    ->ArgsProduct({{1, 2048, 4096, 48}, {1000, 10000, 100000}})
    ->Unit(benchmark::kMicrosecond);

void BM_WriteCsv(benchmark::State& state) {
  const GatheredData data = record(static_cast<int>(state.range(0)));
  SilentDialogs dialogs;
  link::DriverApi* driver = driverLibrary(state);
  if (driver == nullptr) return;
  DriverResponseCalculations calculations(*driver);
  PlotBuilder builder(calculations, dialogs, [] { return std::string("12/12/2026 22:00:00"); });
  const auto model = builder.build(data, 48);  // the open loop plot: two series against time
  // build() can yield no model. Without one there is no chart to write, so the benchmark stops
  // before timing.
  if (!model) {
    state.SkipWithError("no plot to save");
    return;
  }
  for (auto _ : state) {
    std::ostringstream out;
    writePlotCsv(out, model->chart, data.samplePeriodMs());
    benchmark::DoNotOptimize(out.str().size());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WriteCsv)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
