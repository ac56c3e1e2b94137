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

// Bits of the motor status word.
constexpr int kAmpFaultBit = 3;             // fault seen while enabled, latched until enabled again
constexpr int kFatalFollowingErrorBit = 4;  // killed by the fatal following error, latched likewise
constexpr int kAmpEnabledBit = 6;
constexpr int kPositiveLimitInputBit = 9;
constexpr int kNegativeLimitInputBit = 10;
constexpr int kAmpFaultInputBit = 11;  // the fault line as Ix25 reads it (kept while the motor is active)

constexpr uint32_t bit(int n) {
  return uint32_t{1} << n;
}

// How long an enabled amplifier's fault line takes to tell at least, and how often the probe looks. [ms] The
// simulated controller shows the fault in the first servo cycle the amplifier is enabled.
constexpr int kFaultLineSettleMs = 0;
constexpr int kFaultProbePollMs = 1;
constexpr int kActivationSettleMs = 5;  // a motor just activated has run through a few servo cycles

std::string motorName(int motor, bool gantry) {
  return (gantry ? "The second gantry motor (#" + std::to_string(motor) + ")"
                 : "Motor #" + std::to_string(motor));
}

std::string followingErrorText(int motor, bool gantry) {
  return motorName(motor, gantry) +
         " was killed by its fatal following error, and you may not proceed until the cause is found.  "
         "Enabling "
         "it would clear that record: look for a jam, a wrong gain or a reversed output, then enable the "
         "motor "
         "yourself (#" +
         std::to_string(motor) + "J/) before a test moves it.";
}

std::string unreadableStatusText(int motor) {
  return "The status of Motor #" + std::to_string(motor) +
         " could not be read from the controller, so nothing was started.  Please check the connection.";
}

}  // namespace

ControllerLink::ControllerLink(DriverApi& driver, Dialogs& dialogs, Waiter& waiter)
    : m_driver(driver), m_dialogs(dialogs), m_waiter(waiter), m_responseBuffer(kResponseBufferSize, ' ') {}

int32_t ControllerLink::SendCommand(std::string_view command, int32_t capacity) {
  m_responseBuffer.assign(kResponseBufferSize, ' ');
  if (!isOpen()) return 0;
  // A kill always goes out, a reset or not: it is never wrong to stop a motor.
  const bool kill = OnlyKills(command);
  if (m_controllerReset && !kill) return -1;
  if (!kill && m_runStamp && !m_readingStamp && m_waiter.nowMs() - m_stampReadMs >= kResetCheckMs &&
      checkForReset())
    return -1;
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
  if (m_controllerReset) return defaultValue;
  return m_driver.VexaGetIVariable(m_deviceNumber, number, defaultValue);
}

int32_t ControllerLink::getIVariableLong(int number, int32_t defaultValue) {
  if (m_controllerReset) return defaultValue;
  return m_driver.VexaGetIVariableLong(m_deviceNumber, number, defaultValue);
}

void ControllerLink::setIVariable(int number, int32_t value) {
  if (m_controllerReset) return;
  m_driver.VexaSetIVariable(m_deviceNumber, number, value);
}

bool ControllerLink::iVariableEquals(int number, std::string_view valueText) {
  if (m_controllerReset) return false;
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

// The motor status word: X:(60 x motor + 33), bits as docs/servo-registers.md lists them.
std::optional<uint32_t> ControllerLink::readMotorStatus(int motor) {
  if (!isOpen() || motor < 1 || motor > 8) return std::nullopt;
  if (SendCommand("RX" + HexAddress(static_cast<uint32_t>(60 * motor + 33))) < 1) return std::nullopt;
  const auto value = TypedNumber(replyLine());
  if (!value || *value != std::floor(*value) || std::abs(*value) > 16777215.0) return std::nullopt;
  // The controller shows words signed; the bits are those of the 24-bit word.
  return static_cast<uint32_t>(static_cast<int64_t>(*value)) & 0xFFFFFFu;
}

bool ControllerLink::refuse(MotionRefusal why, const std::string& text) {
  m_lastRefusal = why;
  m_dialogs.ShowMessage(text, "Warning", style::kStop);
  return true;
}

// What forbids enabling the motor and is seen without enabling it: a latched fatal following error (enabling
// would clear the latch and hide it), an active limit switch (open-loop output drives further in), a fault
// input that an active motor already reports.
bool ControllerLink::refusedWithoutEnabling(int motor, bool gantry, uint32_t status) {
  if (status & bit(kFatalFollowingErrorBit))
    return refuse(MotionRefusal::FollowingError, followingErrorText(motor, gantry));
  const bool positive = status & bit(kPositiveLimitInputBit);
  const bool negative = status & bit(kNegativeLimitInputBit);
  if (positive || negative) return refuse(MotionRefusal::Limit, limitText(positive, negative, gantry));
  const bool active = getIVariable(IVariableNumber(motor, 0)) != 0;
  if (active && (status & bit(kAmpFaultInputBit)))
    return refuse(MotionRefusal::AmpFault, gantry ? kGantryAmpFaultText : kAmpFaultText);
  return false;
}

// A disabled amplifier may not report its fault: enable it with zero open-loop output (Ix00=1 so the motor is
// active), then kill it and put Ix00 back. The controller looks at the fault line in every servo cycle the
// amplifier is enabled, so the hold ends with the first status that shows the amplifier enabled or in fault
// (after kFaultLineSettleMs at least) and never lasts beyond kFaultProbeLimitMs: an output offset not yet
// calibrated drives the motor for as long as it lasts. nullopt when the status could not be read.
std::optional<bool> ControllerLink::probeFaultLine(int motor) {
  if (motionBlocked()) return false;  // a killed run never switches a motor on again, not even to look
  const int16_t activation = getIVariable(IVariableNumber(motor, 0));
  // A kill that is already waiting (Ctrl+K, Ctrl+C) lands before anything is enabled.
  m_waiter.processEvents();
  struct PutBack {
    ControllerLink& link;
    int motor;
    int16_t activation;
    ~PutBack() {
      link.SendCommand(MotorCommand(motor, "K"));
      link.SendCommand(IVariableName(motor, 0) + "=" + std::to_string(activation));
    }
  };
  SendCommand(IVariableName(motor, 0) + "=1");
  const PutBack putBack{*this, motor, activation};
  if (activation == 0) {
    // Once active, the motor reports its fault input while still killed: a few servo cycles later that may
    // already tell, without enabling anything.
    m_waiter.sleepMs(kActivationSettleMs);
    const auto status = readMotorStatus(motor);
    if (!status) return std::nullopt;
    if (*status & bit(kAmpFaultInputBit)) return true;
  }
  SendCommand(MotorCommand(motor, "O0"));
  const int64_t start = m_waiter.nowMs();
  for (;;) {
    const auto status = readMotorStatus(motor);
    if (!status) return std::nullopt;
    if (*status & (bit(kAmpFaultBit) | bit(kAmpFaultInputBit))) return true;
    const int64_t elapsed = m_waiter.nowMs() - start;
    if ((*status & bit(kAmpEnabledBit)) && elapsed >= kFaultLineSettleMs) return false;
    if (elapsed >= kFaultProbeLimitMs) return false;  // never enabled: no fault line to look at
    m_waiter.processEvents();
    m_waiter.sleepMs(kFaultProbePollMs);
  }
}

bool ControllerLink::checkAmpFaultOf(int motor, bool gantry) {
  if (!isOpen()) return false;
  const auto status = readMotorStatus(motor);
  if (!status) return refuse(MotionRefusal::StatusUnreadable, unreadableStatusText(motor));
  if (refusedWithoutEnabling(motor, gantry, *status)) return true;
  bool fault = *status & (bit(kAmpFaultBit) | bit(kAmpFaultInputBit));
  if (!(*status & bit(kAmpEnabledBit))) {
    const auto probed = probeFaultLine(motor);
    if (!probed) return refuse(MotionRefusal::StatusUnreadable, unreadableStatusText(motor));
    fault = *probed;
  }
  if (fault) return refuse(MotionRefusal::AmpFault, gantry ? kGantryAmpFaultText : kAmpFaultText);
  return false;
}

bool ControllerLink::CheckAmpFault() {
  return checkAmpFaultOf(m_currentMotor, false);
}

bool ControllerLink::CheckGantryAmpFault() {
  return checkAmpFaultOf(m_gantryMotor, true);
}

bool ControllerLink::checkLimitsOf(int motor, bool gantry) {
  if (!isOpen()) return false;
  const bool negative = m_driver.VexaOnNegativeLimit(m_deviceNumber, motor - 1) == 1;
  const bool positive = m_driver.VexaOnPositiveLimit(m_deviceNumber, motor - 1) == 1;
  if (!negative && !positive) return false;
  return refuse(MotionRefusal::Limit, limitText(positive, negative, gantry));
}

bool ControllerLink::CheckLimits() {
  return checkLimitsOf(m_currentMotor, false);
}

bool ControllerLink::CheckGantryLimits() {
  return checkLimitsOf(m_gantryMotor, true);
}

bool ControllerLink::CheckBeforeMotion(int motor) {
  return checkAmpFaultOf(motor, false) || checkLimitsOf(motor, false);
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
  if (m_openRuns++ > 0) return;
  m_killsAtFirstRun = m_killCount;
  // A stamp of 0 (never written since the controller started) cannot show a reset.
  if (m_watchResets && isOpen() && !m_controllerReset) {
    m_runStamp = readResetStamp();
    if (m_runStamp == 0) m_runStamp.reset();
  }
}

void ControllerLink::runClosed() {
  if (m_openRuns > 0 && --m_openRuns == 0) m_runStamp.reset();
}

std::optional<int64_t> ControllerLink::readResetStamp() {
  m_readingStamp = true;
  const int32_t count = SendCommand("RY$7F0");
  m_readingStamp = false;
  m_stampReadMs = m_waiter.nowMs();
  if (count < 1) return std::nullopt;
  const auto value = TypedNumber(replyLine());
  if (!value || *value != std::floor(*value)) return std::nullopt;
  return static_cast<int64_t>(*value);
}

bool ControllerLink::checkForReset() {
  if (m_controllerReset) return true;
  if (!m_runStamp) return false;
  const auto stamp = readResetStamp();
  // An unanswered read is a lost link, which the caller's own line will show; only a stamp read back and
  // different tells of a reset.
  if (stamp && *stamp != *m_runStamp) m_controllerReset = true;
  return m_controllerReset;
}

}  // namespace kelvane::link
