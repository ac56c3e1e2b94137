// What the automatic tuning does around the identification runs: it starts only from rest, probes the motor
// with a small excitation, chooses the excitation that fits it within the user's limits, checks what each
// run measured (fit, agreement of the directions, settled speed, friction, ringing) and says what it chose.

#include <algorithm>
#include <cmath>

#include "link/controller_link.h"
#include "link/dialogs.h"
#include "tuning/auto_tuning.h"
#include "tuning/excitation_analysis.h"
#include "tuning/tuning_common.h"
#include "tuning/tuning_texts.h"

namespace kelvane::tuning {

namespace {

constexpr double kProbeStartOutput = 33;  // [output units] 0.1 % of full output
constexpr double kProbeTimeMs = 200;
constexpr double kDirectionsApart = 0.25;  // the two directions' gains may differ by this share of their mean
constexpr double kUnexplained = 0.12;      // share of the peak speed the rigid model may leave unexplained
constexpr int kPlanAttempts = 4;
// The servo counter M1000 is read modulo 2^24; waitForRest uses this to measure a span across a
// wrap.
constexpr int64_t kServoCounterWrap = int64_t{1} << 24;
// Looks at the position before a motor is called moving: a controller that runs faster than the wall clock
// (a simulation) can pass its 3 s between two looks, and a motor that stopped meanwhile must get the look
// that sees it stand.
constexpr int kMinRestLooks = 20;

// Rounds to a whole percent, e.g. 0.25 gives "25 %".
std::string percent(double share) {
  return plainNumber(std::round(100 * share)) + " %";
}

}  // namespace

// Every note goes into the report and, when a listener is set, to it too, in the order made.
void AutoTuning::note(const std::string& text) {
  m_report.notes.push_back(text);
  if (onNote) onNote(text);
}

// Kills the current motor before the warning and returns false, so callers can end with return
// refuse(...).
bool AutoTuning::refuse(const std::string& text) {
  m_link.SendCommand("#" + std::to_string(m_link.CurrentMotor()) + "k");
  m_link.dialogs().ShowMessage(text, texts::kWarning, link::style::kExclamation);
  return false;
}

// Reads the loop in place for followableMoveTime: the motor's variables 30, 31, 08, 09, 60 and 11,
// and the global I10.
LoopInPlace AutoTuning::readLoop(int motor) {
  LoopInPlace loop;
  loop.ix30 = readLongIVariable(m_link, motor * 100 + 30, 0);
  loop.ix31 = readLongIVariable(m_link, motor * 100 + 31, 0);
  loop.ix08 = readLongIVariable(m_link, motor * 100 + 8, 96);
  loop.ix09 = readLongIVariable(m_link, motor * 100 + 9, 96);
  loop.ix60 = readLongIVariable(m_link, motor * 100 + 60, 0);
  loop.i10 = readLongIVariable(m_link, 10, 3713707);
  loop.ix11 = readLongIVariable(m_link, motor * 100 + 11, 32000);
  return loop;
}

// The position must stay within two counts for 100 ms of controller time (the tuning program's download
// defines M1017, the actual position, and M1000, the servo counter). A motor still moving after 3 s of
// controller time and kMinRestLooks looks (or 10 s on the host's clock) is refused.
bool AutoTuning::waitForRest(int motor) {
  // M1017 is divided by 32 times Ix08 to compare against counts, e.g. with Ix08 = 96 one count
  // reads as 3072.
  const double countScale = 32.0 * readLongIVariable(m_link, motor * 100 + 8, 96);
  // Servo cycles per millisecond, which turn the 100 ms and 3 s windows into counter spans.
  const double cyclesPerMs = 8388608.0 / readLongIVariable(m_link, 10, 3713707);
  auto& waiter = m_link.waiter();
  auto read = [&](const char* name) {
    m_link.SendCommand(name);
    return m_link.replyValue();
  };
  // Elapsed servo cycles across the 2^24 wrap, e.g. from 16777200 to 10 gives 26.
  auto since = [](double from, double now) {
    return double((int64_t(now) - int64_t(from) + kServoCounterWrap) % kServoCounterWrap);
  };
  const int64_t hostStart = waiter.nowMs();
  // The anchor and the quiet start move with each look that sees more than two counts of motion;
  // rest means 100 ms with no such look.
  double anchor = read("M1017");
  double quietFrom = read("M1000");
  const double start = quietFrom;
  double moved = 0;
  for (int looks = 1;; ++looks) {
    const double position = read("M1017");
    const double counter = read("M1000");
    moved = std::fabs(position - anchor) / countScale;
    if (moved > 2) {
      anchor = position;
      quietFrom = counter;
    } else if (since(quietFrom, counter) >= 100 * cyclesPerMs) {
      return true;
    }
    // Controller time alone could end the wait early on a controller that runs faster than the
    // clock, hence the minimum looks. The 10 s host limit ends the wait on any controller.
    if ((since(start, counter) >= 3000 * cyclesPerMs && looks >= kMinRestLooks) ||
        waiter.nowMs() - hostStart > 10000)
      break;
    // Keeps the window responsive between looks.
    waiter.processEvents();
    waiter.sleepMs(5);
  }
  return refuse("Motor #" + std::to_string(motor) +
                " is moving: automatic tuning starts only with the motor at rest. Let it come to a stop "
                "(or close its loop) and try again.");
}

bool AutoTuning::travelSuffices(const ExcitationLimits& limits) {
  // The push share of the maximum travel must cover the minimum travel. Otherwise the advice is
  // the minimum divided by that share, rounded up.
  if (kPushShareOfTravel * limits.maxTravel >= limits.minTravel) return true;
  const double needed = std::ceil(limits.minTravel / kPushShareOfTravel);
  return refuse(
      "The Min allowed motor travel cannot be reached within the Max allowed motor travel (the push "
      "and the braking share it). Allow at least " +
      plainNumber(needed) + " counts of travel, or lower the minimum, and try again.");
}

// Settings arrive by value, so the probe's one-iteration, short-time changes stay local.
std::optional<PlantEstimate> AutoTuning::probe(RunSettings s, const ExcitationLimits& limits) {
  s.iteration = s.iterations = 1;
  s.minTravel = 10;  // the probe looks for any motion; it grows until it finds enough
  // The push is at least the minimum travel or a tenth of the maximum, whichever is larger, but no
  // more than the push share of the maximum. For example, max 4000 and min 400 give 400 unless the
  // share caps it lower.
  const double push =
      std::min(kPushShareOfTravel * limits.maxTravel, std::max(limits.minTravel, 0.1 * limits.maxTravel));
  s.maxTravelText = plainNumber(std::round(push));
  s.excitationTimeText = plainNumber(kProbeTimeMs);
  s.excitationTimeMs = kProbeTimeMs;
  // Starts at 33 units, or at the magnitude limit if that is lower, and quadruples: 33, 132, 528,
  // and so on up to the limit, in at most 10 runs.
  double e = std::min(limits.maxOutput, kProbeStartOutput);
  for (int attempt = 0; attempt < 10; ++attempt) {
    s.excitation = e;
    const RunOutcome outcome = m_runner.run(s);
    if (onRunFinished) onRunFinished(0, outcome);
    // Little motion means no motion, or a positive travel under a quarter of the push. A flagged
    // run, with a limit or the amplifier fault active, is not pushed harder.
    const bool little = outcome.code == RunCode::NoMotion ||
                        (outcome.code == RunCode::Completed && outcome.positiveTravel < 0.25 * push);
    if (little && e < limits.maxOutput && !outcome.flagged) {
      e = std::min(limits.maxOutput, 4 * e);
      continue;
    }
    // Too few samples: the excitation is cut to a quarter, rounded down, never below 1.
    if (outcome.code == RunCode::TooFewSamples && e > 1) {
      e = std::max(1.0, std::floor(e / 4));
      continue;
    }
    if (outcome.code == RunCode::FollowingError && s.mode == AmplifierMode::Torque) {
      // The loop in place lost the motor on the way back: a resonance in the excitation says why.
      const auto p = fitTorqueRecord(outcome.positive.position, e, outcome.positive.sampleS);
      if (p.valid && p.resonanceHz) m_report.resonanceHz = p.resonanceHz;
    }
    // Any other ending kills, explains and stops; a resonance found above is still offered for the
    // notch window.
    if (outcome.code != RunCode::Completed) {
      failRun(outcome);
      warnResonance();
      return std::nullopt;
    }
    PlantEstimate estimate;
    estimate.mode = s.mode;
    estimate.gain = outcome.plant.gain;
    estimate.timeConstant = outcome.plant.timeConstant;
    // The fitted models replace the runner's mean only when both directions fit. Torque mode keeps
    // the runner's time constant; velocity mode takes the longer of the two lags.
    if (s.mode == AmplifierMode::Torque) {
      const auto p = fitTorqueRecord(outcome.positive.position, e, outcome.positive.sampleS);
      const auto n = fitTorqueRecord(outcome.negative.position, e, outcome.negative.sampleS);
      if (p.valid && n.valid) {
        estimate.gain = (p.gain + n.gain) / 2;
        estimate.coulomb = (p.coulomb + n.coulomb) / 2;
        estimate.viscous = (p.viscous + n.viscous) / 2;
      }
    } else {
      const auto p = fitVelocityRecord(outcome.positive.position, e, outcome.positive.sampleS);
      const auto n = fitVelocityRecord(outcome.negative.position, e, outcome.negative.sampleS);
      if (p.valid && n.valid) {
        estimate.gain = (p.gain + n.gain) / 2;
        estimate.timeConstant = std::max(p.timeConstant, n.timeConstant);
      }
    }
    m_report.probeExcitation = e;
    note("Probe: " + plainNumber(e) + " output units moved the motor " + plainNumber(outcome.positiveTravel) +
         " and " + plainNumber(outcome.negativeTravel) + " counts.");
    return estimate;
  }
  // Ten runs all ended in the grow or shrink branches, so the motor is refused as not moving.
  refuse(texts::kNoMotion);
  return std::nullopt;
}

// Fits each direction and refuses a failed fit or directions that disagree. In torque mode without
// a resonance it also refuses too much unexplained speed. found receives the mean gain whenever
// both fits are valid.
AutoTuning::Check AutoTuning::checkRun(const RunOutcome& outcome, PlantEstimate& found) {
  const double e = outcome.excitation;
  found.mode = m_fields.mode;
  auto apart = [&](double a, double b, const char* what) {
    // For example, gains 100 and 130 have a mean of 115, so 28.75 is allowed; the difference of 30
    // is refused.
    if (std::fabs(a - b) <= kDirectionsApart * (a + b) / 2) return false;
    refuse(std::string("The two directions gave ") + what + " " + plainNumber(a) + " and " + plainNumber(b) +
           ", more than " + percent(kDirectionsApart) +
           " apart: something acts in one direction only (an amplifier offset, a load that pulls one way, "
           "an end stop). Remove it and try again.");
    return true;
  };
  if (m_fields.mode == AmplifierMode::Torque) {
    const auto p = fitTorqueRecord(outcome.positive.position, e, outcome.positive.sampleS);
    const auto n = fitTorqueRecord(outcome.negative.position, e, outcome.negative.sampleS);
    if (!p.valid || !n.valid) {
      refuse(
          "The gathered motion could not be fitted. Allow more travel (Max allowed motor travel) and try "
          "again.");
      return Check::Failed;
    }
    // A found resonance lets a large residual pass, since the ringing accounts for it.
    if (p.resonanceHz || n.resonanceHz) m_report.resonanceHz = p.resonanceHz ? p.resonanceHz : n.resonanceHz;
    if (apart(p.gain, n.gain, "gains")) return Check::Failed;
    const double residual = std::max(p.residual, n.residual);
    if (!m_report.resonanceHz && residual > kUnexplained) {
      refuse("A motor driven by a constant output explains only part of the gathered motion (" +
             percent(residual) +
             " of the speed is unexplained): check the encoder and the amplifier, and that nothing "
             "touches the load; then try again.");
      return Check::Failed;
    }
    found.gain = (p.gain + n.gain) / 2;
    // Negative friction fits are clamped to zero.
    found.coulomb = std::max(0.0, (p.coulomb + n.coulomb) / 2);
    found.viscous = std::max(0.0, (p.viscous + n.viscous) / 2);
    return Check::Passed;
  }
  const auto p = fitVelocityRecord(outcome.positive.position, e, outcome.positive.sampleS);
  const auto n = fitVelocityRecord(outcome.negative.position, e, outcome.negative.sampleS);
  if (!p.valid || !n.valid) {
    refuse(
        "The gathered motion could not be fitted. Allow more travel (Max allowed motor travel) and try "
        "again.");
    return Check::Failed;
  }
  found.gain = (p.gain + n.gain) / 2;
  found.timeConstant = std::max(p.timeConstant, n.timeConstant);
  // An unsettled speed skips the agreement check; measure lengthens the excitation using the
  // longer lag set just above.
  if (!p.settled || !n.settled) return Check::Longer;
  if (p.resonanceHz || n.resonanceHz) m_report.resonanceHz = p.resonanceHz ? p.resonanceHz : n.resonanceHz;
  if (apart(p.gain, n.gain, "speeds per output unit")) return Check::Failed;
  // Settled runs use the mean lag instead of the longer one.
  found.timeConstant = (p.timeConstant + n.timeConstant) / 2;
  return Check::Passed;
}

// Makes up to kPlanAttempts plans, each measuring all iterations; when a run's speed has not
// settled, the next plan uses a longer lag estimate.
bool AutoTuning::measure(RunSettings s, const ExcitationLimits& limits, PlantEstimate estimate) {
  // Read once, before any plan; it bounds how fast the way back may be.
  const LoopInPlace loop = readLoop(s.motor);
  for (int attempt = 0; attempt < kPlanAttempts; ++attempt) {
    ExcitationPlan plan = planExcitation(estimate, limits);
    if (!plan.ok) return refuse(plan.reason);
    m_report.plan = plan;
    // The way back covers both pushes, hence twice the push travel.
    m_report.returnTimeS = followableMoveTime(estimate, loop, 2 * plan.pushTravel);
    note("Excitation chosen: " + plainNumber(plan.excitation) + " output units (" +
         plainNumber(std::round(1000 * plan.excitation / 32767) / 10) + " % of full output), for up to " +
         plainNumber(plan.timeMs) + " ms or " + plainNumber(plan.pushTravel) +
         " counts each way; the way back takes " + plainNumber(std::round(m_report.returnTimeS * 100) / 100) +
         " s.");
    s.maxTravelText = plainNumber(plan.pushTravel);
    s.excitationTimeText = plainNumber(plan.timeMs);
    s.excitationTimeMs = plan.timeMs;
    // Return time in servo cycles, e.g. 0.5 s at 0.0005 s per cycle gives 1000.
    s.returnCycles = m_report.returnTimeS / limits.sampleS;
    // Each attempt starts its sums afresh, so an unsettled attempt leaves nothing behind.
    m_plantGain = 0;
    m_timeConstantSum = 0;
    m_perIteration.clear();
    PlantEstimate found;
    bool longer = false;
    for (int i = 1; i <= s.iterations && !longer; ++i) {
      s.iteration = i;
      // Iterations ramp up to the planned excitation: 1000 units over 4 iterations give 250, 500,
      // 750 and 1000.
      s.excitation = static_cast<float>(plan.excitation * i / s.iterations);
      const RunOutcome outcome = m_runner.run(s);
      if (onRunFinished) onRunFinished(i, outcome);
      if (outcome.code != RunCode::Completed) {
        failRun(outcome);
        return false;
      }
      switch (checkRun(outcome, found)) {
        case Check::Failed:
          return false;
        case Check::Longer:
          longer = true;
          continue;
        case Check::Passed:
          break;
      }
      // The largest gain over the iterations is kept, and the time constants are summed for the
      // mean.
      m_plantGain = i == 1 ? found.gain : std::max(m_plantGain, found.gain);
      m_report.formulaGain = i == 1 ? outcome.plant.gain : std::max(m_report.formulaGain, outcome.plant.gain);
      m_timeConstantSum += found.timeConstant;
      m_perIteration.push_back({found.gain, found.timeConstant});
      // When pausing is chosen, No after any iteration ends the measurement as a failure, without
      // a kill.
      if (m_fields.pauseBetween) {
        const std::string text = "Open lp gain=" + plainNumber(outcome.plant.gain) +
                                 " tm=" + plainNumber(outcome.plant.timeConstant) +
                                 " travel=" + plainNumber(outcome.positiveTravel) +
                                 plainNumber(outcome.negativeTravel) + "\rContinue?";
        const std::string caption = "Iteration" + std::to_string(i) + "Completed";
        if (m_link.dialogs().ShowMessage(text, caption, link::style::kYesNo | link::style::kQuestion) !=
            link::answer::kYes) {
          return false;
        }
      }
    }
    if (longer) {
      // The speed was still rising: the next excitation lasts for the lag now seen, at least twice as long.
      estimate.gain = found.gain;
      // At least a quarter of the last push time, e.g. a 200 ms push with a 30 ms lag gives 50 ms.
      estimate.timeConstant = std::max(found.timeConstant, plan.timeMs / 1000.0 / 4);
      note("The speed had not settled within " + plainNumber(plan.timeMs) +
           " ms: the excitation is lengthened.");
      continue;
    }
    // The report keeps the friction of the last iteration, but the largest gain and the mean time
    // constant.
    m_report.plant = found;
    m_report.plant.gain = m_plantGain;
    m_report.plant.timeConstant = m_timeConstantSum / double(s.iterations);
    describeFriction();
    warnResonance();
    return true;
  }
  // Every attempt ended unsettled.
  return refuse(
      "The motor's speed had not settled by the end of the longest excitation: its amplifier's "
      "lag is too long for the travel allowed. Allow more travel (Max allowed motor travel) and try "
      "again.");
}

void AutoTuning::describeFriction() {
  const PlantEstimate& p = m_report.plant;
  if (p.mode != AmplifierMode::Torque) {
    note("Identified: K = " + plainNumber(p.gain) + " counts/s per output unit, time constant " +
         plainNumber(std::round(p.timeConstant * 1e4) / 10) + " ms.");
    return;
  }
  note("Identified: K = " + plainNumber(std::round(p.gain)) +
       " counts/s² per output unit with friction taken "
       "apart (Coulomb " +
       plainNumber(std::round(p.coulomb * 10) / 10) + " output units, viscous " +
       plainNumber(std::round(p.viscous * 10) / 10) + " /s); the plain fit gives " +
       plainNumber(std::round(m_report.formulaGain)) + ".");
  // How far the plain fit lies below the friction-free gain, e.g. 900 against 1000 gives 10 %,
  // which is noted because it is above 5 %.
  const double bend = p.gain > 0 ? 1 - m_report.formulaGain / p.gain : 0;
  if (std::fabs(bend) > 0.05) {
    note("Friction bends the plain fit by " + percent(std::fabs(bend)) +
         ": the design uses the gain with friction taken apart, and the derivative gain leaves out the "
         "damping "
         "viscous friction already gives.");
  }
  // Coulomb friction above 2 % of the planned excitation, with no integral action chosen, gets
  // advice.
  if (p.coulomb > 0.02 * m_report.plan.excitation && m_fields.integral == IntegralAction::None) {
    note("Dry friction of about " + plainNumber(std::round(p.coulomb)) +
         " output units stops a move short of its command without integral action: choose Soft or Hard "
         "integral action.");
  }
}

// Scales Ix31 down by the share of the damping term that viscous friction already supplies. For
// example, a term of 50 /s with viscous 10 /s keeps 80 %; viscous above the term sets it to 0.
void AutoTuning::adjustForFriction(DesignedGains& gains) const {
  const PlantEstimate& p = m_report.plant;
  if (m_fields.mode != AmplifierMode::Torque || p.viscous <= 0) return;
  // The loop's damping term is 4 pi zeta BW + wi per second; viscous friction supplies part of it.
  const double damping = 4 * 3.14159265358979 * gains.damping * gains.bandwidthHz + gains.integralRadPerS;
  if (damping <= 0) return;
  gains.ix31 = std::round(gains.ix31 * std::max(0.0, (damping - p.viscous) / damping));
}

// Only a found resonance gets a note and the offer; the notch window opens only on Yes and when
// its callback is set.
void AutoTuning::warnResonance() {
  if (!m_report.resonanceHz) return;
  const std::string hz = plainNumber(std::round(*m_report.resonanceHz));
  note("Resonance: the response rings at about " + hz + " Hz.");
  const std::string text =
      "The motor's response rings at about " + hz +
      " Hz, which a rigid motor and load cannot explain: a resonance. The recommended gains are for the "
      "rigid motion; a loop that reaches near " +
      hz +
      " Hz may ring or go unstable, and the verification step after Implement will tell. Open the notch "
      "filter window for " +
      hz + " Hz now?";
  if (m_link.dialogs().ShowMessage(text, texts::kWarning, link::style::kYesNo | link::style::kExclamation) ==
          link::answer::kYes &&
      openNotchWindow) {
    openNotchWindow(*m_report.resonanceHz);
  }
}

// Uses the last design when there is one. The excitation is the plan's, or the probe's when no
// plan was made, and the maximum travel falls back to 4000 when it does not parse.
VerificationRequest AutoTuning::verificationRequest(const GainColumn& before) const {
  VerificationRequest r;
  r.motor = m_link.CurrentMotor();
  if (m_lastDesign) {
    r.bandwidthHz = m_lastDesign->bandwidthHz;
    r.damping = m_lastDesign->damping;
    r.integralRadPerS = m_lastDesign->integralRadPerS;
  }
  r.excitation = m_report.plan.excitation > 0 ? m_report.plan.excitation : m_report.probeExcitation;
  r.maxTravel = parseNumber(m_fields.maxTravel).value_or(4000);
  r.coulomb = m_report.plant.coulomb;
  r.before = before;
  return r;
}

}  // namespace kelvane::tuning
