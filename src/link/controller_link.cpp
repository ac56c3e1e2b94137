#include "link/controller_link.h"

#include <cmath>
#include <vector>

#include "link/command_text.h"

namespace kelvane::link {

namespace {

const char* const kAmpFaultText =
    "The amplifier fault signal (as seen by VEXA) is true, and you may not proceed until the fault condition "
    "is "
    "removed.  Please check your amplifier and make sure this signal is wired correctly and that you have "
    "properly specified HIGH-true or LOW-true iterpretation.";
const char* const kGantryAmpFaultText =
    "The amplifier fault signal for second gantry motor (as seen by VEXA) is true, and you may not proceed "
    "until "
    "the fault condition is removed.  Please check your amplifier and make sure this signal is wired "
    "correctly "
    "and that you have properly specified HIGH-true or LOW-true iterpretation.";

const char* const kLimitAdvice =
    ", and you may not proceed until the limit condition is removed.  Please check your limit switches and "
    "make "
    "sure this normally grounded signal is wired correctly.";

std::string limitText(bool positive, bool negative, bool gantry) {
  const std::string ofGantry = gantry ? " of the second gantry motor" : "";
  if (positive && negative) {
    return "Both the positive and the negative position signal" + ofGantry + " (as seen by VEXA) are true" +
           kLimitAdvice;
  }
  return std::string(negative ? "The negative" : "The positive") + " position signal" + ofGantry +
         " (as seen by VEXA) is true" + kLimitAdvice;
}

const char* const kBothLimitsFlagText =
    "Your Limit Switches may not be Functioning - VEXA has detected signals from of both positive and "
    "negative "
    "limit. Are they connected to approperiate Power Supplies?";
const char* const kPositiveLimitFlagText =
    "Positive End Limit (-Lim) is triggered. Please jog your motor out of the Positive End Limit";
const char* const kNegativeLimitFlagText =
    "Negative End Limit (+Lim) is triggered. Please jog your motor out of the Negative End Limit";
const char* const kAmpFaultFlagText =
    "Amplifier Fault is triggered. Please Cycle Power or Reset your Amplifier.";

const char* const kMotorsKilledText =
    "One or more active motors will be killed before this test begins.  If you are using Brushless DC motors "
    "to "
    "reactivate these motors, it will be necessary to rephase them before applying open loop commands or "
    "closing "
    "their position loops again.";

constexpr int kPollIntervalMs = 10;   // [ms] between event passes while waiting for the clock
constexpr int kKillConfirmMs = 1000;  // [ms] a killed motor's status word reads as off well within this

}  // namespace

ControllerLink::ControllerLink(DriverApi& driver, Dialogs& dialogs, Waiter& waiter)
    : m_driver(driver), m_dialogs(dialogs), m_waiter(waiter), m_responseBuffer(kResponseBufferSize, ' ') {}

int32_t ControllerLink::SendCommand(std::string_view command, int32_t capacity) {
  m_responseBuffer.assign(kResponseBufferSize, ' ');
  if (!isOpen()) return 0;
  if (command.size() == 1 && command[0] == kKillAllCharacter) ++m_killCount;
  const bool moves = m_openRuns > 0 && EnablesOrMoves(command);
  // A kill still waiting among the events goes out before anything that would move.
  if (moves) m_waiter.processEvents();
  if (moves && motionBlocked()) {
    ++m_blockedLines;
    return 0;
  }
  if (capacity < 1 || capacity > kResponseBufferSize) capacity = kResponseBufferSize;
  // The driver keeps one byte of what it is given for the terminating zero: capacity characters need one
  // more.
  std::vector<char> reply(static_cast<size_t>(capacity) + 1, '\0');
  const std::string line(command);
  const int32_t count = m_driver.VexaGetResponseA(m_deviceNumber, reply.data(), capacity + 1, line.c_str());
  if (count > 0) {
    size_t length = 0;
    while (length < static_cast<size_t>(capacity) && reply[length] != '\0') ++length;
    m_responseBuffer.replace(0, length, reply.data(), length);
  }
  return count;
}

int16_t ControllerLink::getIVariable(int number, int16_t defaultValue) {
  return m_driver.VexaGetIVariable(m_deviceNumber, number, defaultValue);
}

int32_t ControllerLink::getIVariableLong(int number, int32_t defaultValue) {
  return m_driver.VexaGetIVariableLong(m_deviceNumber, number, defaultValue);
}

void ControllerLink::setIVariable(int number, int32_t value) {
  m_driver.VexaSetIVariable(m_deviceNumber, number, value);
}

bool ControllerLink::iVariableEquals(int number, std::string_view valueText) {
  const std::string text(valueText);
  return m_driver.compare_Ivar(m_deviceNumber, number, text.c_str()) == 1;
}

double ControllerLink::replyValue() const {
  return ReplyNumber(m_responseBuffer);
}

std::string ControllerLink::replyLine() const {
  std::string line = FirstLineOf(m_responseBuffer);
  line.erase(line.find_last_not_of(' ') + 1);
  return line;
}

// An amplifier that is not enabled cannot report its fault input: enable it for a moment with zero open-loop
// output (Ix00=1 so the motor is active), then kill it again and put Ix00 back as it was.
void ControllerLink::enableAmplifierBriefly(int motor) {
  if (motionBlocked()) return;  // a killed run never switches a motor on again, not even to look
  if (m_driver.VexaAmpEnabled(m_deviceNumber, motor - 1) != 0) return;
  const int16_t activation = getIVariable(IVariableNumber(motor, 0));
  SendCommand(IVariableName(motor, 0) + "=1");
  SendCommand(MotorCommand(motor, "O0"));
  waitUntilNextWholeSecond();
  SendCommand(MotorCommand(motor, "K"));
  SendCommand(IVariableName(motor, 0) + "=" + std::to_string(activation));
}

// Waits until the clock reaches the start time rounded to a whole second, plus one second. On the monotonic
// clock this is 0.5 to 1.5 s and never hangs across midnight as a seconds-since-midnight clock would.
void ControllerLink::waitUntilNextWholeSecond() {
  const int64_t start = m_waiter.nowMs();
  const int64_t target =
      static_cast<int64_t>(std::llround(static_cast<double>(start) / 1000.0)) * 1000 + 1000;
  while (m_waiter.nowMs() < target) {
    m_waiter.processEvents();
    m_waiter.sleepMs(kPollIntervalMs);
  }
}

bool ControllerLink::checkAmpFaultOf(int motor, const char* message) {
  if (!isOpen()) return false;
  enableAmplifierBriefly(motor);
  if (m_driver.VexaAmpFault(m_deviceNumber, motor - 1) == 1) {
    m_dialogs.ShowMessage(message, "Warning", style::kStop);
    return true;
  }
  return false;
}

bool ControllerLink::CheckAmpFault() {
  return checkAmpFaultOf(m_currentMotor, kAmpFaultText);
}

bool ControllerLink::CheckGantryAmpFault() {
  return checkAmpFaultOf(m_gantryMotor, kGantryAmpFaultText);
}

bool ControllerLink::checkLimitsOf(int motor, bool gantry) {
  if (!isOpen()) return false;
  enableAmplifierBriefly(motor);
  const bool negative = m_driver.VexaOnNegativeLimit(m_deviceNumber, motor - 1) == 1;
  const bool positive = m_driver.VexaOnPositiveLimit(m_deviceNumber, motor - 1) == 1;
  if (!negative && !positive) return false;
  m_dialogs.ShowMessage(limitText(positive, negative, gantry), "Warning", style::kStop);
  return true;
}

bool ControllerLink::CheckLimits() {
  return checkLimitsOf(m_currentMotor, false);
}

bool ControllerLink::CheckGantryLimits() {
  return checkLimitsOf(m_gantryMotor, true);
}

// Reads the end limit and amplifier fault flags through the M-variables of the downloaded definition file.
// The reply buffer's old content is not taken as a flag: it holds the reply to whatever was sent last.
int ControllerLink::CheckStatusFlags() {
  if (!isOpen()) return 0;
  struct Flag {
    int suffix;
    int code;
  };
  static constexpr Flag kFlags[] = {{31, 2}, {32, 3}, {43, 4}};
  int code = 0;
  int count = 0;
  for (const Flag& flag : kFlags) {
    SendCommand(MVariableName(m_currentMotor, flag.suffix));
    if (replyValue() == 1.0) {
      code = flag.code;
      ++count;
    }
  }
  if (code == 0) return 0;
  m_dialogs.setCursor(MouseCursor::Arrow);
  const char* text = count >= 3  ? kBothLimitsFlagText
                     : code == 2 ? kPositiveLimitFlagText
                     : code == 3 ? kNegativeLimitFlagText
                                 : kAmpFaultFlagText;
  m_dialogs.ShowMessage(text, "Warning", style::kStop);
  return 1;
}

void ControllerLink::NotifyMotorsKilled() {
  const MouseCursor kept = m_dialogs.cursor();
  m_dialogs.setCursor(MouseCursor::Default);
  if (isOpen() && !m_dialogs.dontShowAgain()) {
    for (int motor = 1; motor <= 8; ++motor) {
      const bool active =
          getIVariable(IVariableNumber(motor, 0)) > 0 || getIVariable(IVariableNumber(motor, 1)) > 0;
      if (active) {
        m_dialogs.ShowMessage(kMotorsKilledText, "Notice", style::kInformation | style::kDontShowBox);
        break;
      }
    }
  }
  m_dialogs.setCursor(kept);
}

void ControllerLink::ClearTestPrograms() {
  if (!isOpen()) return;
  SendCommand("open plc 30 clr cls");
  SendCommand("open plc 31 clr cls");
  SendCommand("open prog 999 clr cls");
}

void ControllerLink::KillAll() {
  if (!isOpen()) return;
  ++m_killCount;
  m_driver.VexaSendCharA(m_deviceNumber, kKillAllCharacter);
}

void ControllerLink::KillMotor(int motor) {
  if (!isOpen()) return;
  ++m_killCount;
  SendCommand(MotorCommand(motor, "K"));
}

ControllerLink::KillCheck ControllerLink::ConfirmAllKilled() {
  if (!isOpen()) return KillCheck::Confirmed;
  // The status word follows the kill a servo cycle or so later: look again for a moment before calling a
  // motor still enabled.
  const int64_t giveUp = m_waiter.nowMs() + kKillConfirmMs;
  for (;;) {
    bool anyEnabled = false;
    for (int motor = 1; motor <= 8 && !anyEnabled; ++motor) {
      anyEnabled = m_driver.VexaAmpEnabled(m_deviceNumber, motor - 1) != 0;
      if (m_driver.VexaLastError(m_deviceNumber) == -1) return KillCheck::NoAnswer;
    }
    if (!anyEnabled) return KillCheck::Confirmed;
    if (m_waiter.nowMs() >= giveUp) return KillCheck::StillEnabled;
    m_waiter.sleepMs(kPollIntervalMs);
  }
}

void ControllerLink::runOpened() {
  if (m_openRuns++ == 0) m_killsAtFirstRun = m_killCount;
}

void ControllerLink::runClosed() {
  if (m_openRuns > 0) --m_openRuns;
}

}  // namespace kelvane::link
