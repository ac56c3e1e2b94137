/*
 * Drives the automatic tuning window. Begin and Auto-Tune Again check the typed fields, save I5
 * and hand over to tuningProcedure. On a measuring pass, iterationLoop opens a motor run that
 * keeps and later restores what it changes, downloads the tuning PLC, and probes and measures the
 * motor through AutoTuneRunner. computeAndShow then designs gains from the kept plant gain and
 * time constant. The begin caption tells the passes apart: once a result is shown it holds the
 * recalculate text, and Begin then only redesigns from the kept measurement without moving the
 * motor. failRun kills the motor and tells the user why a run ended.
 */
#include "tuning/auto_tuning.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "link/command_text.h"
#include "link/controller_link.h"
#include "link/dialogs.h"
#include "link/motor_run.h"
#include "tuning/tuning_common.h"
#include "tuning/tuning_texts.h"

namespace kelvane::tuning {

namespace {

constexpr int kStopStyle = link::style::kStop;
constexpr int kWarningStyle = link::style::kExclamation;

// A field that must hold a number in [low, high]: nullopt when it is empty or has a blank (range message)
// or is out of range; a text that is no number at all is reported by the caller.
enum class FieldState { Ok, Range, Format };

// Empty or blank text counts as out of range, so the caller shows its range message. Text that is
// no number returns Format and leaves value untouched. Otherwise value receives the number even
// when it is out of range: "150" against [1, 100] sets value to 150 and returns Range.
FieldState rangeCheck(const std::string& text, double low, double high, double& value) {
  if (emptyOrBlank(text)) return FieldState::Range;
  const auto parsed = parseNumber(text);
  if (!parsed) return FieldState::Format;
  value = *parsed;
  return (value < low || value > high) ? FieldState::Range : FieldState::Ok;
}

// Rounds to one digit after the point, e.g. 7.46 gives "7.5"; computeAndShow uses it for the
// suggested bandwidth outside torque mode.
std::string oneDecimal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

}  // namespace

// The runner shares the link, gather reader and data. The caption starts as the Begin caption,
// which tuningProcedure reads to decide whether to measure.
AutoTuning::AutoTuning(link::ControllerLink& link, commissioning::GatherReader& reader,
                       commissioning::GatheredData& data)
    : m_link(link), m_runner(link, reader, data), m_beginCaption(texts::kBeginCaption) {}

std::string AutoTuning::title() const {
  return "PID Auto-Tuning for Motor #" + std::to_string(m_link.CurrentMotor());
}

// Zero until an iteration loop succeeds; otherwise 0.9 times the mean, e.g. a sum of 0.03 s over 3
// iterations gives 0.009 s.
double AutoTuning::timeConstant() const {
  return m_measuredIterations > 0 ? 0.9 * (m_timeConstantSum / m_measuredIterations) : 0.0;
}

double AutoTuning::designTimeConstant() const {
  if (m_measuredIterations == 0) return 0.0;
  // The amplifier's lag as the loop sees it: the output is held over a servo cycle and takes effect a cycle
  // after the position it answers, about one and a half servo periods more.
  const double servoS = readLongIVariable(m_link, 10, 3713707) / 8388608.0 / 1000.0;
  // Example: a mean of 10 ms and a servo period of 0.4 ms give a design lag of 10.6 ms.
  return m_timeConstantSum / m_measuredIterations + 1.5 * servoS;
}

// Shows the text as a stop message and returns false, so a check can end with return bad(...).
bool AutoTuning::bad(const char* text) {
  m_link.dialogs().ShowMessage(text, texts::kBadValue, kStopStyle);
  return false;
}

bool AutoTuning::invalidFormat() {
  m_link.dialogs().ShowMessage(texts::kInvalidFormat, texts::kInvalidFormatTitle, kStopStyle);
  return false;
}

// Only ticking shows the notice; unticking just clears the flag.
void AutoTuning::setAutoBandwidth(bool on) {
  m_fields.autoBandwidth = on;
  if (on)
    m_link.dialogs().ShowMessage(texts::kAutoBandwidthNotice, texts::kNotice, link::style::kInformation);
}

// Checks the measurement fields in a fixed order and stops at the first failure, each with its own
// message. A magnitude above 10 % must also be confirmed with Yes, and the question's wording
// depends on which button asked.
bool AutoTuning::checkMeasurementFields(Origin origin) {
  double value = 0;
  switch (rangeCheck(m_fields.magnitude, 1, 100, value)) {
    case FieldState::Format:
      return invalidFormat();
    case FieldState::Range:
      return bad(texts::kMagnitudeRange);
    case FieldState::Ok:
      break;
  }
  if (value > 10) {
    const char* question =
        origin == Origin::Begin ? texts::kMagnitudeAbove10Begin : texts::kMagnitudeAbove10Again;
    if (m_link.dialogs().ShowMessage(question, texts::kWarning, link::style::kYesNo | kWarningStyle) !=
        link::answer::kYes) {
      return false;
    }
  }
  switch (rangeCheck(m_fields.dwellTime, 1, 30000, value)) {
    case FieldState::Format:
      return invalidFormat();
    case FieldState::Range:
      return bad(texts::kExcitationTimeRange);
    case FieldState::Ok:
      break;
  }
  double minTravel = 0;
  // The bounds are infinite, so Range here only means an empty or blank field. The real limit is
  // that the minimum must exceed 100 counts.
  switch (rangeCheck(m_fields.minTravel, -HUGE_VAL, HUGE_VAL, minTravel)) {
    case FieldState::Format:
      return invalidFormat();
    case FieldState::Range:
      return bad(texts::kMinTravel);
    case FieldState::Ok:
      if (minTravel <= 100) return bad(texts::kMinTravel);
  }
  // The maximum must exceed the minimum just read, e.g. 400 and 400 is refused.
  switch (rangeCheck(m_fields.maxTravel, -HUGE_VAL, HUGE_VAL, value)) {
    case FieldState::Format:
      return invalidFormat();
    case FieldState::Range:
      return bad(texts::kMaxTravelNeeded);
    case FieldState::Ok:
      if (value <= minTravel) return bad(texts::kMaxBelowMin);
  }
  // A blank count gets a message of its own, worded by the button, before the range check would
  // report it as out of range.
  if (emptyOrBlank(m_fields.iterations)) {
    return bad(origin == Origin::Begin ? texts::kIterationsNeededBegin : texts::kIterationsNeededAgain);
  }
  switch (rangeCheck(m_fields.iterations, 1, 100, value)) {
    case FieldState::Format:
      return invalidFormat();
    case FieldState::Range:
      return bad(texts::kIterationsRange);
    case FieldState::Ok:
      break;
  }
  return true;
}

// Bandwidth and damping are checked on every press; the measurement fields only when a measurement
// may follow.
bool AutoTuning::validate(Origin origin) {
  double value = 0;
  switch (rangeCheck(m_fields.bandwidth, 0.1, 100, value)) {
    case FieldState::Format:
      return invalidFormat();
    case FieldState::Range:
      return bad(texts::kBandwidthRange);
    case FieldState::Ok:
      break;
  }
  switch (rangeCheck(m_fields.damping, 0.4, 2, value)) {
    case FieldState::Format:
      return invalidFormat();
    case FieldState::Range:
      return bad(texts::kDampingRange);
    case FieldState::Ok:
      break;
  }
  // After a result was shown the caption holds the recalculate text. Begin then only redesigns, so
  // its measurement fields are not rechecked, while Auto-Tune Again always checks them.
  const bool recalculating = m_beginCaption.find(texts::kRecalculateCaption) != std::string::npos;
  if ((origin == Origin::Again || !recalculating) && !checkMeasurementFields(origin)) return false;
  // A blank count can only get here when the measurement checks were skipped; it becomes 1 so
  // later parsing finds a number.
  if (emptyOrBlank(m_fields.iterations)) m_fields.iterations = "1";
  return true;
}

void AutoTuning::begin() {
  // A press while a run is in progress is ignored. I5 is saved before the runs change it, so
  // tuningProcedure or the accepted suggestion can write it back.
  if (m_running || !validate(Origin::Begin)) return;
  m_savedI5 = readShortIVariable(m_link, 5, 10);
  tuningProcedure();
}

void AutoTuning::autoTuneAgain() {
  if (m_running || !validate(Origin::Again)) return;
  m_savedI5 = readShortIVariable(m_link, 5, 10);
  // Runs the iteration loop directly and goes on to tuningProcedure only when the loop succeeded.
  if (iterationLoop()) tuningProcedure();
}

// Resets the caption so the next Begin measures again, and ends any excitation wait as a time-out.
void AutoTuning::exit() {
  m_beginCaption = texts::kBeginCaption;
  m_runner.requestStop();
}

// Every outcome first sends the kill for the current motor. The following error gets two warnings,
// the first naming the I-variable to adjust; Declined and Stopped get notices instead of warnings.
void AutoTuning::failRun(const RunOutcome& outcome) {
  const int motor = m_link.CurrentMotor();
  const std::string m = std::to_string(motor);
  m_link.SendCommand("#" + m + "k");
  auto warn = [&](const std::string& text) {
    m_link.dialogs().ShowMessage(text, texts::kWarning, kWarningStyle);
  };
  switch (outcome.code) {
    case RunCode::FollowingError:
      warn("The fatal following error has been exceeded.  Please adjust I" + m + "11.");
      warn(std::string(texts::kFollowingErrorAdvice) + m + texts::kFollowingErrorAdviceTail);
      break;
    case RunCode::TimedOut:
      warn(texts::kRunTimedOut);
      break;
    case RunCode::NoData:
      warn(texts::kUploadBlocked);
      break;
    case RunCode::TooFewSamples:
      warn(texts::kTooFewSamples);
      break;
    case RunCode::NoMotion:
      warn(texts::kNoMotion);
      break;
    case RunCode::Declined:
      m_link.dialogs().ShowMessage(texts::kRunCancelled, texts::kNotice, link::style::kInformation);
      break;
    case RunCode::Stopped:
      m_link.dialogs().ShowMessage(texts::kAutoTuningKilled, texts::kNotice, link::style::kExclamation);
      break;
    case RunCode::Completed:
      break;
  }
}

// Returns true only when the probe and every measured iteration passed. Without an open link
// nothing is measured and false comes back.
bool AutoTuning::iterationLoop() {
  if (!m_link.isOpen()) return false;  // nothing can be measured without a controller
  const int motor = m_link.CurrentMotor();
  // 0 means no gantry partner, as RunSettings expects.
  int partner = 0;
  if (m_fields.gantry) {
    const auto second = gantryPartner(m_link, motor, m_fields.gantryMotor);
    if (!second || !confirmGantryPair(m_link, motor, *second)) return false;
    partner = *second;
    m_link.SetGantryMotor(static_cast<int16_t>(partner));
  }
  // Flags for the PLC download: -1 marks torque mode, and 1 is passed when the no-jog option is
  // ticked.
  const int torqueFlag = m_fields.mode == AmplifierMode::Torque ? -1 : 0;
  const int noJogFlag = m_fields.noJog ? 1 : 0;
  // What the runs change comes back however they end (a kill, a refusal, a lost link): the PLC enable bits,
  // the gathering, the output limit the program lowers on a commutated motor; the tuning program goes. While
  // the run is open a kill is final: the link holds back every line that would enable the motor again.
  link::MotorRun owned(m_link);
  // What forbids moving either motor is read first, inside the run (a kill during the amplifier check is
  // final) and before it keeps anything: a refused motor gets nothing but the check's own lines.
  if (m_link.CheckBeforeMotion(motor) || (partner != 0 && m_link.CheckBeforeMotion(partner))) return false;
  owned.usesTestPrograms();
  // Each listed variable, the motor's variable 69 included, is kept for restoring when owned ends.
  // A failed keep ends the loop before anything is downloaded.
  for (const std::string& variable :
       {std::string("I5"), std::string("I19"), std::string("I20"), std::string("I21"), std::string("I22"),
        std::string("I23"), link::IVariableName(motor, 69)}) {
    if (!owned.keep(variable)) return false;
  }
  if (partner != 0 && !owned.keep(link::IVariableName(partner, 69))) return false;
  auto& driver = m_link.driver();
  // The gantry download gets both motors; either way the PLC is on the controller before any run
  // starts.
  if (partner != 0) {
    driver.DownloadGantryAutoTuningPLCP1(m_link.DeviceNumber(), motor, partner, torqueFlag, noJogFlag);
  } else {
    driver.DownloadAutoTuningPLC(m_link.DeviceNumber(), motor, torqueFlag, noJogFlag);
  }

  RunSettings settings;
  settings.motor = motor;
  settings.partner = partner;
  settings.mode = m_fields.mode;
  // Iterations are rounded to a whole number, e.g. "2.6" gives 3; value_or only guards the parse.
  settings.iterations = static_cast<int>(std::lround(parseNumber(m_fields.iterations).value_or(1)));
  settings.magnitudePercent = parseNumber(m_fields.magnitude).value_or(0);
  settings.excitationTimeText = m_fields.dwellTime;
  settings.excitationTimeMs = parseNumber(m_fields.dwellTime).value_or(0);
  settings.maxTravelText = m_fields.maxTravel;
  // The minimum travel is cut to whole counts, e.g. 400.7 gives 400.
  settings.minTravel = std::trunc(parseNumber(m_fields.minTravel).value_or(0));

  // Earlier results are cleared before the runs, so a failed loop leaves no gain or time constant
  // from a previous one.
  m_plantGain = 0;
  m_timeConstantSum = 0;
  m_measuredIterations = 0;
  m_perIteration.clear();
  m_report = {};
  // While set, begin and autoTuneAgain ignore presses.
  m_running = true;
  bool success = false;
  ExcitationLimits limits;
  // Full output is 32767 units, so 5 % allows about 1638 units.
  limits.maxOutput = 0.01 * settings.magnitudePercent * 32767.0;
  limits.maxTravel = parseNumber(m_fields.maxTravel).value_or(0);
  limits.minTravel = settings.minTravel;
  limits.sampleS = readLongIVariable(m_link, 10, 3713707) / 8388608.0 / 1000.0;
  // travelSuffices, waitForRest, probe and measure each kill the motor and show their own message
  // when they refuse; the loop then reports failure.
  if (travelSuffices(limits) && waitForRest(motor)) {
    if (const auto estimate = probe(settings, limits)) success = measure(settings, limits, *estimate);
  }
  // A failed loop leaves zero measured iterations, so timeConstant and designTimeConstant report
  // 0. owned ends at the return and restores what it kept.
  m_measuredIterations = success ? settings.iterations : 0;
  m_running = false;
  return success;
}

void AutoTuning::tuningProcedure() {
  const int motor = m_link.CurrentMotor();
  ensureFullTimeBase(m_link, motor);
  // The caption starts with "&Begin" until a result was shown; only then does the procedure
  // measure.
  const bool fromBegin = m_beginCaption.rfind("&Begin", 0) == 0;
  if (fromBegin && !iterationLoop()) return;
  // A failed design or an accepted suggestion returns before the caption changes and before I5 is
  // written back here.
  if (!computeAndShow(fromBegin)) return;
  // After the first result, later Begin presses redesign from the kept measurement.
  if (fromBegin) m_beginCaption = texts::kRecalculateCaption;
  if (m_link.isOpen()) writeIVariable(m_link, 5, m_savedI5);
}

bool AutoTuning::computeAndShow(bool fromBegin) {
  const int motor = m_link.CurrentMotor();
  DesignRequest request;
  request.mode = m_fields.mode;
  request.plantGain = m_plantGain;
  request.timeConstant = designTimeConstant();
  request.bandwidthHz = parseNumber(m_fields.bandwidth).value_or(0);
  request.damping = parseNumber(m_fields.damping).value_or(0);
  request.integral = m_fields.integral;
  request.autoBandwidth = m_fields.autoBandwidth;
  request.autoSamplePeriod = m_fields.autoSamplePeriod;
  request.lowPass = m_fields.lowPass;
  request.velocityFeedForward = m_fields.velocityFeedForward;
  request.accelFeedForward = m_fields.accelFeedForward;
  // The servo settings and the motor's scale variables are read at design time, so the gains fit
  // what is in place.
  request.servoInterruptTime = readLongIVariable(m_link, 10, 10);
  request.sampleExtension = readShortIVariable(m_link, motor * 100 + 60, 0);
  request.positionScale = readLongIVariable(m_link, motor * 100 + 8, 96);
  request.velocityScale = readLongIVariable(m_link, motor * 100 + 9, 96);

  const DesignOutcome outcome = designGains(request);
  if (outcome.failure == DesignFailure::ZeroPlantGain) {
    m_link.dialogs().ShowMessage(texts::kZeroGain, texts::kBadValue, kStopStyle);
    return false;
  }
  if (outcome.failure == DesignFailure::Arithmetic) {
    m_link.dialogs().ShowMessage(texts::kComputationalProblem, texts::kProblem, kStopStyle);
    return false;
  }
  // The friction adjustment works on a copy; outcome keeps the unadjusted bandwidth for the field
  // below.
  DesignOutcome adjusted = outcome;
  adjustForFriction(adjusted.gains);
  m_lastDesign = adjusted.gains;
  if (m_fields.autoBandwidth) {
    const double bw = outcome.gains.bandwidthHz;
    // Torque mode shows the bandwidth as plainNumber writes it; other modes show it with one
    // decimal.
    m_fields.bandwidth = m_fields.mode == AmplifierMode::Torque ? plainNumber(bw) : oneDecimal(bw);
    m_fields.damping = "1";
    // Only the first pass offers the suggestion. A Yes clears the auto flag and returns before
    // results are shown, so the user can edit the bandwidth and press the recalculate button.
    if (fromBegin) {
      const std::string text =
          std::string(texts::kSuggestionHead) + " " + m_fields.bandwidth + texts::kSuggestionTail;
      if (m_link.dialogs().ShowMessage(text, texts::kSuggestion,
                                       link::style::kYesNo | link::style::kQuestion) == link::answer::kYes) {
        m_fields.autoBandwidth = false;
        if (focusBandwidth) focusBandwidth();
        m_beginCaption = texts::kRecalculateCaption;
        // The runs left I5 as the tuning PLC needs it; the user's value goes back now, not only after a
        // result.
        if (m_link.isOpen()) writeIVariable(m_link, 5, m_savedI5);
        return false;
      }
    }
  }
  // Without a showResults callback the design is only kept in m_lastDesign.
  if (showResults) showResults(recommendedTexts(adjusted.gains));
  return true;
}

}  // namespace kelvane::tuning
