/*
 * Sets up one driver binding that every test of a given fixture instantiation shares, and gives
 * each test a link that points at one simulated device and motor. SetUpTestSuite writes a device
 * list with one plant file per device number, points VEXALINK_DEVICES at that list and loads the
 * driver. Each test then calls open before it queries anything.
 */
#pragma once
// The driver library as the program loads it, on four simulated controllers that run as fast as the machine
// allows: the matrix's plant files, one device each.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "../tuning/sim_driver_fixture.h"
#include "../tuning/step_response.h"
#include "recording_dialogs.h"

namespace kelvane::testing {

enum MatrixDevice : int32_t { kRigid = 0, kFriction = 1, kVelocity = 2, kTwoMass = 3 };

template <class Base>
class MatrixFixture : public Base {
 protected:
  static void SetUpTestSuite() {
    // s_driver is a static member of each template instantiation, so only the first suite of an
    // instantiation loads the driver. Later suites reuse the same pointer, which is never freed
    // here.
    if (s_driver != nullptr) return;
    const auto folder =
        std::filesystem::temp_directory_path() / ("kelvane_tuning_matrix-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string plants = KELVANE_MATRIX_PLANTS;
    const auto devices = folder / "devices.conf";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // variable is set and the driver is loaded.
    std::ofstream(devices) << "0 sim speed=0 plant=" << plants << "/torque_rigid.json\n"
                           << "1 sim speed=0 plant=" << plants << "/torque_friction.json\n"
                           << "2 sim speed=0 plant=" << plants << "/velocity.json\n"
                           << "3 sim speed=0 plant=" << plants << "/two_mass.json\n";
    ::setenv("VEXALINK_DEVICES", devices.c_str(), 1);
    auto loaded = link::DriverBinding::load({KELVANE_DRIVER_DIR});
    ASSERT_NE(loaded.driver, nullptr) << loaded.error;
    s_driver = loaded.driver.release();
  }
  void TearDown() override {
    if (m_device >= 0) s_driver->CloseVexaDevice(m_device);
  }
  void open(int32_t device, int motor) {
    ASSERT_NE(s_driver->OpenVexaDevice(device), 0);
    // m_device is set only after the open succeeds, so TearDown closes only a device that this
    // test opened.
    m_device = device;
    link.SetDeviceNumber(device);
    link.SetCurrentMotor(static_cast<int16_t>(motor));
    ASSERT_NE(s_driver->VexaDownloadA(device, 0, 0, 0, KELVANE_MVAR_FILE, 1, 1, 1, 1), 0);
  }
  double query(const std::string& command) {
    link.SendCommand(command);
    return link.replyValue();
  }

  static inline link::DriverBinding* s_driver = nullptr;
  int32_t m_device = -1;
  RecordingDialogs dialogs;
  SimWaiter waiter;
  // Members are initialised in declaration order, so dialogs and waiter already exist when link
  // takes them. reader is built after link, which it wraps.
  link::ControllerLink link{*s_driver, dialogs, waiter};
  commissioning::GatheredData data;
  commissioning::DriverGatherReader reader{link};
};

}  // namespace kelvane::testing
