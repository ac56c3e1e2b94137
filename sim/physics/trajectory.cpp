#include "physics/trajectory.h"

#include <algorithm>
#include <cmath>

namespace kelvane::sim {

namespace {

// The change of velocity allowed in one cycle (unlimited when accel is 0).
double limitStep(double wanted, double accel) {
  return accel > 0 ? std::clamp(wanted, -accel, accel) : wanted;
}

}  // namespace

void Trajectory::hold(double positionCts) {
  m_kind = Kind::Hold;
  m_position = positionCts;
  m_velocity = 0;
}

void Trajectory::jog(int direction, double speed, double accel) {
  m_kind = Kind::Jog;
  m_speed = direction * std::abs(speed);
  m_accel = std::abs(accel);
}

void Trajectory::moveTo(double target, double speed, double accel) {
  m_kind = Kind::MoveTo;
  m_target = target;
  m_speed = std::abs(speed);
  m_accel = std::abs(accel);
}

void Trajectory::stop(double accel) {
  m_kind = Kind::Jog;
  m_speed = 0;
  m_accel = std::abs(accel);
}

void Trajectory::shift(double deltaCts) {
  m_position += deltaCts;
  m_target += deltaCts;
}

double Trajectory::advance() {
  switch (m_kind) {
    case Kind::Hold:
      m_velocity = 0;
      break;
    case Kind::Jog:
      m_velocity += limitStep(m_speed - m_velocity, m_accel);
      m_position += m_velocity;
      if (m_speed == 0 && m_velocity == 0) m_kind = Kind::Hold;
      break;
    case Kind::MoveTo: {
      const double distance = m_target - m_position;
      // Close enough to stop within one cycle: arrive.
      const bool arrive = m_accel > 0 ? std::abs(distance) <= std::max(std::abs(m_velocity), m_accel) &&
                                            std::abs(m_velocity) <= 2 * m_accel
                                      : std::abs(distance) <= m_speed;
      if (arrive) {
        hold(m_target);
        break;
      }
      // The fastest speed from which the distance left after this cycle's step still suffices to brake in
      // whole cycles: v^2 / 2a + v / 2 <= distance.
      const double a = m_accel;
      const double reachable =
          a > 0 ? -a / 2 + std::sqrt(a * a / 4 + 2 * a * std::abs(distance)) : std::abs(distance);
      const double wanted = std::copysign(std::min(m_speed, reachable), distance);
      m_velocity += limitStep(wanted - m_velocity, m_accel);
      m_position += m_velocity;
      break;
    }
  }
  return m_position;
}

}  // namespace kelvane::sim
