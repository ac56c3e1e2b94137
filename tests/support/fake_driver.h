#pragma once
// A driver for tests of the cores: records every call in order and answers from a small controller model
// (I-, M-variables, motor status bits) plus replies scripted per command. It does not interpret motion; tests
// that need a real controller use the driver library on its built-in simulated device.

#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "link/driver_api.h"

namespace kelvane::testing {

class FakeDriver : public link::DriverApi {
 public:
  struct MotorStatus {
    bool ampEnabled = true;
    bool ampFault = false;
    bool positiveLimit = false;
    bool negativeLimit = false;
  };

  // --- the model -------------------------------------------------------------------------------------------
  std::map<int, int32_t> iVariables;           // I<n>; "I<n>=<v>" commands write here, "I<n>" reads from here
  std::map<int, int32_t> mVariables;           // M<n>; likewise
  std::array<MotorStatus, 8> status;           // by motor index (motor - 1)
  std::map<std::string, std::string> replies;  // exact command -> reply text (lines joined by CR)
  std::vector<std::string> descriptions{"Device 0: built-in simulated VEXA1"};
  int32_t vexaType = 1;
  int32_t location = 3;
  bool openSucceeds = true;
  bool dead = false;                               // no answer to anything (reply count 0)
  int32_t lastError = 0;                           // VexaLastError
  int32_t routineResult = 1;                       // what the test routines return (1 = started)
  std::vector<std::vector<double>> gatherSources;  // what VexaCollectGatherData uploads, per source
  std::array<int32_t, 6> sixStepResults{};         // ReadResultsFromSixStepTest
  std::string configurationProblems;               // DrvConfigurationProblems
  // Called after each command line (for example to change the model as a controller would).
  std::function<void(const std::string&)> onCommand;

  // --- what happened ---------------------------------------------------------------------------------------
  // Every call in order, as "<function> <arguments>", e.g. "VexaGetResponseA 0 255 I130", "VexaAmpFault 0 0".
  std::vector<std::string> calls;
  // The command lines sent (VexaGetResponseA, VexaSendLineA) and single characters as "<11>".
  std::vector<std::string> commands;
  std::vector<int32_t> openedDevices;

  // Keeps only the calls to the named function.
  std::vector<std::string> callsTo(const std::string& function) const;
  void clearRecords();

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

 private:
  std::string answer(const std::string& command);
  void record(const std::string& call) { calls.push_back(call); }
  const MotorStatus* statusOf(int32_t motorIndex) const;
  std::vector<std::string> m_pendingLines;  // reply lines of the last VexaSendLineA
};

}  // namespace kelvane::testing
