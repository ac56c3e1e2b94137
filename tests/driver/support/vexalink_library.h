#pragma once
// The driver library loaded by name from the build's program folder, as the program loads it, with every
// function of the driver's function list resolved once.

#include <string>

#include "vexalink.h"

namespace kelvane::driver::testing {

struct VexaLinkLibrary {
#define VEXALINK_FUNCTION(ReturnType, Name, Parameters, Arguments) decltype(&::Name) Name = nullptr;
#include "vexalink_functions.inc"
#undef VEXALINK_FUNCTION
  void* handle = nullptr;
};

// Loads "libVexaLink32W.so" from the build's bin folder once per process; fails the test when it cannot.
VexaLinkLibrary& vexaLink();

// The reply of one command as text, or "<count>" when the count is below 1.
std::string responseOf(int device, const std::string& command, int capacity = 255);

}  // namespace kelvane::driver::testing
