#pragma once
// The programs the test routines download, as command lines, built by pure functions from the routine's
// arguments and a few facts read from the controller beforehand. Each program is PLC 31; it times itself on
// the servo counter (X:0), gathers while the test runs and sets P996 = 123 when it has finished. Variables
// used: P1000..P1018 and M1000..M1017 (see docs/driver-routines.md for the map).

#include <cstdint>
#include <string>
#include <vector>

namespace kelvane::driver {

enum class GatherSource { CommandedPosition, ActualPosition, Velocity, Output, OutputOffset };

// What the routines read from the controller before building a program.
struct ControllerFacts {
  std::int32_t i10 = 3713707;  // servo period in 1/8388608 ms
  std::int32_t i5 = 2;         // PLC enable bits in use
};

// Servo cycles in a time, at least 1.
std::int64_t cyclesIn(double ms, std::int32_t i10);
// The gather period (I19) that fits a record of `cycles` into at most `maxSamples` samples.
std::int32_t gatherPeriodFor(std::int64_t cycles, std::int32_t maxSamples);
inline constexpr std::int32_t kMaxGatherSamples = 4000;

// Ends any gathering and defines a new one of the sources of `motor`, every i19 servo cycles.
std::vector<std::string> gatherSetup(int motor, const std::vector<GatherSource>& sources, std::int32_t i19);
// The set-up lines of every PLC 31 test: the servo counter as M1000, handshake variables cleared.
std::vector<std::string> commonSetup(const ControllerFacts& facts);
// I5 with the background PLCs enabled.
std::int32_t plcEnableValue(std::int32_t i5);

struct ClosedLoopMove {
  int motor = 1;
  int secondMotor = 0;  // gantry partner, 0 = none
  std::int32_t sizeCts = 0;
  std::int32_t timeMs = 0;
  bool bidirectional = false;
  bool parabolic = false;     // false: a step
  double startCts = 0;        // present position of motor [cts], the reference of #nJ=
  double secondStartCts = 0;  // the same for the gantry partner
};
std::vector<std::string> closedLoopMoveProgram(const ClosedLoopMove& move, const ControllerFacts& facts);

struct OpenLoopTest {
  int motor = 1;
  int magnitudePercent = 0;
  int timeMs = 0;
  int repetitions = 1;
  bool commutated = false;  // Ix01 set: the controller commutates the motor
};
std::vector<std::string> openLoopProgram(const OpenLoopTest& test, const ControllerFacts& facts);

struct SixStepTest {
  int motor = 1;
  double magnitudePercent = 0;
  std::int32_t positionAddress = 0x720;  // X word of the motor's position feedback (Ix03): position x 32
};
std::vector<std::string> sixStepProgram(const SixStepTest& test, const ControllerFacts& facts);
// Variables of the six measured steps [cts].
inline constexpr int kSixStepFirstResult = 1011;

struct AutoTuningPlc {
  int motor = 1;
  int secondMotor = 0;
  bool torqueMode = false;
  bool noJog = false;
  bool commutated = false;        // Ix01 of the motor set: the controller commutates it
  bool secondCommutated = false;  // the same for the gantry partner
};
std::vector<std::string> autoTuningProgram(const AutoTuningPlc& plc, const ControllerFacts& facts);

// A swept sine: a logarithmic chirp from startHz to endHz over periodCycles servo cycles, repeated `periods`
// times (the first is the lead-in the caller leaves out), gathered every servo cycle. Closed loop: added to
// the commanded position, amplitude [cts]; plant: added to the output through the offset register, rising
// with the square of the frequency (the motor answers a force less the faster it alternates) up to the
// amplitude [output units] at cornerHz. The travel is watched every scan.
struct FrequencyResponseTest {
  int motor = 1;
  bool closedLoop = false;
  double startHz = 1;
  double endHz = 250;
  double amplitude = 0;  // closed loop [cts], plant [output units]
  double cornerHz = 0;   // plant: the amplitude is full from here up; 0 = at every frequency
  double travelCts = 0;  // the motor may move this far from where it stood, either way
  std::int64_t periodCycles = 4096;
  int periods = 4;
  bool radians = false;  // I15 = 1: the controller's trigonometry is in radians
};
std::vector<std::string> frequencyResponseProgram(const FrequencyResponseTest& test,
                                                  const ControllerFacts& facts);
// P998 at the end of a frequency-response run.
inline constexpr int kSweepFinished = 10;
inline constexpr int kSweepKilled = 20;
inline constexpr int kSweepTravelExceeded = 30;
inline constexpr int kSweepCancelled = 40;

// The motor's registers as M-variable definition texts.
std::string outputOffsetRegister(int motor);  // output offset [output units], added to the open-loop output
std::string velocityRegister(int motor);      // actual velocity [1/(32 Ix09) cts per servo cycle]
std::string limitInput(int motor, bool positive);  // the end switch input as the motor sees it, 1 = active
std::string ampEnabledFlag(int motor);             // 1 while the motor is enabled (not killed)
std::string hexAddress(std::int32_t address);      // "$" + upper-case hex
std::string commandedPositionRegister(int motor);  // [1/(32 Ix08) cts]
std::string actualPositionRegister(int motor);     // [1/(32 Ix08) cts]

}  // namespace kelvane::driver
