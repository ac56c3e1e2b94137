#pragma once
// The driver library loaded at run time by name ("libVexaLink32W.so"), every symbol of vexalink.h resolved
// once at load. A missing library or symbol is reported as a message for the user, never a crash.

#include <memory>
#include <string>
#include <vector>

#include "link/driver_api.h"

namespace kelvane::link {

inline constexpr const char* kDriverFileName = "libVexaLink32W.so";

class DriverBinding : public DriverApi {
 public:
  struct LoadResult {
    std::unique_ptr<DriverBinding> driver;  // null on failure
    std::string error;                      // a message for the user when driver is null
  };

  // Tries each folder in turn (the program's own folder first, see programFolder()), then the plain file name
  // (the system's library search path). An empty folder entry means "the plain name".
  static LoadResult load(const std::vector<std::string>& folders);
  // Loads from the program's own folder, the installed library folder, then the system path.
  static LoadResult loadDefault();
  // The folder of the running executable ("" when it cannot be told).
  static std::string programFolder();

  ~DriverBinding() override;
  DriverBinding(const DriverBinding&) = delete;
  DriverBinding& operator=(const DriverBinding&) = delete;

  const std::string& path() const { return m_path; }

#define VEXALINK_FUNCTION(ReturnType, Name, Parameters, Arguments) ReturnType Name Parameters override;
#include "vexalink_functions.inc"
#undef VEXALINK_FUNCTION

  struct Functions;  // the resolved entry points (driver_binding.cpp)

 private:
  DriverBinding(void* handle, std::string path, std::unique_ptr<Functions> functions);
  void* m_handle;
  std::string m_path;
  std::unique_ptr<Functions> m_fn;
};

}  // namespace kelvane::link
