/*
 * Runs the open-loop test of the induction motor tuning window. open() loads Ix77 and Ix78 into
 * the entries. doOpenLoopMove() checks the entries, points the motor's position and velocity
 * feedback at the commutation encoder, writes the gains, runs the magnetizing wait and the
 * downloaded test program through the host's progress window, then uploads, plots and saves the
 * velocity before restoring the feedback. close() warns when the magnetizing current was never
 * tested, and kill() stops the motors.
 */
#include "wizard/induction_tuning.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "link/command_text.h"
#include "link/controller_link.h"
#include "wizard/induction_entry.h"
#include "wizard/induction_texts.h"

namespace kelvane::wizard {

namespace {

// The file holds the slip gain line followed by exactly this many velocity samples, however many
// were gathered.
constexpr int kFileVelocityLines = 100;
// P996 holds this value once the controller reports that the move has finished.
constexpr int kFinishedHandshake = 123;
constexpr uint32_t kConversionTable = 0x720;  // Y:$720 + channel - 1: the channel's entry
// 1000 fills an entry when the user lets the wizard choose a value for a zero gain. 777 fills both
// entries when no controller is connected.
constexpr const char* kChosenValue = "1000";
constexpr const char* kSimulationValue = "777";

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// %.6g keeps six significant digits, so 1234.5678 becomes 1234.57 and 0.0000123 becomes 1.23e-05.
std::string velocityText(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

}  // namespace

std::vector<std::string> slipGainFileLines(const std::string& slipGain, const std::vector<double>& velocity) {
  std::vector<std::string> lines{trimmed(slipGain)};
  const auto n = static_cast<long long>(velocity.size());
  if (n == 0) return lines;
  for (long long i = 0; i < kFileVelocityLines; ++i) {
    // Samples are picked at evenly spaced indices i·n/100. With 250 samples that gives 0, 2, 5, 7,
    // …, 247. With 50 samples each one appears twice. The index always stays below n.
    lines.push_back(velocityText(velocity[static_cast<size_t>(i * n / kFileVelocityLines)]));
  }
  return lines;
}

bool writeFileAtomically(const std::string& path, const std::vector<std::string>& lines) {
  const std::filesystem::path target(path);
  std::filesystem::path temporary = target;
  // The temporary file sits beside the target, so the rename stays within one directory. The
  // process id keeps two processes from sharing one temporary file.
  temporary += ".tmp" + std::to_string(::getpid());
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    if (!file) return false;
    // Lines end in CRLF on every platform, because binary mode prevents any newline translation.
    for (const std::string& line : lines) file << line << "\r\n";
    file.flush();
    // After a failed write the partial temporary file is removed and the existing target is left
    // untouched.
    if (!file) {
      file.close();
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      return false;
    }
  }
  std::error_code error;
  // rename replaces an existing target in one step, so readers see either the old file or the
  // complete new one.
  std::filesystem::rename(temporary, target, error);
  if (error) std::filesystem::remove(temporary, error);
  return !error;
}

InductionTuning::InductionTuning(link::ControllerLink& link, int motor, MotorSetupRecord& record,
                                 InductionMoveHost& host, std::string fileName)
    : m_link(link), m_motor(motor), m_record(record), m_host(host), m_fileName(std::move(fileName)) {}

InductionMoveEntries InductionTuning::open() {
  InductionMoveEntries entries;
  // Without a controller the entries get 777 and the move counts as tested, so close() shows no
  // warning.
  if (!m_link.isOpen()) {
    entries.magnetizing = kSimulationValue;
    entries.slipGain = kSimulationValue;
    m_moveTested = true;
    return entries;
  }
  m_moveTested = false;
  link::Dialogs& dialogs = m_link.dialogs();
  auto chooseForZero = [&](const char* question, const char* no) {
    const int answer =
        dialogs.ShowMessage(question, texts::kNoticeTitle, link::style::kYesNo + link::style::kQuestion);
    return std::string(answer == link::answer::kYes ? kChosenValue : no);
  };
  m_link.SendCommand(link::IVariableName(m_motor, 77));
  // The entry shows the reply text as the controller formatted it. Only a numeric reply of zero
  // triggers the question.
  entries.magnetizing = trimmed(m_link.replyLine());
  if (m_link.replyValue() == 0) entries.magnetizing = chooseForZero(texts::kMagnetizingZero, "0");
  m_link.SendCommand(link::IVariableName(m_motor, 78));
  entries.slipGain = trimmed(m_link.replyLine());
  if (m_link.replyValue() == 0) entries.slipGain = chooseForZero(texts::kSlipGainZero, "0");
  return entries;
}

// Returns the magnitude and time as ints when all four entries are numbers in range. Otherwise one
// dialog names the first failing entry and the result is nullopt.
std::optional<std::pair<int, int>> InductionTuning::checkEntries(const InductionMoveEntries& entries) {
  link::Dialogs& dialogs = m_link.dialogs();
  const auto magnitude = typedNumber(entries.magnitudePercent);
  const auto time = typedNumber(entries.timeMs);
  const auto slip = typedNumber(entries.slipGain);
  const auto magnetizing = typedNumber(entries.magnetizing);
  if (!magnitude || !time || !slip || !magnetizing) {
    dialogs.ShowMessage(texts::kMissingMoveEntries, texts::kWarningTitle, link::style::kExclamation);
    return std::nullopt;
  }
  auto bad = [&](const char* text) {
    dialogs.ShowMessage(text, texts::kBadValueTitle, link::style::kExclamation);
    return std::nullopt;
  };
  // The magnitude must be a whole number from 0 to 100. The time may be fractional, and the int
  // cast truncates it, so 1500.7 becomes 1500.
  if (*magnitude != std::trunc(*magnitude) || *magnitude < 0 || *magnitude > 100)
    return bad(texts::kMagnitudeRange);
  if (*time < 1 || *time > 30000) return bad(texts::kTimeRange);
  // Slip gain and magnetizing current are only range-checked here. Their typed text is what gets
  // sent later.
  if (*slip <= 0 || *slip > 8388607) return bad(texts::kSlipGainRange);
  if (*magnetizing < 1 || *magnetizing > 32767) return bad(texts::kMagnetizingRange);
  return std::pair{static_cast<int>(*magnitude), static_cast<int>(*time)};
}

void InductionTuning::measureOnCommutationEncoder(int16_t positionChannel, int16_t velocityChannel) {
  // Ix03 and Ix04 are set to the channel's conversion table entry. For channel 3 that is address
  // 0x720 + 2 = 0x722.
  m_link.SendCommand(link::IVariableName(m_motor, 3) + "=" +
                     link::HexAddress(kConversionTable + uint32_t(positionChannel) - 1));
  m_link.SendCommand(link::IVariableName(m_motor, 4) + "=" +
                     link::HexAddress(kConversionTable + uint32_t(velocityChannel) - 1));
}

InductionTuning::Outcome InductionTuning::doOpenLoopMove(const InductionMoveEntries& entries) {
  const auto checked = checkEntries(entries);
  if (!checked) return Outcome::Refused;
  if (!m_link.isOpen()) return Outcome::NoController;
  const auto [magnitude, timeMs] = *checked;
  const std::string m = std::to_string(m_motor);
  link::Dialogs& dialogs = m_link.dialogs();

  // The move is measured on the commutation encoder; the feedback channels come back whatever happens.
  const int16_t keptPosition = m_record.PositionChannel;
  const int16_t keptVelocity = m_record.VelocityChannel;
  m_record.PositionChannel = m_record.CommChannel;
  m_record.VelocityChannel = m_record.CommChannel;
  measureOnCommutationEncoder(m_record.PositionChannel, m_record.VelocityChannel);
  auto restoreChannels = [&] {
    m_record.PositionChannel = keptPosition;
    m_record.VelocityChannel = keptVelocity;
    measureOnCommutationEncoder(keptPosition, keptVelocity);
  };

  m_link.SendCommand("P999=" + m);
  // The gains are sent as typed, with a decimal comma turned into a point and blanks trimmed, so
  // "1000,5" is sent as 1000.5.
  m_link.SendCommand(link::IVariableName(m_motor, 77) + "=" +
                     trimmed(link::PointDecimal(entries.magnetizing)));
  m_link.SendCommand(link::IVariableName(m_motor, 78) + "=" + trimmed(link::PointDecimal(entries.slipGain)));

  m_link.SendCommand(link::IVariableName(m_motor, 1));
  // When commutation is disabled, only Yes enables it and continues. Declining restores the
  // feedback and refuses the move.
  if (m_link.replyValue() == 0) {
    const int answer = dialogs.ShowMessage(texts::commutationDisabled(m_motor), texts::kNoticeTitle,
                                           link::style::kYesNo + link::style::kQuestion);
    if (answer != link::answer::kYes) {
      restoreChannels();
      return Outcome::Refused;
    }
    m_link.SendCommand(link::IVariableName(m_motor, 1) + "=1");
    dialogs.ShowMessage(texts::commutationEnabled(m_motor), texts::kNoticeTitle, link::style::kInformation);
  }

  // This is set before the fault checks, so the entered Ix77 counts as tested even when an
  // amplifier fault or a limit then stops the move.
  m_moveTested = true;
  if (m_link.CheckAmpFault() || m_link.CheckLimits()) {
    restoreChannels();
    return Outcome::NoMotion;
  }
  m_link.SendCommand("#" + m + "o0");
  // An interval of 0 gives the magnetizing wait the progress window's default tick.
  m_host.showProgress(InductionMoveHost::kMagnetizingTask, texts::kMagnetizingCaption, 0);
  m_link.SendCommand("I19=10");
  m_link.driver().DownloadOpenLoopTestProgramForVEXA1(m_link.DeviceNumber(), m_motor, int16_t(magnitude),
                                                      int16_t(timeMs), 1, 0, 0);
  // The tick interval is the move time / 50, so 1500 ms gives 30 ms ticks and the bar reaches 99 %
  // after about the move time. A time of 25 ms or less rounds to 0, which falls back to the
  // default interval.
  m_host.showProgress(InductionMoveHost::kOpenLoopTask, texts::kOpenLoopCaption,
                      static_cast<int>(std::nearbyint(timeMs / 50.0)));

  Outcome outcome = Outcome::NotFinished;
  // P996 is read once more after the progress window closes, whether the move finished, timed out
  // or was cancelled. Only 123 moves on to the upload; anything else returns NotFinished.
  m_link.SendCommand("P996");
  if (static_cast<long long>(m_link.replyValue()) == kFinishedHandshake) {
    const auto velocity = m_host.uploadAndPlot(magnitude);
    if (!velocity) {
      dialogs.ShowMessage(texts::kNoGatheredData, texts::kErrorTitle, link::style::kExclamation);
      outcome = Outcome::NoData;
    } else {
      // The saved file holds the slip gain as typed, trimmed, followed by 100 velocity samples.
      writeFileAtomically(m_fileName, slipGainFileLines(entries.slipGain, *velocity));
      outcome = Outcome::Plotted;
    }
  }
  restoreChannels();
  return outcome;
}

void InductionTuning::close() {
  // No move reached the fault checks during this session, so the new Ix77 is reported as untested.
  if (!m_moveTested) {
    m_link.dialogs().ShowMessage(texts::magnetizingNotTested(m_motor), texts::kNoticeTitle,
                                 link::style::kInformation);
  }
}

void InductionTuning::kill() {
  // KillAll is sent only while the link is open, but the success message is shown in every case.
  if (m_link.isOpen()) m_link.KillAll();
  m_link.dialogs().ShowMessage(texts::kMotorKilled, texts::kSuccessTitle, link::style::kHappy);
}

}  // namespace kelvane::wizard
