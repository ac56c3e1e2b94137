#pragma once
// The servo system of the simulated controller: motor states, servo loops and the motor/amplifier/encoder
// physics. The interpreter calls it for every motor command and for the control characters that act on all
// motors; the controller calls servoCycle() once per servo cycle. Commands return 0 when accepted or an error
// number (see docs/command-language.md).
//
// This version keeps each motor's state (killed / open loop with an output / closed loop at a commanded
// position) with no motion; the physics replaces its inside.

#include <array>

#include "machine_state.h"

namespace kelvane::sim {

enum class MotorMode { Killed, OpenLoop, ClosedLoop };

class MotionSystem {
 public:
  explicit MotionSystem(MachineState& state);

  // Motor commands; motor is 1..8.
  int openLoop(int motor, double outputPercent);  // #nO<v>: v % of full output; O0 = zero, amplifier on
  int kill(int motor);                            // #nK
  int closeLoop(int motor);                       // #nJ/: hold the present position
  int jogTo(int motor, double positionCts);       // #nJ=<cts>; #nJ= alone holds the last commanded position
  int jog(int motor, int direction);              // #nJ+ / #nJ- (+1 / -1)
  int home(int motor);                            // #nHM
  int homeZero(int motor);                        // #nHMZ: the present position becomes zero

  double position(int motor) const;        // [cts]
  double followingError(int motor) const;  // [cts]
  double velocity(int motor) const;        // [cts/servo cycle]
  MotorMode mode(int motor) const;
  double outputPercent(int motor) const;  // open-loop output [% of full scale]

  void killAll();  // control character 11
  void abort();    // control character 1: stop moves, hold position in closed loop
  void reset();    // $$$: every motor killed, positions kept as the encoders read them

  void servoCycle();

  // The reading of a resolver-to-digital converter channel, for M-variables defined as TWR:address,channel.
  double resolverReading(int address, int channel) const;

 private:
  struct Motor {
    MotorMode mode = MotorMode::Killed;
    double outputPercent = 0.0;  // [%]
    double positionCts = 0.0;    // actual position [cts]
    double commandedCts = 0.0;   // commanded position in closed loop [cts]
    double homeOffsetCts = 0.0;  // subtracted from the actual position in replies [cts]
  };
  Motor& motor(int n) { return m_motors[static_cast<std::size_t>(n - 1)]; }
  const Motor& motor(int n) const { return m_motors[static_cast<std::size_t>(n - 1)]; }

  MachineState& m_state;
  std::array<Motor, kMotorCount> m_motors{};
};

}  // namespace kelvane::sim
