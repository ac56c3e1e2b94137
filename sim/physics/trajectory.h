#pragma once
// The commanded position of a motor in closed loop between servo cycles: holding, jogging at a speed, or
// moving to a target with a speed and an acceleration limit. Units: counts and servo cycles.

namespace kelvane::sim {

class Trajectory {
 public:
  enum class Kind { Hold, Jog, MoveTo };

  // Hold still at a position (the loop closes there, any motion is dropped).
  void hold(double positionCts);
  // Run at `speed` [cts/cycle] in `direction` (+1/-1), speeding up by `accel` [cts/cycle^2] (0 = at once).
  void jog(int direction, double speed, double accel);
  // Go to `target` [cts], at most `speed` [cts/cycle], accelerating and braking at `accel` (0 = at once).
  void moveTo(double target, double speed, double accel);
  // Brake to a standstill at `accel` from the present motion.
  void stop(double accel);
  // Shift the frame (a new zero): position and target move together.
  void shift(double deltaCts);
  // Hold at once where the command is now (a limit or an abort).
  void freeze() { hold(m_position); }

  // One servo cycle; returns the new commanded position.
  double advance();

  double position() const { return m_position; }
  double velocity() const { return m_velocity; }  // [cts/cycle]
  Kind kind() const { return m_kind; }
  bool moving() const { return m_kind != Kind::Hold || m_velocity != 0.0; }

 private:
  Kind m_kind = Kind::Hold;
  double m_position = 0;  // [cts]
  double m_velocity = 0;  // [cts/cycle]
  double m_target = 0;    // [cts]
  double m_speed = 0;     // [cts/cycle]
  double m_accel = 0;     // [cts/cycle^2]; 0 = unlimited
};

}  // namespace kelvane::sim
