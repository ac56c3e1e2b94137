#pragma once
// The operations of the VexaLink32W driver library (vexalink.h and its routines) as an interface, so the
// cores can be tested against a fake driver (tests/support/fake_driver.h). DriverBinding implements it on the
// loaded library. Method names are the library's own, arguments in the library's order.

#include <cstdint>

namespace kelvane::link {

class DriverApi {
 public:
  virtual ~DriverApi() = default;

  // Devices
  virtual int32_t DrvNumberOfDevices() = 0;
  virtual int32_t DrvDeviceNumber(int32_t index) = 0;
  virtual int32_t DrvDeviceDescription(int32_t index, char* buffer, int32_t capacity) = 0;
  virtual int32_t DrvConfigurationProblems(char* buffer, int32_t capacity) = 0;
  virtual int32_t OpenVexaDevice(int32_t device) = 0;
  virtual int32_t CloseVexaDevice(int32_t device) = 0;
  virtual int32_t VexaGetVexaType(int32_t device) = 0;
  virtual int32_t VexaGetLocation(int32_t device) = 0;

  // Command exchange
  virtual int32_t VexaGetResponseA(int32_t device, char* reply, int32_t capacity, const char* command) = 0;
  virtual int32_t VexaLastError(int32_t device) = 0;
  virtual int32_t VexaSendCharA(int32_t device, int32_t character) = 0;
  virtual int32_t VexaSendLineA(int32_t device, const char* line) = 0;
  virtual int32_t VexaGetLineA(int32_t device, char* buffer, int32_t capacity) = 0;
  virtual int32_t LockVexa(int32_t device) = 0;
  virtual int32_t ReleaseVexa(int32_t device) = 0;
  virtual void VexaFlush(int32_t device) = 0;
  virtual int32_t VexaSave(int32_t device, const char* line) = 0;
  virtual int32_t VexaReset(int32_t device, const char* line) = 0;
  virtual int32_t VexaDownloadA(int32_t device, int32_t reserved1, int32_t reserved2, int32_t reserved3,
                                const char* path, int32_t macro, int32_t map, int32_t log,
                                int32_t download) = 0;

  // I-variables
  virtual int16_t VexaGetIVariable(int32_t device, int32_t number, int16_t defaultValue) = 0;
  virtual int32_t VexaGetIVariableLong(int32_t device, int32_t number, int32_t defaultValue) = 0;
  virtual void VexaSetIVariable(int32_t device, int32_t number, int32_t value) = 0;
  virtual int32_t compare_Ivar(int32_t device, int32_t number, const char* value) = 0;

  // Status of a motor (motorIndex = motor number - 1); 1 when true
  virtual int32_t VexaAmpEnabled(int32_t device, int32_t motorIndex) = 0;
  virtual int32_t VexaAmpFault(int32_t device, int32_t motorIndex) = 0;
  virtual int32_t VexaOnPositiveLimit(int32_t device, int32_t motorIndex) = 0;
  virtual int32_t VexaOnNegativeLimit(int32_t device, int32_t motorIndex) = 0;

  // Logging
  virtual void VexaSetCommandLogging(int32_t device, int32_t on, const char* fileName) = 0;
  virtual void VexaCommandLog(int32_t device, const char* text) = 0;

  // Helpers
  virtual int32_t ConvertToHex(int32_t value, char* buffer, int32_t capacity) = 0;

  // Test and calculation routines (vexalink_routines.h)
  virtual int32_t DoAPositionLoopStep(int32_t device, int32_t motor, int32_t sizeCounts, int16_t timeMs,
                                      int32_t bidirectional) = 0;
  virtual int32_t DoAParabolicMove(int32_t device, int32_t motor, int32_t sizeCounts, int16_t timeMs,
                                   int32_t bidirectional) = 0;
  virtual int32_t DoAGantryPositionLoopStep(int32_t device, int32_t motor, int32_t secondMotor,
                                            int32_t sizeCounts, int16_t timeMs, int32_t bidirectional) = 0;
  virtual int32_t DoAGantryParabolicMove(int32_t device, int32_t motor, int32_t secondMotor,
                                         int32_t sizeCounts, int16_t timeMs, int32_t bidirectional) = 0;
  virtual int32_t DownloadOpenLoopTestProgramForVEXA1(int32_t device, int32_t motor, int16_t magnitudePercent,
                                                      int16_t timeMs, int16_t repetitions, int32_t reserved1,
                                                      int32_t reserved2) = 0;
  virtual int16_t DownloadCurrentSixStepTestProgram(int32_t device, int32_t motor, float magnitudePercent,
                                                    int32_t reserved1, int32_t reserved2) = 0;
  virtual int16_t ReadResultsFromSixStepTest(int32_t device, int32_t* steps, int32_t reserved) = 0;
  virtual int32_t DownloadAutoTuningPLC(int32_t device, int32_t motor, int32_t torqueMode, int32_t noJog) = 0;
  virtual int32_t DownloadGantryAutoTuningPLCP1(int32_t device, int32_t motor, int32_t secondMotor,
                                                int32_t torqueMode, int32_t noJog) = 0;
  virtual int32_t VexaCollectGatherData(int32_t device, int32_t* sourceCount, int32_t* sampleCount) = 0;
  virtual int32_t VexaGetGatherSamples(int32_t device, int32_t sourceIndex, int32_t* sampleCount,
                                       double* firstElement, int32_t totalCount) = 0;
  virtual int32_t CalculateStepStatistics(const int32_t* positions, int32_t sampleCount, int32_t stepSize,
                                          int32_t i10, int32_t i19, char* riseTime, char* peakTime,
                                          char* naturalFrequency, char* overshoot, char* dampingRatio,
                                          char* settlingTime) = 0;
  virtual int32_t DifferentiateTheData(int32_t* data, int32_t sampleCount, int32_t i10, int32_t i19,
                                       int32_t* smallest, int32_t* largest) = 0;
};

}  // namespace kelvane::link
