// The steps of a setup session's start, and the checks that later steps repeat (firmware date, reset stamp,
// pending output).
#include <cmath>

#include "link/command_text.h"
#include "link/connection.h"
#include "link/connection_firmware_date.h"
#include "link/connection_texts.h"

namespace kelvane::link {

namespace text = connection_text;

namespace {
// DrainResponses asks the user after this many lines in a row, and counts afresh when told to keep
// trying.
constexpr int kDrainReadsBeforeAsking = 10000;
// The session's first stamp is drawn from 0..1500000; stamps written after a detected reset come
// from 0..15000.
constexpr double kSessionStampRange = 1500000.0;
constexpr double kResetStampRange = 15000.0;
// present() counts a channel only when its I-variable's rounded reply equals this value.
constexpr int kPresentChannel = 7;
}  // namespace

// Rounds random01() × range, so a draw of 0.0000002 × 1500000 = 0.3 gives 0, which is lifted to 1.
int32_t Connection::newStamp(double range) {
  // A reset clears Y:$7F0 to 0, so a stamp of 0 would hide the very reset it is there to show.
  const auto stamp = static_cast<int32_t>(std::lround(m_hooks.random01() * range));
  return stamp == 0 ? 1 : stamp;
}

Outcome Connection::startSession() {
  Dialogs& dialogs = m_link.dialogs();
  if (m_link.isOpen()) {
    // The stamp is written before watchResets is switched on, so runs compare against this
    // session's value.
    m_resetStamp = newStamp(kSessionStampRange);
    m_link.SendCommand("wy$7F0, " + std::to_string(m_resetStamp));
    // From here on a run that sees the controller restart (its stamp gone) stops sending at once.
    m_link.watchResets(true);
    // The result is not used here: an old or unreadable date only warns, and the session goes on.
    CheckFirmwareDate();
  }
  // Any answer but Yes ends the program before anything is downloaded or described.
  if (dialogs.ShowMessage(text::kPlcWarning, text::kWarning, style::kYesNo) != answer::kYes)
    return Outcome::Exit;
  if (m_link.isOpen()) {
    // The busy cursor covers only the download, and the earlier cursor comes back even when the
    // download fails.
    const MouseCursor previous = dialogs.cursor();
    dialogs.setCursor(MouseCursor::Busy);
    downloadMVariables();
    dialogs.setCursor(previous);
  }
  // Runs in simulation too, where it asks about the simulated eight-channel system.
  describeSystem();
  // Without a controller the probe and the log are skipped, and EnsureConnection decides the
  // outcome.
  if (!m_link.isOpen()) return EnsureConnection();
  if (probeReplyFormat() != 1) {
    dialogs.ShowMessage(text::kNotVexa1, text::kNotice, style::kInformation);
    return Outcome::Exit;
  }
  // The log opens only after the controller passed the reply-format probe.
  openCommandLog();
  return Outcome::Continue;
}

void Connection::openCommandLog() {
  m_link.driver().VexaSetCommandLogging(m_link.DeviceNumber(), -1, text::kLogFile);
  const std::string header =
      std::string(text::kLogHeader) + m_hooks.currentDate() + " ; " + m_hooks.currentTime();
  m_link.driver().VexaCommandLog(m_link.DeviceNumber(), header.c_str());
}

bool Connection::downloadMVariables() {
  const std::string path = mVariableFile();
  // Nonzero from the driver counts as sent; zero leads to the warning naming the path.
  const int32_t ok = m_link.driver().VexaDownloadA(m_link.DeviceNumber(), 0, 0, 0, path.c_str(), 1, 1, 1, 1);
  if (ok != 0) return true;
  m_link.dialogs().ShowMessage(text::kMvarNotDownloaded + path, text::kWarning, style::kExclamation);
  return false;
}

SystemDescription readSystemDescription(ControllerLink& link) {
  SystemDescription system;
  if (!link.isOpen()) {
    system.text = text::kSimulatedSystem;
    system.summary = text::kSimulatedSystemSummary;
    system.SystemChannels = 3;
    return system;
  }
  // Each check sends the I-variable's name and compares the rounded reply with kPresentChannel.
  auto present = [&link](int number) {
    link.SendCommand(IVariableName(number));
    return std::lround(link.replyValue()) == kPresentChannel;
  };
  present(900);
  const bool r915 = present(915);
  const bool r930 = present(930);
  const bool r945 = present(945);
  const bool r960 = present(960);
  const std::string cr = "\r";
  // The first check that fails picks the text. For example, I915 and I930 present but I945 not
  // gives channels 1..8 with no board. Each text gets a CR after it.
  if (!r915) {
    system.text = std::string(text::kCompact) + cr;
    system.SystemChannels = 1;
  } else if (!r930) {
    system.text = std::string(text::kChannels1To4) + cr;
    system.SystemChannels = 2;
  } else if (!r945) {
    system.text = std::string(text::kChannels1To8) + cr;
    system.SystemChannels = 3;
  } else {
    system.text = std::string(text::kChannels1To8) + cr + text::kAxb16 + cr;
    system.SystemChannels = 3;
    system.ExpansionBoard = 1;
    // Option 1 sits on the AXB-16: its channels count only when the board itself is there.
    if (r960) {
      system.text += text::kAxb16Option1;
      system.ExpansionBoard = 2;
    }
  }
  // Connected, the summary equals the question text; in simulation it is the shorter
  // kSimulatedSystemSummary.
  system.summary = system.text;
  return system;
}

SystemDescription Connection::describeSystem() {
  Dialogs& dialogs = m_link.dialogs();
  SystemDescription system = readSystemDescription(m_link);
  if (!m_link.isOpen())
    system.confirmed = dialogs.askYesNo(text::kSimulatedSystemTitle, system.text) == StandardAnswer::Yes;
  else
    system.confirmed = dialogs.ShowMessage(system.text + text::kIsThisCorrect, text::kSystemDescriptionTitle,
                                           style::kYesNo) == answer::kYes;
  // Stored whatever the answer; confirmed tells a caller whether the user agreed.
  m_system = system;
  return system;
}

int Connection::probeReplyFormat() {
  if (!m_link.isOpen()) return 1;
  // I9=2 is set before the probe. A reply to I182 starting with '$' gives 2, and any other reply
  // gives 1.
  m_link.SendCommand("I9=2");
  m_link.SendCommand("I182");
  return m_link.ResponseBuffer().empty() || m_link.ResponseBuffer().front() != '$' ? 1 : 2;
}

int Connection::DrainResponses() {
  // In simulation nothing is read, and the answer code kept from an earlier drain is returned.
  if (!m_link.isOpen()) return m_lastReplyCount;
  DriverApi& driver = m_link.driver();
  const int32_t device = m_link.DeviceNumber();
  // Asks the controller to drop its pending output, then reads whatever lines still arrive.
  driver.VexaSendCharA(device, kClearOutputCharacter);
  char line[kResponseBufferSize + 1] = {};
  int reads = 0;
  while (driver.VexaGetLineA(device, line, kResponseBufferSize) > 0) {
    // Only every 10000th line asks. Yes starts a new count; any other answer stops draining and is
    // kept as the result.
    if (++reads < kDrainReadsBeforeAsking) continue;
    m_lastReplyCount = m_link.dialogs().ShowMessage(text::kMayBeLost, text::kNotRespondingTitle,
                                                    style::kStop | style::kYesNo);
    if (m_lastReplyCount != answer::kYes) break;
    reads = 0;
  }
  return m_lastReplyCount;
}

std::string Connection::ReadFirmwareDate() {
  // Drains first so that the reply line is the answer to "date" and not older output.
  DrainResponses();
  m_link.SendCommand("date");
  return m_link.replyLine();
}

bool Connection::CheckFirmwareDate() {
  if (!m_link.isOpen()) return true;
  const auto date = parseFirmwareDate(ReadFirmwareDate());
  Dialogs& dialogs = m_link.dialogs();
  if (!date) {
    dialogs.ShowMessage(text::kDateNotDetected, text::kWarning, style::kStop);
    return false;
  }
  // CalendarDate compares year, then month, then day, so 30 May 1996 itself passes and 29 May 1996
  // fails.
  if (*date < kOldestFirmware) {
    dialogs.ShowMessage(text::kDateOutdatedStart + formatFirmwareDate(*date) + text::kDateOutdatedEnd,
                        text::kWarning, style::kStop);
    return false;
  }
  return true;
}

bool Connection::CheckControllerReset() {
  if (!m_link.isOpen()) return true;
  // A run that saw the reset stopped there; this is where the user hears of it and the link goes on.
  m_link.acknowledgeReset();
  m_link.SendCommand("ry$7F0");
  // An equal stamp means no reset since the stamp was written.
  if (std::lround(m_link.replyValue()) == m_resetStamp) return true;
  if (m_link.dialogs().ShowMessage(text::kResetDetected, text::kWarning, style::kYesNo) == answer::kYes)
    m_hooks.resetMotorSetup(0, true);
  // A new stamp is written whatever the answer, so the next check compares against it.
  m_resetStamp = newStamp(kResetStampRange);
  m_link.SendCommand("wy$7F0," + std::to_string(m_resetStamp));
  return false;
}

}  // namespace kelvane::link
