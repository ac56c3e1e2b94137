#include "commissioning/offset_calibration.h"

#include <regex>

#include "commissioning/commissioning_texts.h"
#include "link/command_text.h"
#include "link/controller_link.h"
#include "link/motor_run.h"

namespace kelvane::commissioning {

namespace {

// "M90->X:$76,4,20,S" for motor 1: a motor register 60 x motor + offset words up, with its bit field.
std::string motorRegister(int mVariable, int motor, int offset, const std::string& field) {
  return "M" + std::to_string(mVariable) +
         "->X:" + link::HexAddress(static_cast<uint32_t>(60 * motor + offset)) + "," + field;
}

}  // namespace

std::optional<TypedNumber> readTypedNumber(const std::string& typed) {
  static const std::regex number(R"(\s*([+-]?(\d+\.?\d*|\.\d+))\s*)");
  const std::string text = link::PointDecimal(typed);
  std::smatch match;
  if (!std::regex_match(text, match, number)) return std::nullopt;
  return TypedNumber{match[1].str(), std::stod(match[1].str())};
}

OffsetCalibration::OffsetCalibration(link::ControllerLink& link, TaskSession& session, ProgressWindow& window)
    : m_link(link), m_session(session), m_window(window) {}

std::vector<std::string> OffsetCalibration::setupCommands(int motor, const std::string& stepText) {
  return {"P998=0",
          "P5=(" + stepText + "*32767.0/10.0)",
          "P6=0",
          "P7=128",
          "P8=2",
          "P9=4",
          "M0->x:0,24",
          "M85->x:$07F0,24",
          "M86->x:$07F1,24",
          motorRegister(90, motor, 58, "4,20,S"),
          motorRegister(95, motor, 62, "8,16,S"),
          motorRegister(164, motor, 51, "24,S"),
          "P300=" + link::IVariableName(motor, 9) + "*32*P8",
          "DEL GAT",
          "DEL TRACE"};
}

bool OffsetCalibration::entriesAccepted(double step, double limit) {
  link::Dialogs& dialogs = m_link.dialogs();
  const auto warn = [&](const std::string& text) {
    dialogs.ShowMessage(text, "Warning!", link::style::kExclamation);
    return false;
  };
  if (step > kLargestStepVolts) return warn(std::string(texts::kStepTooBig) + "0.5");
  if (step < kSmallestStepVolts) return warn(std::string(texts::kStepTooSmall) + "0.000001");
  if (limit > kLargestLimitVolts) return warn(texts::kVoltageTooBig);
  if (limit < kSmallestLimitVolts) return warn(std::string(texts::kVoltageTooSmall) + "0.01");
  return true;
}

bool OffsetCalibration::calibrate(int motor, const std::string& stepText,
                                  const std::string& voltageLimitText) {
  m_lastRun.reset();
  m_linkLost = false;
  // Only a plain number reaches the controller: the step text becomes part of a command line.
  const auto step = readTypedNumber(stepText);
  const auto limit = readTypedNumber(voltageLimitText);
  if (!step || !limit) {
    m_link.dialogs().ShowMessage(texts::kCheckNumbers, "Invalid number format", link::style::kExclamation);
    return false;
  }
  if (!entriesAccepted(step->value, limit->value)) return false;
  // Whichever way the run ends, the motor is killed, the programs go, and the position feedback and the
  // output offset registers the program walks come back as they were.
  link::MotorRun run(m_link);
  // The offset register drives the motor whatever the end switches say: a motor on a limit is refused, as is
  // one with a fault or a latched following error, before the run keeps or sends anything.
  if (m_link.isOpen() && m_link.CheckBeforeMotion(motor)) return false;
  run.killsOnExit(motor);
  run.usesTestPrograms();
  if (m_link.isOpen()) {
    // During the test the position loop reads the velocity feedback.
    if (!run.change(link::IVariableName(100 * motor + 4), link::IVariableName(100 * motor + 3))) {
      m_linkLost = true;
      return true;
    }
    for (const std::string& line : setupCommands(motor, step->text)) m_link.SendCommand(line);
    if (!run.keep("M90") || !run.keep("M95") || !run.keep("I5")) {
      m_linkLost = true;
      return true;
    }
    for (const std::string& line : programLines()) m_link.SendCommand(line);
    m_link.SendCommand("I5=2");
    m_link.SendCommand(link::MotorCommand(motor, "o0"));
    m_link.SendCommand("Enaplc31");
  }

  m_session.TaskCode = task::kCalibration;
  TaskForm form(m_link, m_session);
  form.setCalibration({motor, step->value, limit->value});
  form.setMessage(texts::kCalibrationMessage);
  if (!run.stopped()) m_window.run(form);
  if (!form.closed()) form.close();
  if (!run.finish()) m_linkLost = true;
  m_lastRun = form.state();
  return true;
}

}  // namespace kelvane::commissioning
