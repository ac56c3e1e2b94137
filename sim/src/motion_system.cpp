#include "motion_system.h"

namespace kelvane::sim {

MotionSystem::MotionSystem(MachineState& state) : m_state(state) {}

int MotionSystem::openLoop(int n, double outputPercent) {
  motor(n).mode = MotorMode::OpenLoop;
  motor(n).outputPercent = outputPercent;
  return 0;
}

int MotionSystem::kill(int n) {
  motor(n).mode = MotorMode::Killed;
  motor(n).outputPercent = 0.0;
  return 0;
}

int MotionSystem::closeLoop(int n) {
  Motor& m = motor(n);
  m.mode = MotorMode::ClosedLoop;
  m.outputPercent = 0.0;
  m.commandedCts = m.positionCts;
  return 0;
}

int MotionSystem::jogTo(int n, double positionCts) {
  Motor& m = motor(n);
  m.mode = MotorMode::ClosedLoop;
  m.commandedCts = positionCts + m.homeOffsetCts;
  return 0;
}

int MotionSystem::jog(int n, int /*direction*/) {
  return closeLoop(n);
}

int MotionSystem::home(int n) {
  Motor& m = motor(n);
  m.mode = MotorMode::ClosedLoop;
  m.homeOffsetCts = m.positionCts;
  m.commandedCts = m.positionCts;
  return 0;
}

int MotionSystem::homeZero(int n) {
  Motor& m = motor(n);
  m.homeOffsetCts = m.positionCts;
  m.commandedCts = m.positionCts;
  return 0;
}

double MotionSystem::position(int n) const {
  return motor(n).positionCts - motor(n).homeOffsetCts;
}

double MotionSystem::followingError(int n) const {
  const Motor& m = motor(n);
  return m.mode == MotorMode::ClosedLoop ? m.commandedCts - m.positionCts : 0.0;
}

double MotionSystem::velocity(int) const {
  return 0.0;
}

MotorMode MotionSystem::mode(int n) const {
  return motor(n).mode;
}

double MotionSystem::outputPercent(int n) const {
  return motor(n).outputPercent;
}

void MotionSystem::killAll() {
  for (int n = 1; n <= kMotorCount; ++n) kill(n);
}

void MotionSystem::abort() {
  for (Motor& m : m_motors) {
    if (m.mode == MotorMode::ClosedLoop) m.commandedCts = m.positionCts;
  }
}

void MotionSystem::reset() {
  for (Motor& m : m_motors) {
    m.mode = MotorMode::Killed;
    m.outputPercent = 0.0;
    m.homeOffsetCts = 0.0;
    m.commandedCts = m.positionCts;
  }
}

void MotionSystem::servoCycle() {}

double MotionSystem::resolverReading(int, int) const {
  return 0.0;
}

}  // namespace kelvane::sim
