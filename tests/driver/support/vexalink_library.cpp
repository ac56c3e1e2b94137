/*
 * Loads the driver's shared library from VEXALINK_DIR and resolves every function in the function
 * list into one table of pointers, so tests call the driver through that table. The first call to
 * vexaLink loads the library and later calls return the same table. responseOf sends one command
 * through that table.
 */
#include "vexalink_library.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <stdexcept>

namespace kelvane::driver::testing {

VexaLinkLibrary& vexaLink() {
  static VexaLinkLibrary library = [] {
    VexaLinkLibrary loaded;
    const std::string path = std::string(VEXALINK_DIR) + "/libVexaLink32W.so";
    loaded.handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!loaded.handle) throw std::runtime_error(std::string("cannot load the driver: ") + ::dlerror());
// Each list entry becomes one dlsym lookup. A missing export throws, and the static is then left
// uninitialised, so the next call tries the whole load again.
#define VEXALINK_FUNCTION(ReturnType, Name, Parameters, Arguments)                  \
  loaded.Name = reinterpret_cast<decltype(&::Name)>(::dlsym(loaded.handle, #Name)); \
  if (!loaded.Name) throw std::runtime_error("the driver does not export " #Name);
#include "vexalink_functions.inc"
#undef VEXALINK_FUNCTION
    return loaded;
  }();
  return library;
}

std::string responseOf(int device, const std::string& command, int capacity) {
  std::string buffer(static_cast<std::size_t>(capacity), '\0');
  const int count = vexaLink().VexaGetResponseA(device, buffer.data(), capacity, command.c_str());
  // A zero or negative count comes back as text such as "<0>", so a test can compare it like any
  // reply.
  if (count < 1) return "<" + std::to_string(count) + ">";
  return buffer.substr(0, static_cast<std::size_t>(count));
}

}  // namespace kelvane::driver::testing
