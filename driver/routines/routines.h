#pragma once
// The test routines on one device's command port: each reads what it needs from the controller, downloads its
// program, starts it and returns at once. Results are the VEXA_ROUTINE_* codes of vexalink_routines.h.

#include <cstdint>

#include "vexalink_port.h"

namespace kelvane::driver {

struct MoveArguments {
  int motor = 1;
  int secondMotor = 0;  // gantry partner, 0 = none
  std::int32_t sizeCts = 0;
  std::int32_t timeMs = 0;
  bool bidirectional = false;
  bool parabolic = false;
};
int startClosedLoopMove(CommandPort& port, const MoveArguments& move);
int startOpenLoopTest(CommandPort& port, int motor, int magnitudePercent, int timeMs, int repetitions);
int startSixStepTest(CommandPort& port, int motor, double magnitudePercent);
// Reads the six measured steps into steps[0..5]; zeros when the run was cancelled or has not finished.
int readSixStepResults(CommandPort& port, std::int32_t* steps);
int downloadAutoTuning(CommandPort& port, int motor, int secondMotor, bool torqueMode, bool noJog);

struct SweepArguments {
  int motor = 1;
  bool closedLoop = false;
  double startHz = 0, endHz = 0;
  double amplitude = 0;  // closed loop [cts], plant [output units]
  double cornerHz = 0;   // plant: full amplitude from here up
  double travelCts = 0;
  std::int32_t periodCycles = 0;
  std::int32_t periods = 0;
};
int startFrequencyResponse(CommandPort& port, const SweepArguments& sweep);

}  // namespace kelvane::driver
