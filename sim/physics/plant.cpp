#include "physics/plant.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "physics/saturating_cast.h"

namespace kelvane::sim {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

double sign(double v) {
  return v > 0 ? 1.0 : (v < 0 ? -1.0 : 0.0);
}

// Held-input motion under viscous friction, v' = a - f v, solved exactly over t. g = (1 - e^(-ft))/f is the
// time the start speed acts for, q = (t - g)/f the time squared the acceleration acts for; both by their
// series where ft is so small that the closed form would cancel.
void viscousFlow(double& x, double& v, double a, double f, double t) {
  const double ft = f * t;
  double g = 0.0, q = 0.0;
  if (ft < 1e-3) {
    g = t * (1.0 - ft / 2.0 + ft * ft / 6.0 - ft * ft * ft / 24.0);
    q = t * t * (0.5 - ft / 6.0 + ft * ft / 24.0);
  } else {
    g = -std::expm1(-ft) / f;
    q = (t - g) / f;
  }
  x += v * g + a * q;
  v += (a - f * v) * g;
}

// One step of v' = drive - f v - c sign(v), integrated exactly with the drive held, with stiction: a motor at
// rest stays at rest while |drive| <= c, and one that friction brings to a stop within the step stops there
// (and starts the other way only when the drive overcomes c). Integrating Coulomb and viscous friction
// together keeps the running friction at c at every step size.
void frictionStep(double& x, double& v, double drive, double f, double c, double dt) {
  double t = dt;
  for (int piece = 0; piece < 3 && t > 0.0; ++piece) {
    double direction = sign(v);
    if (v == 0.0) {
      if (std::abs(drive) <= c) return;
      direction = sign(drive);
    }
    const double a = drive - c * direction;
    if (v != 0.0 && a * direction < 0.0) {
      // Slowing down towards a speed of the other sign: where does it pass zero?
      const double y = -f * v / a;
      const double tStop = f * t < 1e-12 ? -v / a : std::log1p(y) / f;
      if (tStop < t) {
        viscousFlow(x, v, a, f, tStop);
        v = 0.0;
        t -= tStop;
        continue;
      }
    }
    viscousFlow(x, v, a, f, t);
    return;
  }
}

}  // namespace

double PlantParams::commutationCycleCts() const {
  if (linear) return countsPerPolePair > 0 ? countsPerPolePair : countsPerRev;
  const int pairs = std::max(1, poles / 2);
  return countsPerRev / pairs;
}

MotorPlant::MotorPlant(PlantParams params) : m_p(std::move(params)) {
  m_x = m_xLoad = m_p.initialPositionCts;
}

void MotorPlant::setPosition(double cts) {
  m_xLoad += cts - m_x;
  m_x = cts;
}

double MotorPlant::electricalAngle(double x) const {
  return m_p.electricalAngleAtZeroDeg * std::numbers::pi / 180.0 + kTwoPi * x / m_p.commutationCycleCts();
}

std::complex<double> MotorPlant::currentVector(const AmpInput& in) const {
  const double ia = m_p.outputSign * (in.phaseA + m_p.inputOffsetOutput);
  const double ib = m_p.outputSign * (in.phaseB + m_p.inputOffsetBOutput);
  const double ic = -(ia + ib);
  const std::complex<double> w = std::polar(1.0, m_p.phaseOrder * kTwoPi / 3.0);
  return (2.0 / 3.0) * (ia + ib * w + ic * w * w);
}

double MotorPlant::driveAcceleration(const AmpInput& in, double x, double v) const {
  if (!in.enabled || m_p.ampFault) return 0.0;
  double drive = 0.0;
  switch (m_p.kind) {
    case MotorKind::DcBrush:
      drive = m_p.gain * m_p.outputSign * (in.phaseA + m_p.inputOffsetOutput);
      break;
    case MotorKind::Brushless: {
      // Torque from the current vector's component in quadrature with the rotor's magnet axis.
      const std::complex<double> i = currentVector(in);
      const double th = electricalAngle(x);
      drive = m_p.gain * (i.imag() * std::cos(th) - i.real() * std::sin(th));
      break;
    }
    case MotorKind::Induction: {
      const std::complex<double> i = currentVector(in);
      drive = m_p.gain / m_p.ratedMagnetizingOutput * (std::conj(m_flux) * i).imag();
      break;
    }
  }
  if (m_p.maxSpeedCtsPerS > 0) {
    // The amplifier runs out of voltage as the winding's frequency rises: for an induction motor that is the
    // field's (synchronous) speed, which a high slip drives up ahead of the rotor.
    const double speed = m_p.kind == MotorKind::Induction ? m_fieldSpeed : v;
    if (drive * speed > 0) drive *= std::max(0.0, 1.0 - std::abs(speed) / m_p.maxSpeedCtsPerS);
  }
  return drive;
}

void MotorPlant::updateFlux(const AmpInput& in, double dt) {
  const std::complex<double> i = (in.enabled && !m_p.ampFault) ? currentVector(in) : std::complex<double>{};
  const double wr = kTwoPi * m_v / m_p.commutationCycleCts();  // rotor electrical speed [rad/s]
  const double tr = std::max(1e-6, m_p.rotorTimeConstantS);
  // psi' = (i - psi)/tr + j wr psi, split: the flux turns with the rotor exactly (an approximate rotation
  // would lose flux at speed), then relaxes towards the current.
  m_flux *= std::polar(1.0, wr * dt);
  m_flux = i + (m_flux - i) * std::exp(-dt / tr);
  // How fast the current vector turns, as a speed of the shaft [cts/s].
  if (std::abs(i) > 0 && std::abs(m_lastCurrent) > 0 && dt > 0) {
    m_fieldSpeed = std::arg(i / m_lastCurrent) / dt * m_p.commutationCycleCts() / kTwoPi;
  } else {
    m_fieldSpeed = m_v;
  }
  m_lastCurrent = i;
}

void MotorPlant::stepRigid(const AmpInput& in, double dt) {
  const double coulomb = m_p.gain * m_p.coulombOutput;
  // A commutated motor's torque depends on where the rotor stands: a held current vector is a stiff spring,
  // so it takes sub-steps. The drive is the mean of its values at the start and at a predicted end (Heun),
  // which keeps such a spring from gaining energy; friction is integrated exactly with that drive held.
  const int steps = m_p.kind == MotorKind::DcBrush ? 1 : 4;
  const double h = dt / steps;
  for (int s = 0; s < steps; ++s) {
    const double d0 = driveAcceleration(in, m_x, m_v);
    double xp = m_x, vp = m_v;
    frictionStep(xp, vp, d0, m_p.viscousPerS, coulomb, h);
    const double d1 = driveAcceleration(in, xp, vp);
    frictionStep(m_x, m_v, 0.5 * (d0 + d1), m_p.viscousPerS, coulomb, h);
  }
  m_xLoad = m_x;
  m_vLoad = m_v;
}

void MotorPlant::stepVelocityMode(const AmpInput& in, double dt) {
  if (!in.enabled || m_p.ampFault) {
    stepRigid(in, dt);
    return;
  }
  // The amplifier's own velocity loop: first order towards gain x input, integrated exactly.
  const double target = m_p.gain * m_p.outputSign * (in.phaseA + m_p.inputOffsetOutput);
  const double tau = std::max(1e-6, m_p.velocityTimeConstantS);
  const double decay = std::exp(-dt / tau);
  m_x += target * dt + (m_v - target) * tau * (1.0 - decay);
  m_v = target + (m_v - target) * decay;
  m_xLoad = m_x;
  m_vLoad = m_v;
}

void MotorPlant::stepWithLoad(const AmpInput& in, double dt) {
  const double r = m_p.loadInertiaRatio;
  const double w = kTwoPi * m_p.resonanceHz;
  const double k1 = w * w * r / (1.0 + r), k2 = k1 / r;  // spring [1/s^2] on motor and on load
  const double c1 = 2.0 * m_p.resonanceDamping * w * r / (1.0 + r), c2 = c1 / r;
  const double coulomb = m_p.gain * m_p.coulombOutput;
  const int steps = std::max(1, saturatingCast<int>(std::ceil(w * dt / 0.05)));
  const double h = dt / steps;
  for (int s = 0; s < steps; ++s) {
    const double stretch = m_x - m_xLoad, rate = m_v - m_vLoad;
    double drive = m_p.ampMode == AmpMode::Torque ? driveAcceleration(in, m_x, m_v) : 0.0;
    drive -= k1 * stretch + c1 * rate;
    frictionStep(m_x, m_v, drive, m_p.viscousPerS, coulomb, h);
    m_vLoad += (k2 * stretch + c2 * rate) * h;
    m_xLoad += m_vLoad * h;
  }
}

void MotorPlant::step(const AmpInput& in, double dtS) {
  const double before = m_x;
  if (m_p.kind == MotorKind::Induction) updateFlux(in, dtS);
  if (m_p.loadInertiaRatio > 0 && m_p.resonanceHz > 0) {
    stepWithLoad(in, dtS);
  } else if (m_p.ampMode == AmpMode::Velocity) {
    stepVelocityMode(in, dtS);
  } else {
    stepRigid(in, dtS);
  }
  detectIndex(before, m_x);
}

void MotorPlant::detectIndex(double from, double to) {
  m_indexSeen = false;
  if (!m_p.indexPulse || from == to) return;
  const double period = m_p.linear ? 0.0 : m_p.countsPerRev;
  double mark = 0;
  if (period > 0) {
    const double kFrom = std::floor((from - m_p.indexPositionCts) / period);
    const double kTo = std::floor((to - m_p.indexPositionCts) / period);
    if (kFrom == kTo) return;
    mark = m_p.indexPositionCts + std::max(kFrom, kTo) * period;
  } else {
    mark = m_p.indexPositionCts;
    if ((from < mark) == (to < mark)) return;
  }
  m_indexSeen = true;
  m_indexEdges = m_p.encoderDirection * mark;
}

int MotorPlant::resolverReading() const {
  if (!m_p.resolver) return 0;
  const double turns = m_p.encoderDirection * m_x / m_p.countsPerRev;
  const double fraction = turns - std::floor(turns);
  return saturatingCast<int>(std::floor(fraction * m_p.resolverCountsPerRev));
}

}  // namespace kelvane::sim
