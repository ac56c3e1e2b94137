#include "physics/servo_law.h"

#include <algorithm>
#include <cmath>

namespace kelvane::sim {

namespace {
constexpr double k2pow19 = 524288.0;
constexpr double k2pow23 = 8388608.0;
}  // namespace

double ServoLaw::update(const ServoGains& g, const ServoInput& in) {
  // The integrator sums the integral action itself (each update's error weighted by the gains in force),
  // not the bare error: a change of Ix30 or Ix33 acts on errors from then on and never rescales what was
  // summed before, and while Ix33 is 0 nothing is summed. Switching integral action on therefore starts from
  // nothing, however long an error has stood.
  const bool integrate = g.ix34 != 1 || in.commandVelocity == 0.0;
  const double previousAction = m_integralAction;
  if (integrate) m_integralAction += g.ix30 / k2pow19 * g.ix08 * g.ix33 / k2pow23 * in.followingError;

  const double pid = g.ix30 / k2pow19 *
                         (g.ix08 * in.followingError - g.ix09 * g.ix31 * in.actualVelocity / 128.0 +
                          g.ix08 * (g.ix32 * in.commandVelocity + g.ix35 * in.commandAccel) / 128.0) +
                     m_integralAction;

  double filtered = pid + g.ix36 * m_in1 + g.ix37 * m_in2 - g.ix38 * m_out1 - g.ix39 * m_out2;
  // An unstable filter (a pole outside the unit circle) would grow without bound; the output clamp limits
  // the motor, and restarting the history keeps the numbers finite.
  if (!std::isfinite(filtered) || std::abs(filtered) > 1e12) {
    m_in1 = m_in2 = m_out1 = m_out2 = 0;
    filtered = std::isfinite(pid) ? pid : 0.0;
  }
  m_in2 = m_in1;
  m_in1 = pid;
  m_out2 = m_out1;
  m_out1 = filtered;

  double friction = 0;
  if (in.commandVelocity > 0) friction = g.ix68;
  if (in.commandVelocity < 0) friction = -g.ix68;

  const double unclamped = filtered + friction + g.ix29 + in.extraOffset;
  const double limit = std::abs(g.ix69);
  const double out = std::clamp(unclamped, -limit, limit);
  // Saturated: stop integrating, or the integrator winds up and the motor overshoots when it comes out.
  if (out != unclamped) m_integralAction = previousAction;
  return out;
}

void ServoLaw::reset() {
  m_integralAction = 0;
  m_in1 = m_in2 = m_out1 = m_out2 = 0;
}

}  // namespace kelvane::sim
