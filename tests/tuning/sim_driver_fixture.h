#pragma once
// The driver library as the program loads it, on simulated controllers that run as fast as the machine
// allows. Each plant file of the tests is one device (the device list is read once per process).

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "commissioning/gathered_data.h"
#include "commissioning/gathered_data_driver.h"
#include "link/controller_link.h"
#include "link/driver_binding.h"
#include "link/waiter.h"
#include "scripted_dialogs.h"

namespace kelvane::testing {

// Device numbers of the plant files.
enum SimDevice : int32_t {
  kInertiaDevice = 0,    // motors 1..3: pure inertias of 5000, 20000, 60000 cts/s^2 per output unit
  kVelocityDevice = 1,   // motors 1..3: velocity amplifiers, 100 cts/s per unit, tau 5, 10, 30 ms
  kTwoMassDevice = 2,    // motor 1: rigid-body gain 10000 with a 90 Hz resonance inside the loop (real time)
  kFactoryDevice = 3,    // the built-in plant (DC brush motors with friction)
  kRealTimeDevice = 4,   // the inertia plants on the wall clock, for things done while a program runs
  kBrushlessDevice = 5,  // motor 1: a 6-pole brushless motor the controller commutates, with friction
  kBrushedTwinDevice = 6,  // motor 1: the same mechanics on a DC brush motor
  kResponseDevice = 7,     // motor 1 a rigid inertia, motors 2..5 two-mass plants (frequency_response.json)
  kRealTimeResponseDevice = 8,  // the same plants on the wall clock, for what a user does during a sweep
  kMustNotMoveDevice =
      9,  // real time; motor 1: an uncalibrated amplifier offset, 2: amplifier fault, 3: on a limit
};

// Real sleeps on a clock that may run faster than the wall clock (so waits of seconds time out quickly), with
// a hook on each event pass (what a user does while a move runs).
class SimWaiter : public link::SteadyWaiter {
 public:
  void processEvents() override {
    if (onEvents) onEvents();
  }
  int64_t nowMs() const override { return SteadyWaiter::nowMs() * speedUp; }
  std::function<void()> onEvents;
  int64_t speedUp = 1;
};

class SimDriverTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (s_driver != nullptr) return;
    // One folder per process: test binaries run side by side, and one must not read the file while another
    // rewrites it.
    const auto folder =
        std::filesystem::temp_directory_path() / ("kelvane_tuning_sim-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string plants = KELVANE_TUNING_PLANTS;
    const auto devices = folder / "devices.conf";
    std::ofstream(devices) << "0 sim speed=0 plant=" << plants << "/inertia.json\n"
                           << "1 sim speed=0 plant=" << plants << "/velocity_amplifiers.json\n"
                           << "2 sim speed=1 plant=" << plants << "/two_mass.json\n"
                           << "3 sim speed=0\n"
                           << "4 sim speed=1 plant=" << plants << "/inertia.json\n"
                           << "5 sim speed=0 plant=" << plants
                           << "/../../commissioning_sim/plants/brushless_6pole_reversed.json\n"
                           << "6 sim speed=0 plant=" << plants << "/brushless_mechanics_dc.json\n"
                           << "7 sim speed=0 plant=" << plants << "/frequency_response.json\n"
                           << "8 sim speed=1 plant=" << plants << "/frequency_response.json\n"
                           << "9 sim speed=1 plant=" << plants << "/uncalibrated_offset.json\n";
    ::setenv("VEXALINK_DEVICES", devices.c_str(), 1);
    auto loaded = link::DriverBinding::load({KELVANE_DRIVER_DIR});
    ASSERT_NE(loaded.driver, nullptr) << loaded.error;
    s_driver = loaded.driver.release();  // kept for the whole program
  }

  void open(int32_t device, int16_t motor) {
    ASSERT_NE(s_driver, nullptr);
    ASSERT_NE(s_driver->OpenVexaDevice(device), 0);
    m_device = device;
    link.SetDeviceNumber(device);
    link.SetCurrentMotor(motor);
    // As the program does on connecting: the status bits' M-variables.
    ASSERT_NE(s_driver->VexaDownloadA(device, 0, 0, 0, KELVANE_MVAR_FILE, 1, 1, 1, 1), 0);
  }
  void TearDown() override {
    if (m_device >= 0) s_driver->CloseVexaDevice(m_device);
    m_device = -1;
  }

  double query(const std::string& command) {
    link.SendCommand(command);
    return link.replyValue();
  }
  // Waits (wall clock) until done() holds; the bound only ends a stuck run.
  bool waitUntil(const std::function<bool()>& done, int limitMs = 20000) {
    const auto start = waiter.nowMs();
    while (waiter.nowMs() - start < limitMs) {
      if (done()) return true;
      waiter.sleepMs(2);
    }
    return done();
  }
  // Waits until a test program reports P996 = 123.
  bool waitForProgram(int limitMs = 20000) {
    return waitUntil([this] { return query("P996") == 123; }, limitMs);
  }

  static inline link::DriverBinding* s_driver = nullptr;
  int32_t m_device = -1;
  ScriptedDialogs dialogs;
  SimWaiter waiter;
  link::ControllerLink link{*s_driver, dialogs, waiter};
  commissioning::GatheredData data;
  commissioning::DriverGatherReader reader{link};
};

}  // namespace kelvane::testing
