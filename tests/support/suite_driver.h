#pragma once
// The program's driver library, loaded once for a test suite. The library reads its device list at its first
// call, so a suite writes the list (VEXALINK_DEVICES) before it loads.

#include <gtest/gtest.h>

#include "link/driver_binding.h"

namespace kelvane::testing {

// Loads the library into `driver`; fails the calling set-up when it cannot.
inline void loadSuiteDriver(link::DriverBinding*& driver) {
  auto loaded = link::DriverBinding::loadDefault();
  ASSERT_TRUE(loaded.driver) << loaded.error;
  driver = loaded.driver.release();
}

inline void unloadSuiteDriver(link::DriverBinding*& driver) {
  delete driver;
  driver = nullptr;
}

}  // namespace kelvane::testing
