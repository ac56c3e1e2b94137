/*
 * Finds the driver library, binds each function of the shared list to its symbol, and passes every
 * DriverApi call through to it. The list is expanded four times: a compile-time check against the
 * header, the pointer table, the symbol lookup and the forwarding methods. load() tries the
 * candidate paths in order and stops at the first library that opens. The binding owns the library
 * handle and closes it when destroyed.
 */
#include "link/driver_binding.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <type_traits>
#include <utility>

#include "link/install_paths.h"
#include "vexalink.h"

namespace kelvane::link {

// The list must say what the header declares: a signature changed in one place only is a compile error here.
#define VEXALINK_FUNCTION(ReturnType, Name, Parameters, Arguments)           \
  static_assert(std::is_same_v<decltype(&::Name), ReturnType(*) Parameters>, \
                #Name " in vexalink_functions.inc differs from its declaration");
#include "vexalink_functions.inc"
#undef VEXALINK_FUNCTION

// One pointer per entry point of the library.
struct DriverBinding::Functions {
// Every pointer starts null; resolveAll fills them in list order.
#define VEXALINK_FUNCTION(ReturnType, Name, Parameters, Arguments) ReturnType(*Name) Parameters = nullptr;
#include "vexalink_functions.inc"
#undef VEXALINK_FUNCTION
};

namespace {

// An empty folder yields the bare file name, which dlopen looks up on the system search path;
// "/opt/v" and "/opt/v/" both give "/opt/v/libVexaLink32W.so".
std::string joinPath(const std::string& folder, const std::string& file) {
  if (folder.empty()) return file;
  return folder.back() == '/' ? folder + file : folder + "/" + file;
}

// Resolves every symbol; returns the name of the first one missing, or "" when all were found.
std::string resolveAll(void* handle, DriverBinding::Functions& fn) {
// Returns at the first missing symbol, so the pointers after it stay null; load() then closes the
// handle and drops the table.
#define VEXALINK_FUNCTION(ReturnType, Name, Parameters, Arguments)       \
  fn.Name = reinterpret_cast<decltype(fn.Name)>(::dlsym(handle, #Name)); \
  if (fn.Name == nullptr) return #Name;
#include "vexalink_functions.inc"
#undef VEXALINK_FUNCTION
  return "";
}

}  // namespace

std::string DriverBinding::programFolder() {
  char path[PATH_MAX];
  // readlink writes no terminating null, so the returned length bounds the string, and one byte of
  // the buffer is held back.
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return "";
  std::string exe(path, static_cast<size_t>(length));
  const size_t slash = exe.rfind('/');
  return slash == std::string::npos ? "" : exe.substr(0, slash);
}

DriverBinding::LoadResult DriverBinding::load(const std::vector<std::string>& folders) {
  std::string lastError;
  for (const std::string& folder : folders) {
    const std::string path = joinPath(folder, kDriverFileName);
    // A folder entry names a file that may simply not be there: try the next place.
    if (!folder.empty() && ::access(path.c_str(), F_OK) != 0) continue;
    // RTLD_NOW resolves all of the library's own references at open, so a broken library fails
    // here and not at a later call.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* why = ::dlerror();
      // Only the last failure's text survives; it is appended to the final message.
      lastError = why ? why : path;
      continue;
    }
    auto functions = std::make_unique<Functions>();
    // A library that opens but lacks a symbol ends the search; later folders are not tried.
    if (const std::string missing = resolveAll(handle, *functions); !missing.empty()) {
      ::dlclose(handle);
      return {nullptr, "The controller driver library " + path + " is not usable: its function " + missing +
                           " is missing. Please install a matching VexaLink32W driver library."};
    }
    return {std::unique_ptr<DriverBinding>(new DriverBinding(handle, path, std::move(functions))), ""};
  }
  std::string message =
      "The controller driver library " + std::string(kDriverFileName) +
      " could not be loaded. Please install the VexaLink32W driver library beside the program.";
  if (!lastError.empty()) message += " (" + lastError + ")";
  return {nullptr, message};
}

DriverBinding::LoadResult DriverBinding::loadDefault() {
  return load(driverFolders(programFolder()));
}

DriverBinding::DriverBinding(void* handle, std::string path, std::unique_ptr<Functions> functions)
    : m_handle(handle), m_path(std::move(path)), m_fn(std::move(functions)) {}

DriverBinding::~DriverBinding() {
  if (m_handle != nullptr) ::dlclose(m_handle);
}

// Only load() constructs a binding, and only with a fully resolved table, so m_fn and every
// pointer in it are set here.
#define VEXALINK_FUNCTION(ReturnType, Name, Parameters, Arguments) \
  ReturnType DriverBinding::Name Parameters {                      \
    return m_fn->Name Arguments;                                   \
  }
#include "vexalink_functions.inc"
#undef VEXALINK_FUNCTION

}  // namespace kelvane::link
