#pragma once
// The operations of the VexaLink32W driver library (vexalink.h and its routines) as an interface, so the
// cores can be tested against a fake driver (tests/support/fake_driver.h). DriverBinding implements it on the
// loaded library. One method per entry of the driver's function list (vexalink_functions.inc): the library's
// own names, arguments in the library's order.

#include <cstdint>

namespace kelvane::link {

class DriverApi {
 public:
  virtual ~DriverApi() = default;

#define VEXALINK_FUNCTION(ReturnType, Name, Parameters, Arguments) virtual ReturnType Name Parameters = 0;
#include "vexalink_functions.inc"
#undef VEXALINK_FUNCTION
};

}  // namespace kelvane::link
