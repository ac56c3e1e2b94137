#pragma once
// The one link to the controller that every core receives by reference: the open device, the shared reply
// buffer, the selected motors, and the checks that precede any motion. While DeviceNumber() is -1 (simulation
// or dry-run mode) nothing is sent and no check reports a fault.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "link/dialogs.h"
#include "link/driver_api.h"
#include "link/waiter.h"

namespace kelvane::link {

inline constexpr int kResponseBufferSize = 255;  // [characters]
inline constexpr int kNoDevice = -1;             // simulation / dry-run mode
inline constexpr int kKillAllCharacter = 11;     // Ctrl+K
inline constexpr int kClearOutputCharacter = 24;
// The longest a disabled amplifier is held enabled (zero open-loop output) to see its fault line. [ms]
inline constexpr int kFaultProbeLimitMs = 100;

// Why the last check before motion refused to let a motor move.
enum class MotionRefusal { None, AmpFault, Limit, FollowingError, StatusUnreadable };

class ControllerLink {
 public:
  ControllerLink(DriverApi& driver, Dialogs& dialogs, Waiter& waiter);

  DriverApi& driver() { return m_driver; }
  Dialogs& dialogs() { return m_dialogs; }
  Waiter& waiter() { return m_waiter; }

  // The open device; -1 = none (simulation mode).
  int32_t DeviceNumber() const { return m_deviceNumber; }
  void SetDeviceNumber(int32_t device) { m_deviceNumber = device; }
  bool isOpen() const { return m_deviceNumber != kNoDevice; }

  // The motor of the selected tab (1..8) and the second motor of a gantry pair.
  int16_t CurrentMotor() const { return m_currentMotor; }
  void SetCurrentMotor(int16_t motor) { m_currentMotor = motor; }
  int16_t GantryMotor() const { return m_gantryMotor; }
  void SetGantryMotor(int16_t motor) { m_gantryMotor = motor; }

  // Sends one command line; the reply (lines joined by CR) replaces ResponseBuffer(). Returns the driver's
  // reply count (below 1: no answer, the buffer then holds blanks). Sends nothing in simulation mode (returns
  // 0).
  int32_t SendCommand(std::string_view command, int32_t capacity = kResponseBufferSize);
  // Exactly 255 characters: the last reply, padded with blanks. Read it before anything else is sent.
  const std::string& ResponseBuffer() const { return m_responseBuffer; }
  // I-variables of the open device by number (IVariableNumber(motor, suffix) for a motor's Ixx). They go
  // through the driver's own I-variable calls, so ResponseBuffer() is left as it was. Without a device the
  // driver sends nothing: reads give defaultValue, writes are dropped.
  // getIVariable saturates to 16 bits (flags, periods, small settings); getIVariableLong to 32 bits.
  int16_t getIVariable(int number, int16_t defaultValue = 0);
  int32_t getIVariableLong(int number, int32_t defaultValue = 0);
  void setIVariable(int number, int32_t value);
  // True when the controller's value of I<number> equals valueText ("$7F0", "200000", "0.5").
  bool iVariableEquals(int number, std::string_view valueText);

  // The leading decimal number of ResponseBuffer() (0 when it does not start with one).
  double replyValue() const;
  // The first line of ResponseBuffer() (blank padding removed).
  std::string replyLine() const;

  // True when the amplifier of CurrentMotor() (GantryMotor()) is in fault; the caller must not start motion.
  // What is seen without enabling comes first: a latched fatal following error, an active limit switch or a
  // fault input already showing refuse the motor (with their own message) before any probe. Only then is a
  // disabled amplifier enabled with zero output, for as long as its fault line needs (kFaultProbeLimitMs at
  // most), and killed again.
  bool CheckAmpFault();
  bool CheckGantryAmpFault();
  // True when a limit switch input of the motor is active (read without enabling anything).
  bool CheckLimits();
  bool CheckGantryLimits();
  // Every check before a motor may move, in the order that never enables a motor something else forbids
  // moving: following-error latch, limit switches, then the amplifier fault (probed only if still needed).
  // True (with the message shown) when the motor must not move.
  bool CheckBeforeMotion(int motor);
  // The motor status word (24 bits), read without changing anything; nullopt when no number came back.
  std::optional<uint32_t> readMotorStatus(int motor);
  // What the last refusing check found; cleared by clearRefusal().
  MotionRefusal lastRefusal() const { return m_lastRefusal; }
  void clearRefusal() { m_lastRefusal = MotionRefusal::None; }
  // 1 when a status flag (end limits, amplifier fault) of CurrentMotor() is set, else 0.
  int CheckStatusFlags();
  // The notice before a test that kills active motors (unless the user ticked "Do not show ... again").
  void NotifyMotorsKilled();
  // Empties PLC 30, PLC 31 and motion program 999.
  void ClearTestPrograms();
  // Ctrl+K: kill all motors (character 11), when a controller is open.
  void KillAll();
  // A kill button: "#" + motor + "K". Like KillAll() it stops every run that is open (see MotorRun).
  void KillMotor(int motor);

  // Whether every motor's amplifier reads as off, as a kill leaves it: read back from the controller.
  enum class KillCheck { Confirmed, StillEnabled, NoAnswer };
  KillCheck ConfirmAllKilled();

  // How many kills (Ctrl+K, a kill button, the kill-all character sent as a line) went out on this link.
  uint64_t killCount() const { return m_killCount; }
  // While a MotorRun is open and a kill came after it began, lines that enable or move a motor are not sent
  // (SendCommand returns 0 and the buffer holds blanks): after a kill only putting back may go out.
  bool motionBlocked() const { return m_openRuns > 0 && m_killCount != m_killsAtFirstRun; }
  // Kept by MotorRun: the runs open on this link, the outermost one's start.
  void runOpened();
  void runClosed();
  // Lines SendCommand held back because a kill had stopped the run.
  int blockedLines() const { return m_blockedLines; }

  // A controller reset during a run (power cycle, $$$, a restarted process) clears the reset stamp at
  // Y:$7F0 with everything else: the run's programs, settings and positions are gone. With the watch on, the
  // outermost run reads the stamp as it opens, and again at least every kResetCheckMs while lines go out;
  // once it differs nothing but kills is sent (SendCommand answers -1, as an unanswered line), so the run
  // ends as on a lost link and puts nothing back into a controller that holds its power-on settings.
  void watchResets(bool on) { m_watchResets = on; }
  // The program has told the user of the reset (and written a new stamp): lines go out again. Only between
  // runs: a run that saw the reset stays stopped.
  void acknowledgeReset() {
    if (m_openRuns == 0) m_controllerReset = false;
  }
  // Reads the stamp now (inside a watched run); true once the controller was found reset.
  bool checkForReset();
  bool controllerReset() const { return m_controllerReset; }
  static constexpr int kResetCheckMs = 250;

 private:
  std::optional<int64_t> readResetStamp();
  std::optional<bool> probeFaultLine(int motor);
  bool refuse(MotionRefusal why, const std::string& text);
  bool refusedWithoutEnabling(int motor, bool gantry, uint32_t status);
  bool checkAmpFaultOf(int motor, bool gantry);
  bool checkLimitsOf(int motor, bool gantry);

  DriverApi& m_driver;
  Dialogs& m_dialogs;
  Waiter& m_waiter;
  int32_t m_deviceNumber = kNoDevice;
  int16_t m_currentMotor = 1;
  int16_t m_gantryMotor = 2;
  std::string m_responseBuffer;
  uint64_t m_killCount = 0;
  uint64_t m_killsAtFirstRun = 0;
  int m_openRuns = 0;
  int m_blockedLines = 0;
  bool m_watchResets = false;
  bool m_controllerReset = false;
  bool m_readingStamp = false;
  std::optional<int64_t> m_runStamp;  // the stamp the outermost run began with
  int64_t m_stampReadMs = 0;
  MotionRefusal m_lastRefusal = MotionRefusal::None;
};

}  // namespace kelvane::link
