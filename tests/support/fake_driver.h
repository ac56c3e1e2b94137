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
    bool followingErrorLatched = false;  // killed by the fatal following error
    bool faultInput = false;             // the fault line as the motor reads it while active
  };

  // --- the model -------------------------------------------------------------------------------------------
  std::map<int, int32_t> iVariables;           // I<n>; "I<n>=<v>" commands write here, "I<n>" reads from here
  std::map<int, int32_t> mVariables;           // M<n>; likewise
  std::array<MotorStatus, 8> status;           // by motor index (motor - 1); "RX$<60m+33>" reads it as a word
  std::map<std::string, std::string> replies;  // exact command -> reply text (lines joined by CR)
  std::vector<std::string> refused;            // exact commands the controller refuses (ERR003, count -2)
  std::vector<std::string> descriptions{"Device 0: built-in simulated VEXA1"};
  int32_t vexaType = 1;
  int32_t location = 3;
  bool openSucceeds = true;
  bool dead = false;    // no answer to anything (reply count 0)
  bool silent = false;  // a lost link: every exchange and status read unanswered (count -1, VexaLastError -1)
  int32_t lastError = 0;                           // VexaLastError
  std::string linkError;                           // VexaLinkError
  int32_t routineResult = 1;                       // what the test routines return (1 = started)
  std::vector<std::vector<double>> gatherSources;  // what VexaCollectGatherData uploads, per source
  std::array<int32_t, 6> sixStepResults{};         // ReadResultsFromSixStepTest
  std::string configurationProblems;               // DrvConfigurationProblems
  // Called after each command line (for example to change the model as a controller would).
  std::function<void(const std::string&)> onCommand;

  // --- what happened ---------------------------------------------------------------------------------------
  // Every call in order, as "<function> <arguments>", e.g. "VexaGetResponseA 0 256 I130", "VexaAmpFault 0 0".
  std::vector<std::string> calls;
  // The command lines sent (VexaGetResponseA, VexaSendLineA) and single characters as "<11>".
  std::vector<std::string> commands;
  std::vector<int32_t> openedDevices;

  // Keeps only the calls to the named function.
  std::vector<std::string> callsTo(const std::string& function) const;
  void clearRecords();

#define VEXALINK_FUNCTION(ReturnType, Name, Parameters, Arguments) ReturnType Name Parameters override;
#include "vexalink_functions.inc"
#undef VEXALINK_FUNCTION

 private:
  std::string answer(const std::string& command);
  void record(const std::string& call) {
    calls.push_back(call);
  }
  const MotorStatus* statusOf(int32_t motorIndex) const;
  uint32_t statusWord(int motor) const;
  std::vector<std::string> m_pendingLines;  // reply lines of the last VexaSendLineA
};

}  // namespace kelvane::testing
