#include "link/driver_binding.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <utility>

#include "vexalink.h"

namespace kelvane::link {

// One pointer per entry point of vexalink.h, typed from the header's own declarations so a change of a
// signature there is a compile error here.
struct DriverBinding::Functions {
#define KELVANE_DRIVER_SYMBOLS(X)        \
  X(DrvNumberOfDevices)                  \
  X(DrvDeviceNumber)                     \
  X(DrvDeviceDescription)                \
  X(OpenVexaDevice)                      \
  X(CloseVexaDevice)                     \
  X(VexaGetVexaType)                     \
  X(VexaGetLocation)                     \
  X(VexaGetResponseA)                    \
  X(VexaSendCharA)                       \
  X(VexaSendLineA)                       \
  X(VexaGetLineA)                        \
  X(LockVexa)                            \
  X(ReleaseVexa)                         \
  X(VexaFlush)                           \
  X(VexaSave)                            \
  X(VexaReset)                           \
  X(VexaDownloadA)                       \
  X(VexaGetIVariable)                    \
  X(VexaGetIVariableLong)                \
  X(VexaSetIVariable)                    \
  X(compare_Ivar)                        \
  X(VexaAmpEnabled)                      \
  X(VexaAmpFault)                        \
  X(VexaOnPositiveLimit)                 \
  X(VexaOnNegativeLimit)                 \
  X(VexaSetCommandLogging)               \
  X(VexaCommandLog)                      \
  X(ConvertToHex)                        \
  X(DrvConfigurationProblems)            \
  X(VexaLastError)                       \
  X(DoAPositionLoopStep)                 \
  X(DoAParabolicMove)                    \
  X(DoAGantryPositionLoopStep)           \
  X(DoAGantryParabolicMove)              \
  X(DownloadOpenLoopTestProgramForVEXA1) \
  X(DownloadCurrentSixStepTestProgram)   \
  X(ReadResultsFromSixStepTest)          \
  X(DownloadAutoTuningPLC)               \
  X(DownloadGantryAutoTuningPLCP1)       \
  X(VexaCollectGatherData)               \
  X(VexaGetGatherSamples)                \
  X(CalculateStepStatistics)             \
  X(DifferentiateTheData)
#define KELVANE_DECLARE_POINTER(name) decltype(&::name) name = nullptr;
  KELVANE_DRIVER_SYMBOLS(KELVANE_DECLARE_POINTER)
#undef KELVANE_DECLARE_POINTER
};

namespace {

std::string joinPath(const std::string& folder, const std::string& file) {
  if (folder.empty()) return file;
  return folder.back() == '/' ? folder + file : folder + "/" + file;
}

// Resolves every symbol; returns the name of the first one missing, or "" when all were found.
std::string resolveAll(void* handle, DriverBinding::Functions& fn) {
#define KELVANE_RESOLVE(name)                                            \
  fn.name = reinterpret_cast<decltype(fn.name)>(::dlsym(handle, #name)); \
  if (fn.name == nullptr) return #name;
  KELVANE_DRIVER_SYMBOLS(KELVANE_RESOLVE)
#undef KELVANE_RESOLVE
  return "";
}

}  // namespace

std::string DriverBinding::programFolder() {
  char path[PATH_MAX];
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
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* why = ::dlerror();
      lastError = why ? why : path;
      continue;
    }
    auto functions = std::make_unique<Functions>();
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
  return load({programFolder(), ""});
}

DriverBinding::DriverBinding(void* handle, std::string path, std::unique_ptr<Functions> functions)
    : m_handle(handle), m_path(std::move(path)), m_fn(std::move(functions)) {}

DriverBinding::~DriverBinding() {
  if (m_handle != nullptr) ::dlclose(m_handle);
}

int32_t DriverBinding::DrvNumberOfDevices() {
  return m_fn->DrvNumberOfDevices();
}
int32_t DriverBinding::DrvDeviceNumber(int32_t index) {
  return m_fn->DrvDeviceNumber(index);
}
int32_t DriverBinding::DrvDeviceDescription(int32_t index, char* buffer, int32_t capacity) {
  return m_fn->DrvDeviceDescription(index, buffer, capacity);
}
int32_t DriverBinding::OpenVexaDevice(int32_t device) {
  return m_fn->OpenVexaDevice(device);
}
int32_t DriverBinding::CloseVexaDevice(int32_t device) {
  return m_fn->CloseVexaDevice(device);
}
int32_t DriverBinding::VexaGetVexaType(int32_t device) {
  return m_fn->VexaGetVexaType(device);
}
int32_t DriverBinding::VexaGetLocation(int32_t device) {
  return m_fn->VexaGetLocation(device);
}
int32_t DriverBinding::VexaGetResponseA(int32_t device, char* reply, int32_t capacity, const char* command) {
  return m_fn->VexaGetResponseA(device, reply, capacity, command);
}
int32_t DriverBinding::VexaSendCharA(int32_t device, int32_t character) {
  return m_fn->VexaSendCharA(device, character);
}
int32_t DriverBinding::VexaSendLineA(int32_t device, const char* line) {
  return m_fn->VexaSendLineA(device, line);
}
int32_t DriverBinding::VexaGetLineA(int32_t device, char* buffer, int32_t capacity) {
  return m_fn->VexaGetLineA(device, buffer, capacity);
}
int32_t DriverBinding::LockVexa(int32_t device) {
  return m_fn->LockVexa(device);
}
int32_t DriverBinding::ReleaseVexa(int32_t device) {
  return m_fn->ReleaseVexa(device);
}
void DriverBinding::VexaFlush(int32_t device) {
  m_fn->VexaFlush(device);
}
int32_t DriverBinding::VexaSave(int32_t device, const char* line) {
  return m_fn->VexaSave(device, line);
}
int32_t DriverBinding::VexaReset(int32_t device, const char* line) {
  return m_fn->VexaReset(device, line);
}
int32_t DriverBinding::VexaDownloadA(int32_t device, int32_t reserved1, int32_t reserved2, int32_t reserved3,
                                     const char* path, int32_t macro, int32_t map, int32_t log,
                                     int32_t download) {
  return m_fn->VexaDownloadA(device, reserved1, reserved2, reserved3, path, macro, map, log, download);
}
int16_t DriverBinding::VexaGetIVariable(int32_t device, int32_t number, int16_t defaultValue) {
  return m_fn->VexaGetIVariable(device, number, defaultValue);
}
int32_t DriverBinding::VexaGetIVariableLong(int32_t device, int32_t number, int32_t defaultValue) {
  return m_fn->VexaGetIVariableLong(device, number, defaultValue);
}
void DriverBinding::VexaSetIVariable(int32_t device, int32_t number, int32_t value) {
  m_fn->VexaSetIVariable(device, number, value);
}
int32_t DriverBinding::compare_Ivar(int32_t device, int32_t number, const char* value) {
  return m_fn->compare_Ivar(device, number, value);
}
int32_t DriverBinding::VexaAmpEnabled(int32_t device, int32_t motorIndex) {
  return m_fn->VexaAmpEnabled(device, motorIndex);
}
int32_t DriverBinding::VexaAmpFault(int32_t device, int32_t motorIndex) {
  return m_fn->VexaAmpFault(device, motorIndex);
}
int32_t DriverBinding::VexaOnPositiveLimit(int32_t device, int32_t motorIndex) {
  return m_fn->VexaOnPositiveLimit(device, motorIndex);
}
int32_t DriverBinding::VexaOnNegativeLimit(int32_t device, int32_t motorIndex) {
  return m_fn->VexaOnNegativeLimit(device, motorIndex);
}
void DriverBinding::VexaSetCommandLogging(int32_t device, int32_t on, const char* fileName) {
  m_fn->VexaSetCommandLogging(device, on, fileName);
}
void DriverBinding::VexaCommandLog(int32_t device, const char* text) {
  m_fn->VexaCommandLog(device, text);
}
int32_t DriverBinding::ConvertToHex(int32_t value, char* buffer, int32_t capacity) {
  return m_fn->ConvertToHex(value, buffer, capacity);
}

int32_t DriverBinding::DrvConfigurationProblems(char* buffer, int32_t capacity) {
  return m_fn->DrvConfigurationProblems(buffer, capacity);
}
int32_t DriverBinding::VexaLastError(int32_t device) {
  return m_fn->VexaLastError(device);
}
int32_t DriverBinding::DoAPositionLoopStep(int32_t device, int32_t motor, int32_t sizeCounts, int16_t timeMs,
                                           int32_t bidirectional) {
  return m_fn->DoAPositionLoopStep(device, motor, sizeCounts, timeMs, bidirectional);
}
int32_t DriverBinding::DoAParabolicMove(int32_t device, int32_t motor, int32_t sizeCounts, int16_t timeMs,
                                        int32_t bidirectional) {
  return m_fn->DoAParabolicMove(device, motor, sizeCounts, timeMs, bidirectional);
}
int32_t DriverBinding::DoAGantryPositionLoopStep(int32_t device, int32_t motor, int32_t secondMotor,
                                                 int32_t sizeCounts, int16_t timeMs, int32_t bidirectional) {
  return m_fn->DoAGantryPositionLoopStep(device, motor, secondMotor, sizeCounts, timeMs, bidirectional);
}
int32_t DriverBinding::DoAGantryParabolicMove(int32_t device, int32_t motor, int32_t secondMotor,
                                              int32_t sizeCounts, int16_t timeMs, int32_t bidirectional) {
  return m_fn->DoAGantryParabolicMove(device, motor, secondMotor, sizeCounts, timeMs, bidirectional);
}
int32_t DriverBinding::DownloadOpenLoopTestProgramForVEXA1(int32_t device, int32_t motor,
                                                           int16_t magnitudePercent, int16_t timeMs,
                                                           int16_t repetitions, int32_t reserved1,
                                                           int32_t reserved2) {
  return m_fn->DownloadOpenLoopTestProgramForVEXA1(device, motor, magnitudePercent, timeMs, repetitions,
                                                   reserved1, reserved2);
}
int16_t DriverBinding::DownloadCurrentSixStepTestProgram(int32_t device, int32_t motor,
                                                         float magnitudePercent, int32_t reserved1,
                                                         int32_t reserved2) {
  return m_fn->DownloadCurrentSixStepTestProgram(device, motor, magnitudePercent, reserved1, reserved2);
}
int16_t DriverBinding::ReadResultsFromSixStepTest(int32_t device, int32_t* steps, int32_t reserved) {
  return m_fn->ReadResultsFromSixStepTest(device, steps, reserved);
}
int32_t DriverBinding::DownloadAutoTuningPLC(int32_t device, int32_t motor, int32_t torqueMode,
                                             int32_t noJog) {
  return m_fn->DownloadAutoTuningPLC(device, motor, torqueMode, noJog);
}
int32_t DriverBinding::DownloadGantryAutoTuningPLCP1(int32_t device, int32_t motor, int32_t secondMotor,
                                                     int32_t torqueMode, int32_t noJog) {
  return m_fn->DownloadGantryAutoTuningPLCP1(device, motor, secondMotor, torqueMode, noJog);
}
int32_t DriverBinding::VexaCollectGatherData(int32_t device, int32_t* sourceCount, int32_t* sampleCount) {
  return m_fn->VexaCollectGatherData(device, sourceCount, sampleCount);
}
int32_t DriverBinding::VexaGetGatherSamples(int32_t device, int32_t sourceIndex, int32_t* sampleCount,
                                            double* firstElement, int32_t totalCount) {
  return m_fn->VexaGetGatherSamples(device, sourceIndex, sampleCount, firstElement, totalCount);
}
int32_t DriverBinding::CalculateStepStatistics(const int32_t* positions, int32_t sampleCount,
                                               int32_t stepSize, int32_t i10, int32_t i19, char* riseTime,
                                               char* peakTime, char* naturalFrequency, char* overshoot,
                                               char* dampingRatio, char* settlingTime) {
  return m_fn->CalculateStepStatistics(positions, sampleCount, stepSize, i10, i19, riseTime, peakTime,
                                       naturalFrequency, overshoot, dampingRatio, settlingTime);
}
int32_t DriverBinding::DifferentiateTheData(int32_t* data, int32_t sampleCount, int32_t i10, int32_t i19,
                                            int32_t* smallest, int32_t* largest) {
  return m_fn->DifferentiateTheData(data, sampleCount, i10, i19, smallest, largest);
}

}  // namespace kelvane::link
