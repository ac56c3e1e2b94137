/*
 * Checks newly written position-loop gains with a step out and back on the motor. run computes the
 * design's step figures and sizes and times the step from Ix08, Ix30, Ix11 and the request. It
 * runs the step under a MotorRun that hands back the test program and I5, uploads the gathered
 * positions into the shared GatheredData, and judges them with measureStepOutAndBack. A kill,
 * timeout, unusable data, growing swing or excessive overshoot gives Unstable and writes the
 * previous gains back; otherwise the figures choose Met or Off.
 */
#include "tuning/gain_verification.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "commissioning/gathered_data.h"
#include "commissioning/gathered_data_upload.h"
#include "link/command_text.h"
#include "link/controller_link.h"
#include "link/dialogs.h"
#include "link/motor_run.h"
#include "tuning/tuning_common.h"
#include "tuning/tuning_texts.h"

namespace kelvane::tuning {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kOvershootPoints =
    3;  // the achieved overshoot may differ from the design by this many points
constexpr double kPeakTimeShare = 0.15;

// NaN shows as "-", and other values are rounded to one decimal, so 16.27 becomes "16.3 %".
std::string figure(double value, const char* unit) {
  if (std::isnan(value)) return "-";
  return plainNumber(std::round(value * 10) / 10) + unit;
}

}  // namespace

StepFigures designFigures(double bandwidthHz, double damping, double integralRadPerS) {
  StepFigures f;
  const double wn = 2 * std::numbers::pi * bandwidthHz;
  f.finalPercent = 100;
  // Without integral action the second-order figures apply: zeta 0.5 at 10 Hz gives 16.3 %
  // overshoot, a 57.7 ms peak time and 127.3 ms settling. At zeta 1 or more there is no peak, and
  // settling uses zeta 1.
  if (integralRadPerS <= 0) {
    if (damping < 1) {
      const double root = std::sqrt(1 - damping * damping);
      f.overshootPercent = 100 * std::exp(-std::numbers::pi * damping / root);
      f.peakTimeMs = 1000 * std::numbers::pi / (wn * root);
    } else {
      f.peakTimeMs = kNaN;
    }
    f.settlingTimeMs = 1000 * 4 / (std::min(damping, 1.0) * wn);
    return f;
  }
  // With integral action the design places a third pole at -wi, and the integral leaves a zero:
  // (S s + wn^2 wi) / ((s^2 + 2 zeta wn s + wn^2)(s + wi)), S = wn^2 + 2 zeta wn wi. Its step, integrated.
  const double wi = integralRadPerS;
  // The denominator's coefficients. a1 equals S and a0 equals wn^2 wi, so y below applies the
  // numerator to the state.
  const double a2 = 2 * damping * wn + wi, a1 = wn * wn + 2 * damping * wn * wi, a0 = wn * wn * wi;
  // Gives 500 fourth-order Runge-Kutta steps per radian of the faster of wn and wi.
  const double dt = 0.002 / std::max(wn, wi);
  // Twenty time constants of the slower of the loop and the integral, but no more than a thousand of the
  // loop: a slight integral's pole is slow, its residue tiny, and its span would take hundreds of millions of
  // steps.
  const double duration = std::min(20 / std::min(damping * wn, wi), 1000 / (damping * wn));
  double z1 = 0, z2 = 0, z3 = 0, peak = 0, peakAt = 0, lastOutside = 0;
  // z1 is the state of 1/(s^3 + a2 s^2 + a1 s + a0) driven by a unit step; z2 and z3 are its first
  // and second derivatives.
  auto derivative = [&](double x1, double x2, double x3, double& d1, double& d2, double& d3) {
    d1 = x2;
    d2 = x3;
    d3 = 1 - a0 * x1 - a1 * x2 - a2 * x3;
  };
  for (double t = 0; t < duration; t += dt) {
    double k[4][3];
    derivative(z1, z2, z3, k[0][0], k[0][1], k[0][2]);
    derivative(z1 + dt / 2 * k[0][0], z2 + dt / 2 * k[0][1], z3 + dt / 2 * k[0][2], k[1][0], k[1][1],
               k[1][2]);
    derivative(z1 + dt / 2 * k[1][0], z2 + dt / 2 * k[1][1], z3 + dt / 2 * k[1][2], k[2][0], k[2][1],
               k[2][2]);
    derivative(z1 + dt * k[2][0], z2 + dt * k[2][1], z3 + dt * k[2][2], k[3][0], k[3][1], k[3][2]);
    z1 += dt / 6 * (k[0][0] + 2 * k[1][0] + 2 * k[2][0] + k[3][0]);
    z2 += dt / 6 * (k[0][1] + 2 * k[1][1] + 2 * k[2][1] + k[3][1]);
    z3 += dt / 6 * (k[0][2] + 2 * k[1][2] + 2 * k[2][2] + k[3][2]);
    const double y = a0 * z1 + a1 * z2;
    // peakAt and lastOutside are times at the end of the step just taken. Settling is the last
    // moment y lay outside the 2 % band around 1.
    if (y > peak) {
      peak = y;
      peakAt = t + dt;
    }
    if (std::fabs(y - 1) > 0.02) lastOutside = t + dt;
  }
  f.overshootPercent = std::max(0.0, 100 * (peak - 1));
  // A peak under 0.2 % counts as no peak.
  f.peakTimeMs = f.overshootPercent > 0.2 ? 1000 * peakAt : kNaN;
  f.settlingTimeMs = 1000 * lastOutside;
  return f;
}

StepFigures measureStep(const std::vector<float>& commanded, const std::vector<float>& actual,
                        double sampleMs, bool& growing) {
  StepFigures f;
  growing = false;
  const size_t n = std::min(commanded.size(), actual.size());
  // Fewer than eight samples, or a command change under one count, leave every figure NaN.
  if (n < 8) return {kNaN, kNaN, kNaN, kNaN};
  size_t start = 0;
  while (start + 1 < n && std::fabs(commanded[start + 1] - commanded[0]) < 0.5) ++start;
  const double origin = actual[start];
  const double size = double(commanded[n - 1]) - double(commanded[0]);
  if (std::fabs(size) < 1) return {kNaN, kNaN, kNaN, kNaN};
  const double sign = size > 0 ? 1 : -1;
  // The sign flip measures a negative step like a positive one.
  auto travelled = [&](size_t k) { return sign * (double(actual[k]) - origin); };
  // final averages the last tenth: with 100 samples, samples 90 to 99.
  const size_t tail = n - n / 10;
  double final = 0;
  for (size_t k = tail; k < n; ++k) final += travelled(k);
  final /= double(n - tail);
  f.finalPercent = 100 * final / std::fabs(size);
  size_t peakAt = start;
  for (size_t k = start; k < n; ++k)
    if (travelled(k) > travelled(peakAt)) peakAt = k;
  // Overshoot is relative to the travelled final value, not the command, and the floor avoids
  // dividing by zero.
  const double reference = std::max(std::fabs(final), 1e-9);
  f.overshootPercent = std::max(0.0, 100 * (travelled(peakAt) - final) / reference);
  f.peakTimeMs = f.overshootPercent > 0.2 ? double(peakAt - start) * sampleMs : kNaN;
  size_t lastOutside = start;
  for (size_t k = start; k < n; ++k)
    if (std::fabs(travelled(k) - final) > 0.02 * reference) lastOutside = k;
  // A last excursion inside the averaging tail means the response never settled, reported as NaN.
  f.settlingTimeMs = lastOutside >= tail ? kNaN : double(lastOutside + 1 - start) * sampleMs;
  // The swing about the final value over the third and the last quarter of the record after the step.
  auto swing = [&](size_t from, size_t to) {
    double most = 0;
    for (size_t k = from; k < to; ++k) most = std::max(most, std::fabs(travelled(k) - final));
    return most;
  };
  const size_t span = n - start;
  const double middle = swing(start + span / 2, start + 3 * span / 4);
  const double late = swing(start + 3 * span / 4, n);
  // Growing needs the last quarter to swing more than 1.2 times the third quarter and more than 5
  // % of the step.
  growing = late > 1.2 * middle && late > 0.05 * std::fabs(size);
  return f;
}

namespace {

// The last sample before the command leaves its far end to return (the record's size when it never returns).
size_t returnOf(const std::vector<float>& commanded) {
  const size_t n = commanded.size();
  if (n < 2) return n;
  size_t far = 0;
  for (size_t k = 0; k < n; ++k)
    if (std::fabs(commanded[k] - commanded[0]) > std::fabs(commanded[far] - commanded[0])) far = k;
  size_t last = far;
  while (last + 1 < n && std::fabs(commanded[last + 1] - commanded[far]) < 0.5) ++last;
  // When the plateau at the far end runs to the record's end there is no return, and n is given.
  return last + 1 < n ? last : n;
}

}  // namespace

StepFigures measureStepOutAndBack(const std::vector<float>& commanded, const std::vector<float>& actual,
                                  double sampleMs, const StepFigures& design, bool& growing) {
  const size_t n = std::min(commanded.size(), actual.size());
  const size_t split = returnOf({commanded.begin(), commanded.begin() + long(n)});
  // With no return, the whole record is judged as one step.
  if (split >= n) return measureStep(commanded, actual, sampleMs, growing);
  bool growingOut = false, growingBack = false;
  const StepFigures out = measureStep({commanded.begin(), commanded.begin() + long(split)},
                                      {actual.begin(), actual.begin() + long(split)}, sampleMs, growingOut);
  const StepFigures back =
      measureStep({commanded.begin() + long(split), commanded.begin() + long(n)},
                  {actual.begin() + long(split), actual.begin() + long(n)}, sampleMs, growingBack);
  growing = growingOut || growingBack;
  // If one half is unusable, the other is taken. If both are usable, the one further from the
  // design's overshoot wins, and a tie keeps the outward step.
  if (std::isnan(out.overshootPercent)) return back;
  if (std::isnan(back.overshootPercent)) return out;
  const auto offBy = [&](const StepFigures& f) {
    return std::fabs(f.overshootPercent - design.overshootPercent);
  };
  return offBy(back) > offBy(out) ? back : out;
}

std::vector<std::string> VerificationResult::lines() const {
  std::vector<std::string> out;
  if (verdict == Verdict::Stopped) {
    out.push_back("Verification step stopped: the motor was killed. The gains were not judged.");
    return out;
  }
  if (verdict == Verdict::NotRun) {
    out.push_back("Verification step not run" + (reason.empty() ? std::string(".") : ": " + reason));
    return out;
  }
  out.push_back("Verification step of " + std::to_string(sizeCts) + " counts out and back, " +
                std::to_string(timeMs) +
                " ms each way: achieved on the way farther from the design (design)");
  out.push_back("Overshoot " + figure(achieved.overshootPercent, " %") + " (" +
                figure(design.overshootPercent, " %") + ")");
  out.push_back("Peak time " + figure(achieved.peakTimeMs, " ms") + " (" + figure(design.peakTimeMs, " ms") +
                ")");
  out.push_back("Settling time (2 %) " + figure(achieved.settlingTimeMs, " ms") + " (" +
                figure(design.settlingTimeMs, " ms") + ")");
  out.push_back("End of the step " + figure(achieved.finalPercent, " %") + " of the command");
  switch (verdict) {
    case Verdict::Met:
      out.push_back("The loop meets its design.");
      break;
    case Verdict::Off:
      out.push_back("The loop is stable but does not meet its design.");
      break;
    case Verdict::Unstable:
      out.push_back("Unstable: " + reason + (rolledBack ? " The previous gains are back in place." : ""));
      break;
    case Verdict::NotRun:
    case Verdict::Stopped:
      break;
  }
  return out;
}

GainVerification::GainVerification(link::ControllerLink& link, commissioning::GatherReader& reader,
                                   commissioning::GatheredData& data)
    : m_link(link), m_reader(reader), m_data(data) {}

bool GainVerification::waitForStep(int timeMs) {
  auto& waiter = m_link.waiter();
  // run passes twice the step time, so a 300 ms step waits up to 8 x 600 + 2000 = 6800 ms.
  const int64_t deadline = waiter.nowMs() + 8 * int64_t(timeMs) + 2000;
  while (waiter.nowMs() < deadline) {
    m_link.SendCommand("P996");
    // The step counts as finished once P996 reads 123 or -123. Polling is every 2 ms, with events
    // processed in between.
    if (std::fabs(m_link.replyValue()) == 123) return true;
    waiter.processEvents();
    if (m_link.motionBlocked()) return false;  // killed: the program would run on to its end
    waiter.sleepMs(2);
  }
  return false;
}

bool GainVerification::rollBack(const VerificationRequest& r) {
  // Every result row is written, the first six as typed and the rest as decimals. Only the first
  // six are read back, and an unparsable or differing one makes this false.
  for (int row = 0; row < kResultRows; ++row) {
    const auto i = static_cast<size_t>(row);
    const std::string value = row < 6 ? r.before[i] : link::PointDecimal(r.before[i]);
    m_link.SendCommand(link::IVariableName(r.motor, kResultSuffixes[i]) + "=" + value);
  }
  for (int row = 0; row < 6; ++row) {
    const auto i = static_cast<size_t>(row);
    const auto wanted = parseNumber(r.before[i]);
    if (!wanted || readLongIVariable(m_link, r.motor * 100 + kResultSuffixes[i], -1) != std::lround(*wanted))
      return false;
  }
  return true;
}

void GainVerification::rollBackAndTell(const VerificationRequest& r, VerificationResult& result,
                                       const std::string& head, const std::string& tail) {
  result.rolledBack = rollBack(r);
  m_link.dialogs().ShowMessage(
      head + result.reason + " The gains from before were " +
          (result.rolledBack ? "written back" : "written back, but reading them back did not match") + tail,
      texts::kFailure, link::style::kStop);
}

VerificationResult GainVerification::run(const VerificationRequest& r) {
  VerificationResult result;
  result.design = designFigures(r.bandwidthHz, r.damping, r.integralRadPerS);
  // With no controller open, only the design figures are filled.
  if (!m_link.isOpen()) return result;
  const int m = r.motor;
  const double ix08 = readLongIVariable(m_link, m * 100 + 8, 96);
  const double ix30 = readLongIVariable(m_link, m * 100 + 30, 0);
  const double ix11 = readLongIVariable(m_link, m * 100 + 11, 32000);
  // The step's first output equals the excitation the motor already took; it stays inside the travel and
  // well inside the fatal following error.
  const double kp = ix30 * ix08 / 524288.0;  // [output units per count]
  // kp turns the output excitation into counts: Ix30 2000 and Ix08 96 give kp = 0.366, so 200
  // output units become 546 counts.
  double size = kp > 0 ? std::max(r.excitation, 300 * r.coulomb) / kp : 500;
  double largest = 0.45 * r.maxTravel;
  if (ix11 > 0) largest = std::min(largest, 0.25 * ix11 / 16);
  // At least a tenth of the travel (and 200 counts), so whole counts and dry friction do not blur the
  // overshoot.
  size = std::clamp(size, std::min(std::max(200.0, 0.1 * r.maxTravel), largest), std::max(largest, 1.0));
  result.sizeCts = static_cast<int>(std::lround(size));
  // Long enough to see the step end (with integral action, to see the integrator take it to the command).
  const double hold = (r.integralRadPerS > 0 ? 6 : 3) * result.design.settlingTimeMs;
  // A 127.3 ms design settling time without integral action gives 382 ms.
  result.timeMs = static_cast<int>(std::lround(std::clamp(hold, 150.0, 3000.0)));

  // This check runs before MotorRun, so nothing is started and no verdict is set.
  if (m_link.CheckAmpFault() || m_link.CheckLimits()) {
    // Gains nobody could check do not stay: those from before go back (implement again once it can move).
    result.reason = "the amplifier fault, an end switch or a latched fatal following error (I" +
                    std::to_string(m) + "11) keeps the motor from moving.";
    rollBackAndTell(r, result, "The new gains could not be checked: ",
                    "; implement the new ones again once the motor can move.");
    return result;
  }
  // The step's program and I5 go back however it ends; while it runs a kill is final.
  link::MotorRun owned(m_link);
  owned.usesTestPrograms();
  if (!owned.keep("I5") || !owned.mayMove()) {
    result.reason = owned.linkLost() ? "the controller did not answer." : "the motor was killed.";
    return result;
  }
  // Out and back: with dry friction one step can meet the design while the next, started from what the
  // first left in the integrator, does not; both ways are judged. The motor ends where it stood.
  m_link.driver().DoAPositionLoopStep(m_link.DeviceNumber(), m, result.sizeCts,
                                      static_cast<int16_t>(result.timeMs), 1);
  // The wait is twice the step time because the step goes out and back.
  const bool finished = waitForStep(2 * result.timeMs);
  // A kill ends the check here, without judging and without rolling back.
  if (owned.stopped()) {
    owned.finish();
    result.verdict = Verdict::Stopped;
    result.reason = "the motor was killed during the step.";
    return result;
  }
  m_link.ClearTestPrograms();
  m_link.SendCommand("M1014");
  // A reply to M1014 that truncates to 1 marks the motor killed, and this is reported first below.
  result.killed = std::trunc(m_link.replyValue()) == 1;
  // Sources 1 and 2 are read below as the commanded and actual positions.
  m_data.source(1).scaleFactor = static_cast<float>(1 / (32 * ix08));
  m_data.source(2).scaleFactor = static_cast<float>(1 / (32 * ix08));
  m_data.source(3).scaleFactor = 1.0f / 3276;
  m_data.stepSize = result.sizeCts;
  m_data.repetitions = 1;
  const bool uploaded = commissioning::UploadGatheredData(m_data, m_reader, m_link.dialogs());
  owned.finish();

  bool growing = false;
  // Only the first sampleCount samples are measured. Without data, achieved is not measured.
  if (uploaded && m_data.sampleCount > 0) {
    const auto count = static_cast<size_t>(m_data.sampleCount);
    const auto& cmd = m_data.source(1).scaled;
    const auto& act = m_data.source(2).scaled;
    const std::vector<float> commanded(cmd.begin(), cmd.begin() + long(count));
    const std::vector<float> actual(act.begin(), act.begin() + long(count));
    result.achieved =
        measureStepOutAndBack(commanded, actual, m_data.samplePeriodMs(), result.design, growing);
  }
  // Design overshoot plus the larger of 20 points and itself: 16.3 % allows 36.3 %, and 30 %
  // allows 60 %.
  const double limit = result.design.overshootPercent + std::max(20.0, result.design.overshootPercent);
  // The order decides the reason: a kill is reported ahead of a timeout, unusable data, growth or
  // overshoot.
  if (result.killed) {
    result.reason = "the fatal following error (I" + std::to_string(m) + "11) killed the motor.";
  } else if (!finished) {
    result.reason = "the step did not finish in time.";
  } else if (!uploaded || std::isnan(result.achieved.overshootPercent)) {
    result.reason = "the step gave no usable response.";
  } else if (growing) {
    result.reason = "the oscillation grows.";
  } else if (result.achieved.overshootPercent > limit) {
    result.reason = "the overshoot of " + figure(result.achieved.overshootPercent, " %") +
                    " is far above the " + figure(result.design.overshootPercent, " %") + " designed.";
  }
  if (!result.reason.empty()) {
    result.verdict = Verdict::Unstable;
    rollBackAndTell(
        r, result, "The loop with the new gains failed its check: ",
        "; motor #" + std::to_string(m) + (result.killed ? " is killed." : " holds its position with them."));
    return result;
  }
  // Met needs overshoot within 3 points and, when the design has a peak, peak time within 15 % of
  // it. A NaN measured peak then fails that comparison and gives Off.
  const bool overshootOk =
      std::fabs(result.achieved.overshootPercent - result.design.overshootPercent) <= kOvershootPoints;
  const bool peakOk = std::isnan(result.design.peakTimeMs) ||
                      std::fabs(result.achieved.peakTimeMs - result.design.peakTimeMs) <=
                          kPeakTimeShare * result.design.peakTimeMs;
  result.verdict = overshootOk && peakOk ? Verdict::Met : Verdict::Off;
  return result;
}

}  // namespace kelvane::tuning
