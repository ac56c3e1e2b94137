#pragma once
// The servo system of the simulated controller: per motor the feedback, the trajectory of the commanded
// position, the servo loop, commutation, limits, amplifier faults and homing; per channel the encoder counter
// and the flags; and the motor/amplifier/encoder physics behind them (sim/physics). The interpreter calls it
// for every motor command and for the control characters that act on all motors; the controller calls
// servoCycle() once per servo cycle. Commands return 0 when accepted or an error number
// (docs/command-language.md).
//
// Everything a program or the host may look at lies in X/Y memory (physics/register_map.h): the servo system
// reads the registers a program may write (phase position, commanded position, output offset) at the start of
// a cycle and writes every register at its end.

#include <array>
#include <cstdint>
#include <string>

#include "machine_state.h"
#include "physics/plant.h"
#include "physics/plant_file.h"
#include "physics/saturating_cast.h"
#include "physics/servo_law.h"
#include "physics/trajectory.h"

namespace kelvane::sim {

enum class MotorMode { Killed, OpenLoop, ClosedLoop };

class MotionSystem {
 public:
  explicit MotionSystem(MachineState& state);

  // Replaces the motors' physics by those of a plant file (empty: the built-in plant) and returns the
  // firmware date the file names (empty when it names none). Throws PlantFileError when the file is unusable.
  std::string loadPlants(const std::string& plantFile);

  // Motor commands; motor is 1..8.
  int openLoop(int motor, double outputPercent);  // #nO<v>: v % of full output; O0 = zero, amplifier on
  int kill(int motor);                            // #nK
  int closeLoop(int motor);                       // #nJ/: hold the present position (or stop a jog)
  int jogTo(int motor, double positionCts);       // #nJ=<cts>
  int jog(int motor, int direction);              // #nJ+ / #nJ- (+1 / -1)
  int home(int motor);                            // #nHM
  int homeZero(int motor);                        // #nHMZ: the present position becomes zero

  double position(int motor) const;        // [cts]
  double followingError(int motor) const;  // [cts]
  double velocity(int motor) const;        // [cts/servo cycle]
  MotorMode mode(int motor) const;
  double outputPercent(int motor) const;  // open-loop output [% of full scale]

  void killAll();  // control character 11
  void abort();    // control character 1: closed-loop motors brake to a stop and hold
  void reset();    // $$$: as at power-on, positions and counters from 0 where the motors stand

  void servoCycle();

  MotorPlant& plant(int motor) { return m_plants[static_cast<std::size_t>(motor - 1)]; }

 private:
  enum class Homing { Idle, Searching, Returning };
  struct Motor {
    MotorMode mode = MotorMode::Killed;
    double outputPercent = 0.0;        // [%]
    double actualCts = 0.0;            // actual position [cts]
    double velocityFeedbackCts = 0.0;  // position of the velocity feedback [cts]
    double velocityCts = 0.0;          // velocity of the last cycle [cts/cycle]
    Trajectory trajectory;
    ServoLaw law;
    std::int64_t cyclesSinceUpdate = 0;  // wide: Ix60 may hold anything
    double commandAtUpdate = 0.0, feedbackAtUpdate = 0.0, commandVelocity = 0.0;  // [cts], [cts/update]
    double output = 0.0;             // held between loop updates [output units]
    double slipRad = 0.0;            // induction motor: the field's lead over the rotor
    double integratedCurrent = 0.0;  // I2T sum [output units^2 / 2^30 x servo cycles]
    Homing homing = Homing::Idle;
    double homePositionCts = 0.0;
    bool homeComplete = false;
    bool faultInput = false;    // the amplifier fault as the Ix25 polarity reads it
    std::uint32_t latched = 0;  // status bits that stay until the motor is enabled again
    bool positiveLimitSeen = false, negativeLimitSeen = false;
    double limitHoldCts = 0.0;
    // Words read last cycle, to turn a register's change into a position change.
    int positionAddress = -1, velocityAddress = -1, phaseAddress = -1;
    std::uint32_t positionWord = 0, velocityWord = 0, phaseWord = 0;
    std::int64_t commandedWord = 0;
  };
  struct Channel {
    double edges = 0.0;        // encoder edges at the last cycle
    std::int64_t counter = 0;  // decoded count
    bool indexSeen = false;
    std::int64_t indexCounter = 0;  // the count at which the index passed
    bool captured = false;
    int plant = -1;      // the motor whose encoder is wired here, -1 none
    int flagPlant = -1;  // the motor whose switches and fault line are wired here
  };
  struct Outputs {
    double a = 0, b = 0;
    bool write = false, commutated = false, enabled = false;
  };

  Motor& motor(int n) { return m_motors[static_cast<std::size_t>(n - 1)]; }
  const Motor& motor(int n) const { return m_motors[static_cast<std::size_t>(n - 1)]; }
  double iv(int number) const { return m_state.variables.i[static_cast<std::size_t>(number)]; }
  int ivInt(int number) const { return saturatingCast<int>(iv(number)); }  // an integer setting
  double servoMs() const { return iv(10) / 8388608.0; }

  void wirePlants();
  void powerOnPhasing();
  void readEncoders();
  void writeConversionTable();
  void readFeedback(int n);
  void servoMotor(int n, Outputs& out);
  double closedLoopOutput(int n, bool commutated, double offsetRegister);
  void applyLimits(int n, bool positive, bool negative, double& openLoopOutput);
  bool integrateCurrent(int n, double current);  // true: the I2T limit trips now
  void runHoming(int n);
  void finishHome(int n, double homeCts);
  void writeOutputs(int n, const Outputs& out);
  void writeRegisters(int n);
  void stepPlants();
  // Writes each resolver's reading into the machine state, where M-variables defined as TWR: read it.
  void writeResolverReadings();
  double resolverReading(int address, int channel) const;  // straight from the plants
  void enable(int n, MotorMode mode);
  int flagChannelOf(int n) const;
  ServoGains gainsOf(int n) const;

  MachineState& m_state;
  std::array<Motor, kMotorCount> m_motors{};
  std::array<MotorPlant, kMotorCount> m_plants{};
  std::array<Channel, 16> m_channels{};
  std::array<bool, 16> m_ampEnable{};    // enable output per flag channel
  std::array<bool, 16> m_ampAlwaysOn{};  // the motor on this channel does not use the enable output
  bool m_resync = true;
};

}  // namespace kelvane::sim
