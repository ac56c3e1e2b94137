#include "tuning/interactive_tuning.h"

#include <cmath>
#include <cstdlib>

#include "commissioning/gathered_data.h"
#include "commissioning/gathered_data_upload.h"
#include "commissioning/plot_builder.h"
#include "commissioning/plot_texts.h"
#include "history/history_store.h"
#include "link/command_text.h"
#include "link/controller_link.h"
#include "link/dialogs.h"
#include "link/i_variable_query.h"
#include "link/motor_run.h"
#include "link/wait_progress.h"
#include "tuning/gain_ranges.h"
#include "tuning/move_runs.h"
#include "tuning/tuning_texts.h"

namespace kelvane::tuning {

const std::array<const char*, kGridFields> kGridLabelTexts = {
    "30 Proportional Gain",     "31 Derivative",           "32 Velocity FF Gain", "33 Integral Gain",
    "34 Integration Mode",      "35 Acceleration FF Gain", "29 DAC Offset",       "69 DAC Limit",
    "60 Servo Cycle Extention", "68 Friction FF"};

namespace {

// The gains and filter a kept run records as in force.
constexpr std::array<int, 14> kRunGainSuffixes = {30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 60, 68, 29, 69};
constexpr uint32_t kAutoTuneColour = 0x8000;  // green
constexpr int kPollSleepMs = 1;               // [ms] between P996 polls
constexpr int32_t kStepKind = 1, kStepEffortKind = 1024;
constexpr int32_t kVelocityKind = 2048, kPositionKind = 4096, kAccelerationKind = 8192;

// The grid fields a gain set fills, with the row of the set each one takes.
constexpr std::array<std::pair<int, int>, 6> kSetRows = {{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {5, 4}, {8, 5}}};

constexpr double kLargestMoveCts = 2147483647;  // [cts]
const char* const kMoveSizeTooLarge =
    "The size must be at most 2147483647 counts either way.  Please choose a valid number.";

std::optional<long> wholeNumber(const std::string& text) {
  const auto value = parseNumber(text);
  // Beyond what a long holds a number has no whole value to send.
  if (!value || std::fabs(*value) > 9.0e15) return std::nullopt;
  return std::lround(*value);
}

}  // namespace

std::string gridEntryProblem(int index, int motor, const std::string& text) {
  return gainRangeProblem(motor, kGridSuffixes.at(static_cast<size_t>(index)), text);
}

struct InteractiveTuning::Move {
  bool parabolic = false;
  MoveFields fields;
};

InteractiveTuning::InteractiveTuning(link::ControllerLink& link, commissioning::GatherReader& reader,
                                     commissioning::GatheredData& data)
    : m_link(link),
      m_reader(reader),
      m_data(data),
      m_frameCaption(texts::kOriginalGains),
      m_exitCaption(texts::kExitTuning),
      m_kill(link.CurrentMotor()) {}

std::string InteractiveTuning::title() const {
  return "Interactive Position Loop Tuning for Motor #" + std::to_string(m_link.CurrentMotor());
}

std::array<std::string, kGridFields> InteractiveTuning::gridLabels() const {
  std::array<std::string, kGridFields> labels;
  const std::string prefix = "I" + std::to_string(m_link.CurrentMotor());
  for (size_t i = 0; i < labels.size(); ++i) labels[i] = prefix + kGridLabelTexts[i];
  return labels;
}

void InteractiveTuning::activate() {
  m_kill.follow(m_link.CurrentMotor());
  if (!m_link.isOpen()) return;
  const int motor = m_link.CurrentMotor();
  for (size_t i = 0; i < m_grid.size(); ++i) {
    m_grid[i] = std::to_string(readLongIVariable(m_link, motor * 100 + kGridSuffixes[i], 0));
  }
  // The frame says whose gains the grid shows: those implemented from the results window (opened from it
  // after "Implement New Gains", or later, while the controller still holds the last set auto-tuning wrote).
  if (m_resultButtons ? holdsSet(m_recommended) : holdsLastAutoTunedSet(motor)) {
    m_frameCaption = texts::kAutoTuneGains;
    m_gridColour = kAutoTuneColour;
  }
}

bool InteractiveTuning::holdsLastAutoTunedSet(int motor) const {
  if (m_history == nullptr) return false;
  const auto& sets = m_history->motor(motor).gainSets;
  return !sets.empty() && sets.back().origin == gain_origin::kAutoTuning &&
         holdsSet(columnOf(sets.back().gains));
}

bool InteractiveTuning::holdsSet(const GainColumn& set) const {
  for (const auto& [field, row] : kSetRows) {
    const auto held = wholeNumber(m_grid[static_cast<size_t>(field)]);
    const auto wanted = wholeNumber(set[static_cast<size_t>(row)]);
    if (!held || !wanted || *held != *wanted) return false;
  }
  return true;
}

bool InteractiveTuning::commitGridField(int index, const std::string& text) {
  const auto i = static_cast<size_t>(index);
  const int motor = m_link.CurrentMotor();
  // An emptied field is left: it goes back to the value it held without a word.
  if (text.find_first_not_of(' ') == std::string::npos) return false;
  const std::string problem = gridEntryProblem(index, motor, text);
  if (!problem.empty()) {
    m_link.dialogs().ShowMessage(problem, texts::kBadValue, link::style::kStop);
    return false;
  }
  m_grid[i] = std::to_string(std::lround(*parseNumber(text)));
  if (m_link.isOpen()) m_link.SendCommand(link::IVariableName(motor, kGridSuffixes[i]) + "=" + m_grid[i]);
  return true;
}

bool InteractiveTuning::checkFields(const Move& move) {
  auto bad = [&](const char* text) {
    m_link.dialogs().ShowMessage(text, texts::kBadValue, link::style::kStop);
    return false;
  };
  // The driver takes the size as a 32-bit count: a larger one would wrap round to another size and sign.
  const auto typedSize = parseNumber(move.fields.size);
  if (typedSize && std::fabs(std::round(*typedSize)) > kLargestMoveCts) return bad(kMoveSizeTooLarge);
  const long size = wholeNumber(move.fields.size).value_or(0);
  if (std::labs(size) < 10) return bad(move.parabolic ? texts::kMoveSizeTooSmall : texts::kStepSizeTooSmall);
  const long time = wholeNumber(move.fields.time).value_or(0);
  if (time < 1 || time > 30000) {
    (move.parabolic ? m_parabolic : m_step).time = "500";
    return bad(move.parabolic ? texts::kMoveTimeRange : texts::kStepTimeRange);
  }
  return true;
}

void InteractiveTuning::doStep() {
  if (!m_moving) runMove({false, m_step});
}

void InteractiveTuning::doParabolic() {
  if (!m_moving) runMove({true, m_parabolic});
}

bool InteractiveTuning::waitForMove(int timeMs, bool parabolic) {
  auto& waiter = m_link.waiter();
  const int64_t start = waiter.nowMs();
  const int64_t deadline = start + 8LL * timeMs;
  link::WaitProgress progress(
      m_link.dialogs(), parabolic ? "Parabolic Move" : "Step Move",
      parabolic ? "The parabolic move runs (at most)" : "The step move runs (at most)", deadline - start,
      start);
  bool timedOut = false;
  // A kill (Ctrl+K, a kill button) ends the wait at once: the program would run on to its end.
  while (!m_link.motionBlocked()) {
    progress.update(waiter.nowMs());
    m_link.SendCommand("P996");
    if (std::trunc(m_link.replyValue()) == 123 &&
        m_link.replyLine().find_first_not_of(' ') != std::string::npos) {
      break;
    }
    waiter.processEvents();
    if (m_stopRequested) break;
    if (waiter.nowMs() >= deadline) {
      m_link.dialogs().beep();  // the time-out timer's tick
      timedOut = true;
      break;
    }
    waiter.sleepMs(kPollSleepMs);
  }
  return !timedOut && !m_link.motionBlocked();
}

bool InteractiveTuning::uploadResponse(int32_t size) {
  m_data.source(1).scaleFactor = 1.0f / 3072;
  m_data.source(2).scaleFactor = 1.0f / 3072;
  m_data.source(3).scaleFactor = 1.0f / 3276;
  m_data.stepSize = size;
  m_data.repetitions = 1;
  return commissioning::UploadGatheredData(m_data, m_reader, m_link.dialogs());
}

// A step jumps the command by its whole size at once: beyond the fatal following error limit (Ix11, in
// sixteenths of a count) the controller kills the motor in the first servo cycle.
bool InteractiveTuning::stepFitsFollowingErrorLimit(int motor, int32_t size) {
  const int32_t limit = readLongIVariable(m_link, motor * 100 + 11, 0);
  if (limit <= 0 || 16.0 * std::labs(size) < double(limit)) return true;
  const std::string ix11 = "I" + std::to_string(motor) + "11";
  m_link.dialogs().ShowMessage("A step of " + std::to_string(std::labs(size)) +
                                   " counts is larger than the fatal following error limit " + ix11 + " = " +
                                   std::to_string(limit) + " allows (" + std::to_string(limit / 16) +
                                   " counts): the motor would be killed as the step begins.  Please choose a "
                                   "smaller step or raise " +
                                   ix11 + ".",
                               texts::kBadValue, link::style::kStop);
  return false;
}

bool InteractiveTuning::negligible(const Move& move, int32_t size) {
  const auto& source = m_data.source(1);
  // The size's magnitude: a move in the negative direction is judged like one in the positive direction.
  if ((move.parabolic ? 0.2 : 0.1) * std::labs(size) <= double(source.maximum) - double(source.minimum)) {
    return false;
  }
  const std::string m = std::to_string(m_link.CurrentMotor());
  m_link.dialogs().ShowMessage(
      "Only negligible movement was detected. You may want to to increase proportional gain I" + m +
          "30 in SMALL INCREMENTS. (Warning! Very high gain is a Safety Hazard, as it may destabilize your "
          "system.",
      texts::kError, link::style::kExclamation);
  return true;
}

void InteractiveTuning::runMove(const Move& move) {
  m_entryRefused = true;
  if (!checkFields(move)) return;
  const int motor = m_link.CurrentMotor();
  const int32_t size = static_cast<int32_t>(*wholeNumber(move.fields.size));
  const int timeMs = static_cast<int>(*wholeNumber(move.fields.time));
  int partner = 0;
  if (m_gantry) {
    const auto second = gantryPartner(m_link, motor, m_gantryMotor);
    if (!second) return;
    partner = *second;
    m_link.SetGantryMotor(static_cast<int16_t>(partner));
    if (!confirmGantryPair(m_link, motor, partner)) return;
  }
  if (!move.parabolic && !stepFitsFollowingErrorLimit(motor, size)) return;
  m_entryRefused = false;
  const int16_t savedI5 = readShortIVariable(m_link, 5, 10);
  if (!ensureActivated(m_link, motor, activationLead(motor))) return;
  ensureFullTimeBase(m_link, motor);
  if (partner != 0 && !ensureActivated(m_link, partner, gantryActivationLead(partner))) return;
  if (move.parabolic && partner != 0) {
    m_link.SendCommand("#" + std::to_string(motor) + "hmz #" + std::to_string(partner) + "hmz");
  }

  // Safety: a refused single motor still shows what the controller holds; a refused gantry pair stops here.
  bool refused = false;
  if (partner != 0 && move.parabolic) {
    const bool a = m_link.CheckAmpFault(), b = m_link.CheckLimits();
    const bool c = m_link.CheckGantryAmpFault(), d = m_link.CheckGantryLimits();
    if (a || b || c || d) return;
  } else {
    refused = m_link.CheckAmpFault() || m_link.CheckLimits();
    if (!refused && partner != 0 && (m_link.CheckGantryAmpFault() || m_link.CheckGantryLimits())) return;
  }

  // Whatever ends the move (an interrupt or a lost link included), its programs go and I5 comes back; after a
  // kill no move starts.
  link::MotorRun run(m_link);
  run.usesTestPrograms();
  run.keepValue("I5", std::to_string(savedI5));
  if (!refused && !run.mayMove()) refused = true;
  bool finished = true;
  m_stopRequested = false;
  if (!refused) {
    m_moving = true;
    auto& dialogs = m_link.dialogs();
    const auto cursor = dialogs.cursor();
    dialogs.setCursor(link::MouseCursor::Busy);
    auto& driver = m_link.driver();
    const int32_t device = m_link.DeviceNumber();
    const int32_t both = move.fields.oneDirection ? 0 : 1;
    const auto time16 = static_cast<int16_t>(timeMs);
    if (move.parabolic) {
      partner != 0 ? driver.DoAGantryParabolicMove(device, motor, partner, size, time16, both)
                   : driver.DoAParabolicMove(device, motor, size, time16, both);
    } else {
      partner != 0 ? driver.DoAGantryPositionLoopStep(device, motor, partner, size, time16, both)
                   : driver.DoAPositionLoopStep(device, motor, size, time16, both);
    }
    finished = waitForMove(timeMs, move.parabolic);
    dialogs.setCursor(cursor);
    m_moving = false;
    if (run.stopped() || m_stopRequested) {
      // Stopped by a kill: what was gathered is no response to judge, so nothing is plotted or measured, and
      // nothing is written but what the run puts back. The session keeps the move as stopped, without data.
      run.finish();
      keepRun(move, size, history::MoveOutcome::Stopped, false);
      dialogs.ShowMessage(move.parabolic ? texts::kParabolicKilled : texts::kStepKilled, texts::kNotice,
                          link::style::kExclamation);
      return;
    }
  }

  auto followingErrorCheck = [&] {
    m_link.SendCommand("M1014");
    if (std::trunc(m_link.replyValue()) != 1) return false;
    const std::string m = std::to_string(motor);
    m_link.dialogs().ShowMessage(
        "The motor's fatal following error (as determined by I" + m +
            "11) has been exceeded and the motor has been killed.  Please check the motor "
            "for fault conditions and/or adjust I" +
            m + "11.",
        texts::kFailure, link::style::kStop);
    return true;
  };
  auto timeoutMessage = [&] {
    m_link.dialogs().ShowMessage(move.parabolic ? texts::kParabolicTimedOut : texts::kStepTimedOut,
                                 texts::kFailure, link::style::kExclamation);
  };

  // A motor killed during the move from elsewhere (the controller's own terminal, another program) and not by
  // the fatal following error: the move was stopped. Mx14 reads 1 while the amplifier is enabled.
  auto stoppedByKill = [&] {
    m_link.SendCommand("M" + std::to_string(motor) + "14");
    const std::string reply = m_link.replyLine();
    return reply.find_first_not_of(' ') != std::string::npos && std::trunc(m_link.replyValue()) == 0;
  };

  bool killed = false, stopped = false;
  bool uploaded = false;
  // The fatal following error is read after every move that ran: a killed move has no statistics.
  if (move.parabolic) {
    uploaded = uploadResponse(size);
    m_link.ClearTestPrograms();
    killed = !refused && followingErrorCheck();
    stopped = !refused && !killed && stoppedByKill();
    if (!finished && !stopped) timeoutMessage();
  } else {
    if (!refused) {
      m_link.ClearTestPrograms();
      if (!finished) timeoutMessage();
      killed = followingErrorCheck();
      stopped = !killed && stoppedByKill();
    }
    // A stopped step shows nothing: its record ends where the kill cut it.
    uploaded = !stopped && uploadResponse(size);
  }
  using history::MoveOutcome;
  const MoveOutcome outcome = killed      ? MoveOutcome::Killed
                              : stopped   ? MoveOutcome::Stopped
                              : !finished ? MoveOutcome::TimedOut
                                          : MoveOutcome::Completed;
  if (stopped) {
    m_link.dialogs().ShowMessage(move.parabolic ? texts::kParabolicKilled : texts::kStepKilled,
                                 texts::kNotice, link::style::kInformation);
  }
  if (!uploaded) {
    if (stopped) {
      keepRun(move, size, outcome, false);  // kept as stopped, without data
    } else {
      m_link.dialogs().ShowMessage(texts::kNoGatheredData, texts::kError, link::style::kExclamation);
    }
  } else {
    if (!refused) keepRun(move, size, outcome, true);
    if (outcome != MoveOutcome::Completed) return;
    if (negligible(move, size)) return;
    int32_t kind = m_showEffort ? kStepEffortKind : kStepKind;
    if (move.parabolic) {
      kind = m_parabolicPlot == ParabolicPlot::Acceleration ? kAccelerationKind
             : m_parabolicPlot == ParabolicPlot::Position   ? kPositionKind
                                                            : kVelocityKind;
    }
    if (plot) plot(kind);
  }
  writeIVariable(m_link, 5, savedI5);
}

void InteractiveTuning::enableResultButtons(const GainColumn& recommended, const GainColumn& before) {
  m_recommended = recommended;
  m_before = before;
  m_resultButtons = true;
  m_exitCaption = texts::kGoBackDots;
}

void InteractiveTuning::enableOriginalGains(const GainColumn& before) {
  m_before = before;
  m_originalOnly = true;
}

void InteractiveTuning::implementSet(const GainColumn& source, uint32_t colour, const char* caption,
                                     const char* origin) {
  if (!m_link.isOpen()) return;
  const int motor = m_link.CurrentMotor();
  // The gains the set replaces, for the session's history.
  GainColumn present;
  if (m_history != nullptr) {
    for (size_t row = 0; row < present.size(); ++row)
      present[row] = link::queryIVariable(m_link, motor, kResultSuffixes[row]);
  }
  m_gridColour = colour;
  m_link.SendCommand(link::IVariableName(motor, 69) + "=0");  // no output while the gains change
  for (const auto& [field, row] : kSetRows) commitGridField(field, source[static_cast<size_t>(row)]);
  for (int row = 6; row < 10; ++row) {
    m_link.SendCommand(link::IVariableName(motor, 30 + row) + "=" +
                       link::PointDecimal(source[static_cast<size_t>(row)]));
  }
  m_link.SendCommand(link::IVariableName(motor, 69) + "=" +
                     std::to_string(wholeNumber(m_grid[7]).value_or(0)));
  m_frameCaption = caption;
  if (m_history != nullptr) {
    history::GainSetRecord set;
    set.origin = origin;
    set.before = gainSetOf(present);
    set.gains = gainSetOf(source);
    m_history->addGainSet(motor, std::move(set));
  }
}

void InteractiveTuning::implementAutoTuneGains() {
  implementSet(m_recommended, kAutoTuneColour, texts::kAutoTuneGains, gain_origin::kAutoTuning);
}

void InteractiveTuning::implementOriginalGains() {
  if (!originalButtonEnabled()) return;
  implementSet(m_before, 0, texts::kOriginalGains, gain_origin::kOriginalGains);
}

void InteractiveTuning::exit() {
  m_exitCaption = texts::kExitTuning;
  m_kill.reset(m_link.CurrentMotor());
  m_resultButtons = false;
  m_originalOnly = false;
}

void InteractiveTuning::keepRun(const Move& move, int32_t size, history::MoveOutcome outcome, bool gathered) {
  if (m_history == nullptr) return;
  const int motor = m_link.CurrentMotor();
  const auto kind = move.parabolic ? history::MoveKind::Parabolic : history::MoveKind::Step;
  // Without a record of its own the data still holds the move before (the plot may show it).
  history::MoveRecord run = gathered ? moveRecordOf(m_data, kind) : history::MoveRecord{};
  run.kind = kind;
  run.sizeCts = size;
  run.timeMs = static_cast<int32_t>(wholeNumber(move.fields.time).value_or(0));
  run.oneDirection = move.fields.oneDirection;
  run.outcome = outcome;
  for (int suffix : kRunGainSuffixes) run.gains[suffix] = link::queryIVariable(m_link, motor, suffix);
  if (gathered && outcome == history::MoveOutcome::Completed) {
    if (move.parabolic) {
      run.statistics = parabolicFigures(m_data);
    } else if (m_calculations != nullptr) {
      run.statistics = stepStatisticFigures(commissioning::measureStepStatistics(*m_calculations, m_data));
      run.statistics.push_back({figure::kFinalError, stepFinalError(m_data, !move.fields.oneDirection),
                                commissioning::texts::kUnitCounts});
    }
  }
  m_lastRun = m_history->addMove(motor, std::move(run));
}

}  // namespace kelvane::tuning
