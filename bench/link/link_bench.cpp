// Cost of one command through the controller link: the link's own share (against a driver that answers at
// once) and a whole round trip through the driver library to its built-in simulated VEXA1.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "fake_driver.h"
#include "link/command_text.h"
#include "link/controller_link.h"
#include "link/driver_binding.h"
#include "manual_waiter.h"
#include "scripted_dialogs.h"

namespace {

using namespace kelvane;

void BM_ReplyNumber(benchmark::State& state) {
  const std::string reply = "   -1234.5678\r" + std::string(241, ' ');
  for (auto _ : state) benchmark::DoNotOptimize(link::ReplyNumber(reply));
}
BENCHMARK(BM_ReplyNumber);

// The fake driver records every call; keep the records from growing without bound.
void BM_SendCommandLinkOverhead(benchmark::State& state) {
  testing::FakeDriver driver;
  testing::ScriptedDialogs dialogs;
  testing::ManualWaiter waiter;
  link::ControllerLink controller(driver, dialogs, waiter);
  controller.SetDeviceNumber(0);
  driver.replies["I130"] = "2000\r";
  for (auto _ : state) {
    controller.SendCommand("I130");
    benchmark::DoNotOptimize(controller.replyValue());
    if (driver.calls.size() > 4096) driver.clearRecords();
  }
  state.counters["round_trips"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SendCommandLinkOverhead);

// A 10-character command and a 10-character reply, as the program exchanges them, on the in-process device.
void BM_SendCommandInProcessDevice(benchmark::State& state) {
  const std::filesystem::path home = std::filesystem::temp_directory_path() / "kelvane_link_bench_home";
  std::filesystem::create_directories(home);
  ::setenv("HOME", home.c_str(), 1);
  ::unsetenv("VEXALINK_DEVICES");
  auto loaded = link::DriverBinding::load({KELVANE_DRIVER_DIR});
  if (!loaded.driver || loaded.driver->OpenVexaDevice(0) == 0) {
    state.SkipWithError(loaded.error.empty() ? "device 0 did not open" : loaded.error.c_str());
    return;
  }
  testing::ScriptedDialogs dialogs;
  testing::ManualWaiter waiter;
  link::ControllerLink controller(*loaded.driver, dialogs, waiter);
  controller.SetDeviceNumber(0);
  controller.SendCommand("P100=123456789");
  for (auto _ : state) {
    controller.SendCommand("P100      ");
    benchmark::DoNotOptimize(controller.replyValue());
  }
  state.counters["round_trips"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  loaded.driver->CloseVexaDevice(0);
}
BENCHMARK(BM_SendCommandInProcessDevice);

}  // namespace
