#pragma once
// One motor with its amplifier, encoder and switches: the physics the servo system drives. Positions are in
// quadrature edges (x4 counts) of the motor's encoder, measured in the motor's own positive direction.

#include <complex>
#include <optional>
#include <string>

namespace kelvane::sim {

enum class MotorKind { DcBrush, Brushless, Induction };
enum class AmpMode { Torque, Velocity };

// Every parameter of one motor, in one table. Units are in the names; "output unit" is one count of the
// controller's 16-bit output (32767 = full scale).
struct PlantParams {
  MotorKind kind = MotorKind::DcBrush;
  AmpMode ampMode = AmpMode::Torque;
  // Torque mode: acceleration of the motor alone per output unit [cts/s^2]; velocity mode: speed per output
  // unit [cts/s]. With a load on a spring the rigid-body torque-mode gain is gain / (1 + loadInertiaRatio).
  double gain = 20000.0;
  double velocityTimeConstantS = 0.01;  // velocity-mode amplifier [s]
  double viscousPerS = 0.0;             // deceleration per speed [1/s]
  double coulombOutput = 0.0;           // output that just overcomes Coulomb friction [output units]
  double maxSpeedCtsPerS = 0.0;         // speed at which the amplifier runs out of voltage; 0 = none
  // Optional compliant load: second mass on a spring (a resonance).
  double loadInertiaRatio = 0.0;  // load inertia / motor inertia; 0 = rigid
  double resonanceHz = 0.0;       // free-free resonance of the two masses
  double resonanceDamping = 0.02;
  bool encoderOnLoad = false;      // the encoder measures the load (a scale on the table), not the motor   //
                                   // damping ratio of that resonance
  double inputOffsetOutput = 0.0;  // amplifier input offset (bias) [output units], phase A
  double inputOffsetBOutput = 0.0;  // the same for phase B of a commutated motor
  int outputSign = 1;               // -1: the amplifier turns the motor backwards for a positive input
  // Encoder and geometry.
  double countsPerRev = 4000.0;  // x4 counts per revolution (rotary)
  bool linear = false;
  double countsPerPolePair = 0.0;         // x4 counts per commutation cycle (linear)
  int poles = 4;                          // rotary: magnetic poles
  int phaseOrder = 1;                     // +1: phases A-B-C, -1: A-C-B
  double electricalAngleAtZeroDeg = 0.0;  // rotor's electrical angle at position 0
  int encoderDirection = 1;               // -1: the encoder counts down when the motor turns positive
  bool indexPulse = true;
  double indexPositionCts = 0.0;  // index pulse once per revolution at this position (mod countsPerRev)
  // Induction motor: rotor flux follows the current with this time constant; at full flux (the magnetizing
  // current ratedMagnetizingOutput) a torque current of one output unit gives `gain`.
  double rotorTimeConstantS = 0.25;
  double ratedMagnetizingOutput = 1000.0;
  // Absolute resolver (read through a TWR: M-variable).
  bool resolver = false;
  double resolverCountsPerRev = 4096.0;
  int resolverAddress = 0;  // converter multiplexer address and channel
  int resolverChannel = 0;
  // Switches [cts]: active at and beyond the position.
  std::optional<double> positiveLimitCts;
  std::optional<double> negativeLimitCts;
  std::optional<double> homeFlagCts;  // home flag is high at and above this position
  // Amplifier fault: state, and the level its fault line shows when faulted.
  bool ampFault = false;
  bool ampFaultHighTrue = false;  // false: the line goes low on a fault (and is high otherwise)
  double initialPositionCts = 0.0;
  // Wiring: encoder channel, flag channel and DAC (16-bit register address); 0 = the motor's own.
  int encoderChannel = 0;
  int flagChannel = 0;
  int dacAddress = 0;

  double commutationCycleCts() const;  // x4 counts per electrical cycle
};

// What the amplifier receives during one servo cycle.
struct AmpInput {
  double phaseA = 0;  // [output units]: the single output of a DC brush or velocity amplifier, or phase A
  double phaseB = 0;  // [output units]: phase B of a commutated motor
  bool enabled = false;
};

class MotorPlant {
 public:
  MotorPlant() : MotorPlant(PlantParams{}) {}
  explicit MotorPlant(PlantParams params);

  // Advances the physics by dt seconds with the amplifier input held.
  void step(const AmpInput& in, double dtS);

  const PlantParams& params() const { return m_p; }
  PlantParams& params() { return m_p; }

  double position() const { return m_x; }          // [cts], motor side
  double velocity() const { return m_v; }          // [cts/s]
  double loadPosition() const { return m_xLoad; }  // [cts]
  double encoderEdges() const {
    return m_p.encoderDirection * (m_p.encoderOnLoad ? m_xLoad : m_x);
  }  // what the encoder has counted

  // Index pulse seen during the last step, and the encoder edge count at which it was.
  bool indexSeen() const { return m_indexSeen; }
  double indexEdges() const { return m_indexEdges; }

  bool positiveLimit() const { return m_p.positiveLimitCts && m_x >= *m_p.positiveLimitCts; }
  bool negativeLimit() const { return m_p.negativeLimitCts && m_x <= *m_p.negativeLimitCts; }
  bool homeFlag() const { return m_p.homeFlagCts && m_x >= *m_p.homeFlagCts; }
  bool faultLineHigh() const { return m_p.ampFault == m_p.ampFaultHighTrue; }

  int resolverReading() const;
  std::complex<double> rotorFlux() const { return m_flux; }
  void setPosition(double cts);

 private:
  double driveAcceleration(const AmpInput& in, double x, double v) const;
  void stepRigid(const AmpInput& in, double dt);
  void stepVelocityMode(const AmpInput& in, double dt);
  void stepWithLoad(const AmpInput& in, double dt);
  void updateFlux(const AmpInput& in, double dt);
  std::complex<double> currentVector(const AmpInput& in) const;
  double electricalAngle(double x) const;
  void detectIndex(double from, double to);

  PlantParams m_p;
  double m_x = 0, m_v = 0;          // motor [cts], [cts/s]
  double m_xLoad = 0, m_vLoad = 0;  // load [cts], [cts/s]
  std::complex<double> m_flux{};    // induction rotor flux [output units of magnetizing current]
  std::complex<double> m_lastCurrent{};
  double m_fieldSpeed = 0;  // induction: speed of the current vector [cts/s]
  bool m_indexSeen = false;
  double m_indexEdges = 0;
};

}  // namespace kelvane::sim
