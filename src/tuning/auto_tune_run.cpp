/*
 * Runs one auto-tuning excitation on a motor and identifies its plant from the gathered positions.
 * run checks that the motors are activated, then excites positively and, only if that completes,
 * negatively, averaging the two identified gains and time constants. Each excitation sends the
 * start lines, polls P996 until the tuning program reports done, and uploads the gathered data. It
 * then scales positions from Ix08 and checks the travel before identifying. Every end is a
 * RunCode: a kill stops the gathering and PLC 31, and a time-out kills the motors and hands back
 * their output limit.
 */
#include "tuning/auto_tune_run.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "commissioning/gathered_data.h"
#include "commissioning/gathered_data_upload.h"
#include "link/command_text.h"
#include "link/controller_link.h"
#include "link/dialogs.h"
#include "tuning/tuning_common.h"
#include "tuning/tuning_texts.h"

namespace kelvane::tuning {

AutoTuneRunner::AutoTuneRunner(link::ControllerLink& link, commissioning::GatherReader& reader,
                               commissioning::GatheredData& data)
    : m_link(link), m_reader(reader), m_data(data) {}

double AutoTuneRunner::excitationOf(int iteration, int iterations, double magnitudePercent) {
  // Grows linearly with the iteration: iteration 2 of 4 at 50% gives 0.01*2*12.5*32767 = 8191.75,
  // passed through float precision.
  return static_cast<float>(0.01 * iteration * (magnitudePercent / iterations) * 32767.0);
}

RunOutcome AutoTuneRunner::run(const RunSettings& s) {
  RunOutcome outcome;
  // Reset at each start so a reused runner reports only this run's state.
  m_stopRequested = false;
  m_flagged = false;
  if (m_link.motionBlocked()) {
    outcome.code = RunCode::Stopped;
    return outcome;
  }
  // A partner other than 0 must be activated too; either refusal declines the run before anything
  // moves.
  if (!ensureActivated(m_link, s.motor, activationLead(s.motor)) ||
      (s.partner != 0 && !ensureActivated(m_link, s.partner, gantryActivationLead(s.partner)))) {
    outcome.code = RunCode::Declined;
    return outcome;
  }
  // A positive excitation in the settings overrides the computed one.
  const double excitation =
      s.excitation > 0 ? s.excitation : excitationOf(s.iteration, s.iterations, s.magnitudePercent);
  outcome.excitation = excitation;
  Identified positive, negative;
  outcome.code =
      excite(s, Direction::Positive, excitation, positive, outcome.positiveTravel, outcome.positive);
  outcome.flagged = m_flagged;
  if (outcome.code != RunCode::Completed) return outcome;
  outcome.code =
      excite(s, Direction::Negative, excitation, negative, outcome.negativeTravel, outcome.negative);
  if (outcome.code != RunCode::Completed) return outcome;
  // Both directions must complete for the averages: gains 2.0 and 2.4 give 2.2.
  outcome.plant.gain = (positive.gain + negative.gain) / 2;
  outcome.plant.timeConstant = (positive.timeConstant + negative.timeConstant) / 2;
  return outcome;
}

void AutoTuneRunner::sendStartLines(const RunSettings& s, Direction direction,
                                    const std::string& excitation) {
  const std::string m = std::to_string(s.motor);
  if (direction == Direction::Positive) {
    // Only the positive pass sets the travel limit and excitation time; the negative pass reuses
    // them and only flips the sign of P1020.
    m_link.SendCommand("P1023=" + link::PointDecimal(s.maxTravelText) + "*I" + m + "08*32");
    m_link.SendCommand("P1022=" + link::PointDecimal(s.excitationTimeText));
    m_link.SendCommand("P1020=" + link::PointDecimal(excitation));
    m_link.SendCommand("P1019=1");
    for (const char* line : {"I48=0 I45=0", "ENDG", "ENDG", "DEF GAT", "GAT", "ENDG", "DEF GAT"}) {
      m_link.SendCommand(line);
    }
  } else {
    m_link.SendCommand("P1020=-" + link::PointDecimal(excitation));
    m_link.SendCommand("P1019=1");
    for (const char* line : {"DEF GAT", "GAT", "END GAT", "DEF GAT"}) m_link.SendCommand(line);
  }
  // How long the way back must take for the loop in place to follow it.
  m_link.SendCommand("P1003=" + plainNumber(std::ceil(s.returnCycles)));
  // P996=-1 clears the done marker that waitForFinish polls for.
  m_link.SendCommand("I5=2 I19=1 P996=-1");
  m_link.SendCommand("M1016=M1017");
  std::string enable = "#" + m + "o0 ";
  if (s.partner != 0) enable += "#" + std::to_string(s.partner) + "o0 ";
  // The motor, and its partner when there is one, get o0 on the same line that enables PLC 31.
  m_link.SendCommand(enable + "ENA PLC 31");
}

bool AutoTuneRunner::waitForFinish(double excitationTimeMs) {
  auto& waiter = m_link.waiter();
  // The deadline is 100 times the excitation time: 2000 ms allows 200 s.
  const int64_t deadline = waiter.nowMs() + static_cast<int64_t>(100.0 * excitationTimeMs);
  while (true) {
    m_link.SendCommand("P996");
    // The tuning program marks done with P996 at 123 of either sign, so the magnitude is compared.
    if (std::fabs(m_link.replyValue()) == 123) return true;
    waiter.processEvents();
    // Checked right after processEvents, so a stop or kill given through the windows ends the wait
    // in the same turn.
    if (m_stopRequested || m_link.motionBlocked()) return false;
    if (waiter.nowMs() >= deadline) {
      m_link.dialogs().beep();  // the time-out timer's tick
      return false;
    }
    waiter.sleepMs(kPollIntervalMs);
  }
}

bool AutoTuneRunner::checkStatusFlags(int motor) {
  auto flag = [&](int suffix) {
    m_link.SendCommand(link::MVariableName(motor, suffix));
    // trunc makes 1.0 or 1.7 count as set and 0.9 as clear.
    return std::trunc(m_link.replyValue()) == 1;
  };
  flag(45);  // read with the others; the in-position bit explains nothing on its own
  const bool positive = flag(31);
  const bool negative = flag(32);
  const bool fault = flag(43);
  auto warn = [&](const char* text) {
    m_link.dialogs().ShowMessage(text, texts::kWarning, link::style::kStop);
  };
  if (positive && negative) {
    warn(texts::kBothLimitFlags);
  } else if (positive) {
    warn(texts::kPositiveLimitFlag);
  } else if (negative) {
    warn(texts::kNegativeLimitFlag);
  }
  if (fault) warn(texts::kAmpFaultFlag);
  // Both limits together give one warning; an amplifier fault is warned separately and also counts
  // as flagged.
  return positive || negative || fault;
}

void AutoTuneRunner::abandon(const RunSettings& s) {
  m_link.SendCommand("#" + std::to_string(s.motor) + "K");
  for (const char* line : {"END GAT", "DIS PLC 31", "CLS"}) m_link.SendCommand(line);
  if (s.partner != 0) m_link.SendCommand("#" + std::to_string(s.partner) + "K");
  // The tuning program excites a commutated motor through its output limit Ix69, lowered while the run
  // lasts; stopped half way, it cannot hand the limit back itself. It keeps the user's value in P1006 (the
  // partner's in P1009) from its download on.
  handBackOutputLimit(s.motor, "P1006");
  if (s.partner != 0) handBackOutputLimit(s.partner, "P1009");
}

void AutoTuneRunner::handBackOutputLimit(int motor, const std::string& kept) {
  // Only a motor whose Ix01 reads non-zero gets Ix69 back. The line sends the P-variable's name,
  // so the controller copies the kept value itself.
  if (readShortIVariable(m_link, motor * 100 + 1, 0) == 0) return;
  m_link.SendCommand(link::IVariableName(motor, 69) + "=" + kept);
}

std::vector<float> AutoTuneRunner::positionsFromStart(double& origin) const {
  const auto& source = m_data.source(1);
  // A negative sampleCount counts as zero. A source shorter than the count gives an empty result
  // with origin left as it was.
  const auto count = static_cast<size_t>(std::max(m_data.sampleCount, 0));
  std::vector<float> out;
  if (count == 0 || source.raw.size() < count) return out;
  // In double from the driver's values: the difference of two large floats loses the counts.
  const double scale = source.scaleFactor;
  origin = source.raw[0] * scale;
  out.reserve(count);
  // Each sample is relative to the first, so out[0] is always 0.
  for (size_t k = 0; k < count; ++k) out.push_back(static_cast<float>(source.raw[k] * scale - origin));
  return out;
}

RunCode AutoTuneRunner::excite(const RunSettings& s, Direction direction, double excitation,
                               Identified& plant, double& travel, DirectionRecord& kept) {
  sendStartLines(s, direction, plainNumber(excitation));
  const bool finished = waitForFinish(s.excitationTimeMs);
  if (m_link.motionBlocked()) {
    // Killed: what was gathered is no measurement; the program and the gathering stop here, and whatever
    // the run changed goes back with the run.
    for (const char* line : {"END GAT", "DIS PLC 31"}) m_link.SendCommand(line);
    return RunCode::Stopped;
  }

  m_link.SendCommand("M1014");
  // M1014 reading 1 is taken as a kill during the move, which ends as FollowingError after keeping
  // what was gathered.
  const bool killed = std::trunc(m_link.replyValue()) == 1;

  // Positions are scaled by 1/(32*Ix08): Ix08 = 96 gives 1/3072.
  const int ix08 = readLongIVariable(m_link, s.motor * 100 + 8, 96);
  const float positionScale = 1.0f / (32.0f * static_cast<float>(ix08));
  m_data.source(1).scaleFactor = positionScale;
  m_data.source(2).scaleFactor = positionScale;
  m_data.source(3).scaleFactor = 1.0f / 256;
  m_data.repetitions = 1;
  if (killed) {
    // The excitation's record still tells what the loop in place could not hold (a resonance, say).
    if (commissioning::UploadGatheredData(m_data, m_reader, m_link.dialogs()) && m_data.sampleCount > 0) {
      kept.position = positionsFromStart(kept.origin);
      kept.excitation = direction == Direction::Positive ? excitation : -excitation;
      kept.sampleS = m_data.samplePeriodMs() / 1000.0;
    }
    return RunCode::FollowingError;
  }
  if (!commissioning::UploadGatheredData(m_data, m_reader, m_link.dialogs())) {
    m_link.dialogs().ShowMessage(texts::kNoGatheredData, texts::kError, link::style::kExclamation);
    return RunCode::NoData;
  }
  // Below kMinimumSamples no identification is tried.
  if (m_data.sampleCount < kMinimumSamples) return RunCode::TooFewSamples;

  double origin = 0;
  const std::vector<float> position = positionsFromStart(origin);
  travel = travelOf(position);
  // Travel is checked before the time-out, so a motor that hardly moved reports NoMotion, with any
  // status flag warnings, even when the wait ran out.
  if (travel < s.minTravel) {
    if (direction == Direction::Negative) {
      m_link.dialogs().ShowMessage(texts::kNegativeTravelShort, texts::kWarning, link::style::kExclamation);
    }
    // Only this pass's flag check sets m_flagged; the flags are read and warned about right here.
    m_flagged = checkStatusFlags(s.motor);
    return RunCode::NoMotion;
  }
  // A timed-out pass that did move kills the motors and stops the program before reporting.
  if (!finished) {
    abandon(s);
    return RunCode::TimedOut;
  }
  ExcitationRecord record;
  record.position = position;
  record.excitation = excitation;
  record.gatherPeriod = m_data.gatherPeriod;
  record.servoInterruptTime = m_data.servoInterruptTime;
  plant = identifyPlant(s.mode, record);
  kept.position = record.position;
  kept.origin = origin;
  kept.excitation = direction == Direction::Positive ? excitation : -excitation;
  // Unlike the killed case, the sample period here comes from gatherPeriod and servoInterruptTime
  // directly, then is converted to seconds.
  kept.sampleS = m_data.gatherPeriod * m_data.servoInterruptTime / 8388608.0 / 1000.0;
  return RunCode::Completed;
}

}  // namespace kelvane::tuning
