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
  // Loads from the program's own folder, then the system path.
  static LoadResult loadDefault();
  // The folder of the running executable ("" when it cannot be told).
  static std::string programFolder();

  ~DriverBinding() override;
  DriverBinding(const DriverBinding&) = delete;
  DriverBinding& operator=(const DriverBinding&) = delete;

  const std::string& path() const { return m_path; }

  int32_t DrvNumberOfDevices() override;
  int32_t DrvDeviceNumber(int32_t index) override;
  int32_t DrvDeviceDescription(int32_t index, char* buffer, int32_t capacity) override;
  int32_t DrvConfigurationProblems(char* buffer, int32_t capacity) override;
  int32_t OpenVexaDevice(int32_t device) override;
  int32_t CloseVexaDevice(int32_t device) override;
  int32_t VexaGetVexaType(int32_t device) override;
  int32_t VexaGetLocation(int32_t device) override;
  int32_t VexaGetResponseA(int32_t device, char* reply, int32_t capacity, const char* command) override;
  int32_t VexaLastError(int32_t device) override;
  int32_t VexaSendCharA(int32_t device, int32_t character) override;
  int32_t VexaSendLineA(int32_t device, const char* line) override;
  int32_t VexaGetLineA(int32_t device, char* buffer, int32_t capacity) override;
  int32_t LockVexa(int32_t device) override;
  int32_t ReleaseVexa(int32_t device) override;
  void VexaFlush(int32_t device) override;
  int32_t VexaSave(int32_t device, const char* line) override;
  int32_t VexaReset(int32_t device, const char* line) override;
  int32_t VexaDownloadA(int32_t device, int32_t reserved1, int32_t reserved2, int32_t reserved3,
                        const char* path, int32_t macro, int32_t map, int32_t log, int32_t download) override;
  int16_t VexaGetIVariable(int32_t device, int32_t number, int16_t defaultValue) override;
  int32_t VexaGetIVariableLong(int32_t device, int32_t number, int32_t defaultValue) override;
  void VexaSetIVariable(int32_t device, int32_t number, int32_t value) override;
  int32_t compare_Ivar(int32_t device, int32_t number, const char* value) override;
  int32_t VexaAmpEnabled(int32_t device, int32_t motorIndex) override;
  int32_t VexaAmpFault(int32_t device, int32_t motorIndex) override;
  int32_t VexaOnPositiveLimit(int32_t device, int32_t motorIndex) override;
  int32_t VexaOnNegativeLimit(int32_t device, int32_t motorIndex) override;
  void VexaSetCommandLogging(int32_t device, int32_t on, const char* fileName) override;
  void VexaCommandLog(int32_t device, const char* text) override;
  int32_t ConvertToHex(int32_t value, char* buffer, int32_t capacity) override;

  int32_t DoAPositionLoopStep(int32_t device, int32_t motor, int32_t sizeCounts, int16_t timeMs,
                              int32_t bidirectional) override;
  int32_t DoAParabolicMove(int32_t device, int32_t motor, int32_t sizeCounts, int16_t timeMs,
                           int32_t bidirectional) override;
  int32_t DoAGantryPositionLoopStep(int32_t device, int32_t motor, int32_t secondMotor, int32_t sizeCounts,
                                    int16_t timeMs, int32_t bidirectional) override;
  int32_t DoAGantryParabolicMove(int32_t device, int32_t motor, int32_t secondMotor, int32_t sizeCounts,
                                 int16_t timeMs, int32_t bidirectional) override;
  int32_t DownloadOpenLoopTestProgramForVEXA1(int32_t device, int32_t motor, int16_t magnitudePercent,
                                              int16_t timeMs, int16_t repetitions, int32_t reserved1,
                                              int32_t reserved2) override;
  int16_t DownloadCurrentSixStepTestProgram(int32_t device, int32_t motor, float magnitudePercent,
                                            int32_t reserved1, int32_t reserved2) override;
  int16_t ReadResultsFromSixStepTest(int32_t device, int32_t* steps, int32_t reserved) override;
  int32_t DownloadAutoTuningPLC(int32_t device, int32_t motor, int32_t torqueMode, int32_t noJog) override;
  int32_t DownloadGantryAutoTuningPLCP1(int32_t device, int32_t motor, int32_t secondMotor,
                                        int32_t torqueMode, int32_t noJog) override;
  int32_t VexaCollectGatherData(int32_t device, int32_t* sourceCount, int32_t* sampleCount) override;
  int32_t VexaGetGatherSamples(int32_t device, int32_t sourceIndex, int32_t* sampleCount,
                               double* firstElement, int32_t totalCount) override;
  int32_t CalculateStepStatistics(const int32_t* positions, int32_t sampleCount, int32_t stepSize,
                                  int32_t i10, int32_t i19, char* riseTime, char* peakTime,
                                  char* naturalFrequency, char* overshoot, char* dampingRatio,
                                  char* settlingTime) override;
  int32_t DifferentiateTheData(int32_t* data, int32_t sampleCount, int32_t i10, int32_t i19,
                               int32_t* smallest, int32_t* largest) override;

  struct Functions;  // the resolved entry points (driver_binding.cpp)

 private:
  DriverBinding(void* handle, std::string path, std::unique_ptr<Functions> functions);
  void* m_handle;
  std::string m_path;
  std::unique_ptr<Functions> m_fn;
};

}  // namespace kelvane::link
