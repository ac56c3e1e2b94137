#include "tuning/interactive_tuning.h"

#include <cmath>
#include <cstdlib>

#include "commissioning/gathered_data.h"
#include "commissioning/gathered_data_upload.h"
#include "link/command_text.h"
#include "link/controller_link.h"
#include "link/dialogs.h"
#include "link/motor_run.h"
#include "link/wait_progress.h"
#include "tuning/tuning_texts.h"

namespace kelvane::tuning {

const std::array<const char*, kGridFields> kGridLabelTexts = {
    "30 Proportional Gain",     "31 Derivative",           "32 Velocity FF Gain", "33 Integral Gain",
    "34 Integration Mode",      "35 Acceleration FF Gain", "29 DAC Offset",       "69 DAC Limit",
    "60 Servo Cycle Extention", "68 Friction FF"};

const std::array<GridRange, kGridFields> kGridRanges = {{{-8388608, 8388607},  // Ix30
                                                         {-8388608, 8388607},  // Ix31
                                                         {0, 8388607},         // Ix32
                                                         {0, 8388607},         // Ix33
                                                         {0, 1},               // Ix34
                                                         {0, 8388607},         // Ix35
                                                         {-32768, 32767},      // Ix29
                                                         {0, 32767},           // Ix69
                                                         {0, 255},             // Ix60
                                                         {0, 32767}}};         // Ix68

namespace {

constexpr uint32_t kAutoTuneColour = 0x8000;  // green
constexpr int kPollSleepMs = 1;               // [ms] between P996 polls
constexpr int32_t kStepKind = 1, kStepEffortKind = 1024;
constexpr int32_t kVelocityKind = 2048, kPositionKind = 4096, kAccelerationKind = 8192;

// The grid fields a gain set fills, with the row of the set each one takes.
constexpr std::array<std::pair<int, int>, 6> kSetRows = {{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {5, 4}, {8, 5}}};

std::optional<long> wholeNumber(const std::string& text) {
  const auto value = parseNumber(text);
  if (!value) return std::nullopt;
  return std::lround(*value);
}

}  // namespace

std::string gridEntryProblem(int index, int motor, const std::string& text) {
  const GridRange range = kGridRanges.at(static_cast<size_t>(index));
  const auto value = parseNumber(text);
  if (value && *value >= static_cast<double>(range.lowest) && *value <= static_cast<double>(range.highest))
    return {};
  return link::IVariableName(motor, kGridSuffixes.at(static_cast<size_t>(index))) +
         " takes a whole number from " + std::to_string(range.lowest) + " to " +
         std::to_string(range.highest) + ". Nothing was sent.";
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
  // Opened from the results window after "Implement New Gains": the frame says whose gains the grid shows.
  if (m_resultButtons && holdsSet(m_recommended)) {
    m_frameCaption = texts::kAutoTuneGains;
    m_gridColour = kAutoTuneColour;
  }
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
    if (run.stopped()) {
      // Stopped by a kill: what was gathered is no response to judge, so nothing is plotted or measured, and
      // nothing is written but what the run puts back.
      run.finish();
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

  bool killed = false;
  bool uploaded = false;
  if (move.parabolic) {
    uploaded = uploadResponse(size);
    m_link.ClearTestPrograms();
    killed = !refused && followingErrorCheck();
    if (!finished) timeoutMessage();
  } else {
    if (!refused) m_link.ClearTestPrograms();
    if (!finished) {
      timeoutMessage();
      killed = followingErrorCheck();
    }
    uploaded = uploadResponse(size);
  }
  if (!uploaded) {
    m_link.dialogs().ShowMessage(texts::kNoGatheredData, texts::kError, link::style::kExclamation);
  } else {
    if (negligible(move, size)) return;
    if (killed || !finished) return;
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

void InteractiveTuning::implementSet(const GainColumn& source, uint32_t colour, const char* caption) {
  if (!m_link.isOpen()) return;
  const int motor = m_link.CurrentMotor();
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
}

void InteractiveTuning::implementAutoTuneGains() {
  implementSet(m_recommended, kAutoTuneColour, texts::kAutoTuneGains);
}

void InteractiveTuning::implementOriginalGains() {
  implementSet(m_before, 0, texts::kOriginalGains);
}

void InteractiveTuning::exit() {
  m_exitCaption = texts::kExitTuning;
  m_kill.reset(m_link.CurrentMotor());
  m_resultButtons = false;
}

}  // namespace kelvane::tuning
