#include "fake_driver.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <regex>
#include <sstream>

namespace kelvane::testing {

namespace {

// Copies text into a caller's buffer as the library does: never past the capacity, always terminated.
int32_t copyOut(const std::string& text, char* buffer, int32_t capacity) {
  // A null buffer or a capacity below 1 writes nothing and reports 0 characters.
  if (buffer == nullptr || capacity < 1) return 0;
  // Reserving one byte for the terminator: "12345" into capacity 4 copies "123" and returns 3.
  const size_t length = std::min(text.size(), static_cast<size_t>(capacity - 1));
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
  return static_cast<int32_t>(length);
}

// Splits at CR, keeping inner empty lines; getline yields no trailing empty piece, so "5\r" gives
// {"5"}, "a\r\rb" gives {"a","","b"} and "" gives no lines.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line, '\r')) lines.push_back(line);
  return lines;
}

}  // namespace

std::vector<std::string> FakeDriver::callsTo(const std::string& function) const {
  std::vector<std::string> selected;
  for (const std::string& call : calls) {
    // A prefix test on the name plus a space, so callsTo("VexaGetIVariable") does not pick up
    // "VexaGetIVariableLong 0 5".
    if (call == function || call.rfind(function + " ", 0) == 0) selected.push_back(call);
  }
  return selected;
}

// Only the records are cleared; the model, the scripted replies and the pending reply lines stay
// as they are.
void FakeDriver::clearRecords() {
  calls.clear();
  commands.clear();
  openedDevices.clear();
}

// The small controller model: assignments and queries of I- and M-variables; other commands answer from
// `replies` or with nothing.
std::string FakeDriver::answer(const std::string& command) {
  // An exact-text scripted reply overrides the model, even for I/M commands; whitespace and letter
  // case must match exactly.
  if (const auto scripted = replies.find(command); scripted != replies.end()) return scripted->second;
  // The patterns are static, so they are built once; each must match the whole command, with
  // surrounding spaces allowed.
  static const std::regex assignment(R"(\s*([IiMm])(\d+)\s*=\s*(-?\d+)\s*)");
  static const std::regex query(R"(\s*([IiMm])(\d+)\s*)");
  static const std::regex readX(R"(\s*[Rr][Xx]\s*\$([0-9A-Fa-f]+)\s*)");
  std::smatch match;
  if (std::regex_match(command, match, readX)) {
    // The address is hex, so "RX$5D" gives 93.
    const int address = std::stoi(match[1].str(), nullptr, 16);
    // Only addresses 60m+33 for motors 1 to 8 answer a status word: 93 gives motor 1 and passes,
    // while 94 also gives motor 1 but fails the equality and answers "0\r".
    const int motor = (address - 33) / 60;
    if (motor >= 1 && motor <= 8 && address == 60 * motor + 33)
      return std::to_string(statusWord(motor)) + "\r";
    return "0\r";
  }
  if (std::regex_match(command, match, assignment)) {
    auto& table = (match[1] == "I" || match[1] == "i") ? iVariables : mVariables;
    // An assignment stores the value and produces no reply text.
    table[std::stoi(match[2])] = std::stoi(match[3]);
    return "";
  }
  if (std::regex_match(command, match, query)) {
    const auto& table = (match[1] == "I" || match[1] == "i") ? iVariables : mVariables;
    const auto found = table.find(std::stoi(match[2]));
    // A variable never set reads back as "0\r".
    return std::to_string(found == table.end() ? 0 : found->second) + "\r";
  }
  return "";
}

// The bits docs/servo-registers.md gives the motor status word.
uint32_t FakeDriver::statusWord(int motor) const {
  // `motor` is 1-based here; answer() only calls this for 1 to 8.
  const MotorStatus& s = status[static_cast<size_t>(motor - 1)];
  uint32_t word = 0;
  // With the defaults (amplifier enabled, nothing else) the word is 1<<6 = 64; adding an amp fault
  // gives 72.
  if (s.ampFault) word |= 1u << 3;
  if (s.followingErrorLatched) word |= 1u << 4;
  if (s.ampEnabled) word |= 1u << 6;
  if (s.positiveLimit) word |= 1u << 9;
  if (s.negativeLimit) word |= 1u << 10;
  if (s.faultInput) word |= 1u << 11;
  return word;
}

// Takes a 0-based index; out of range yields nullptr, which the status queries report as 0.
const FakeDriver::MotorStatus* FakeDriver::statusOf(int32_t motorIndex) const {
  if (motorIndex < 0 || motorIndex >= static_cast<int32_t>(status.size())) return nullptr;
  return &status[static_cast<size_t>(motorIndex)];
}

int32_t FakeDriver::DrvNumberOfDevices() {
  record("DrvNumberOfDevices");
  return static_cast<int32_t>(descriptions.size());
}

int32_t FakeDriver::DrvDeviceNumber(int32_t index) {
  record("DrvDeviceNumber " + std::to_string(index));
  // A valid index is its own device number; anything else is -1.
  return index >= 0 && index < static_cast<int32_t>(descriptions.size()) ? index : -1;
}

int32_t FakeDriver::DrvDeviceDescription(int32_t index, char* buffer, int32_t capacity) {
  record("DrvDeviceDescription " + std::to_string(index));
  // An out-of-range index returns -1 before the buffer is touched.
  if (index < 0 || index >= static_cast<int32_t>(descriptions.size())) return -1;
  return copyOut(descriptions[static_cast<size_t>(index)], buffer, capacity);
}

int32_t FakeDriver::OpenVexaDevice(int32_t device) {
  record("OpenVexaDevice " + std::to_string(device));
  // The device is recorded even when `openSucceeds` is false and the call returns 0.
  openedDevices.push_back(device);
  return openSucceeds ? 1 : 0;
}

int32_t FakeDriver::CloseVexaDevice(int32_t device) {
  record("CloseVexaDevice " + std::to_string(device));
  return 1;
}

int32_t FakeDriver::VexaGetVexaType(int32_t device) {
  record("VexaGetVexaType " + std::to_string(device));
  return vexaType;
}

int32_t FakeDriver::VexaGetLocation(int32_t device) {
  record("VexaGetLocation " + std::to_string(device));
  return location;
}

int32_t FakeDriver::VexaGetResponseA(int32_t device, char* reply, int32_t capacity, const char* command) {
  const std::string line = command ? command : "";
  record("VexaGetResponseA " + std::to_string(device) + " " + std::to_string(capacity) + " " + line);
  // The command is logged before the silent and refused checks, so those exchanges also appear in
  // `commands`.
  commands.push_back(line);
  // Clearing the reply first means every early return leaves an empty string.
  if (reply != nullptr && capacity > 0) reply[0] = '\0';
  // `silent` is checked before `dead` and `refused`: -1 with lastError -1.
  if (silent) {
    lastError = -1;
    return -1;
  }
  // Refusal only applies while not dead; it sets lastError 3 and returns -2.
  if (!dead && std::find(refused.begin(), refused.end(), line) != refused.end()) {
    lastError = 3;
    return -2;
  }
  // A dead controller gives empty text and so a count of 0, but onCommand still runs.
  std::string text = dead ? "" : answer(line);
  // The hook runs after the reply is computed, so model changes it makes affect later commands
  // only.
  if (onCommand) onCommand(line);
  if (text.empty()) return 0;
  // Returns the copied length, truncated to capacity - 1.
  return copyOut(text, reply, capacity);
}

int32_t FakeDriver::VexaSendCharA(int32_t device, int32_t character) {
  record("VexaSendCharA " + std::to_string(device) + " " + std::to_string(character));
  commands.push_back("<" + std::to_string(character) + ">");
  // Character 24 drops any pending reply lines; other characters are only recorded, and each
  // returns 0 when dead.
  if (character == 24) m_pendingLines.clear();
  return dead ? 0 : 1;
}

int32_t FakeDriver::VexaSendLineA(int32_t device, const char* line) {
  const std::string text = line ? line : "";
  record("VexaSendLineA " + std::to_string(device) + " " + text);
  commands.push_back(text);
  // Each line sent replaces the previous pending lines; `silent` and `refused` are not consulted
  // here, and dead leaves none.
  m_pendingLines = dead ? std::vector<std::string>{} : splitLines(answer(text));
  if (onCommand) onCommand(text);
  return dead ? 0 : 1;
}

int32_t FakeDriver::VexaGetLineA(int32_t device, char* buffer, int32_t capacity) {
  record("VexaGetLineA " + std::to_string(device));
  if (buffer != nullptr && capacity > 0) buffer[0] = '\0';
  // No pending line returns 0 with the buffer emptied.
  if (m_pendingLines.empty()) return 0;
  // Lines come out first in, first out.
  const std::string line = m_pendingLines.front();
  m_pendingLines.erase(m_pendingLines.begin());
  // An empty reply line still counts as a line: return at least 1 as the library does for "line present".
  return std::max<int32_t>(1, copyOut(line, buffer, capacity));
}

int32_t FakeDriver::LockVexa(int32_t device) {
  record("LockVexa " + std::to_string(device));
  return 1;
}

int32_t FakeDriver::ReleaseVexa(int32_t device) {
  record("ReleaseVexa " + std::to_string(device));
  return 1;
}

void FakeDriver::VexaFlush(int32_t device) {
  record("VexaFlush " + std::to_string(device));
  // Discards the pending reply lines of the last VexaSendLineA.
  m_pendingLines.clear();
}

// Nothing is saved; the call succeeds with 1 unless dead.
int32_t FakeDriver::VexaSave(int32_t device, const char* line) {
  record("VexaSave " + std::to_string(device) + " " + (line ? line : ""));
  return dead ? 0 : 1;
}

int32_t FakeDriver::VexaReset(int32_t device, const char* line) {
  record("VexaReset " + std::to_string(device) + " " + (line ? line : ""));
  return dead ? 0 : 1;
}

// Only records every argument; nothing is downloaded, and the result is 1 unless dead.
int32_t FakeDriver::VexaDownloadA(int32_t device, int32_t reserved1, int32_t reserved2, int32_t reserved3,
                                  const char* path, int32_t macro, int32_t map, int32_t log,
                                  int32_t download) {
  std::ostringstream call;
  call << "VexaDownloadA " << device << " " << reserved1 << " " << reserved2 << " " << reserved3 << " "
       << (path ? path : "") << " " << macro << " " << map << " " << log << " " << download;
  record(call.str());
  return dead ? 0 : 1;
}

int16_t FakeDriver::VexaGetIVariable(int32_t device, int32_t number, int16_t defaultValue) {
  record("VexaGetIVariable " + std::to_string(device) + " " + std::to_string(number));
  const auto found = iVariables.find(number);
  // Dead or unset returns the caller's default; a stored value is narrowed to 16 bits, so 70000
  // reads back as 4464.
  if (dead || found == iVariables.end()) return defaultValue;
  return static_cast<int16_t>(found->second);
}

int32_t FakeDriver::VexaGetIVariableLong(int32_t device, int32_t number, int32_t defaultValue) {
  record("VexaGetIVariableLong " + std::to_string(device) + " " + std::to_string(number));
  const auto found = iVariables.find(number);
  return dead || found == iVariables.end() ? defaultValue : found->second;
}

void FakeDriver::VexaSetIVariable(int32_t device, int32_t number, int32_t value) {
  record("VexaSetIVariable " + std::to_string(device) + " " + std::to_string(number) + " " +
         std::to_string(value));
  // A dead controller drops the write.
  if (!dead) iVariables[number] = value;
}

int32_t FakeDriver::compare_Ivar(int32_t device, int32_t number, const char* value) {
  record("compare_Ivar " + std::to_string(device) + " " + std::to_string(number) + " " +
         (value ? value : ""));
  const auto found = iVariables.find(number);
  // `dead` is not consulted; an unset variable or a null text compares as 0.
  if (found == iVariables.end() || value == nullptr) return 0;
  const std::string text(value);
  // A leading "$" means hex, so "$1F" compares against 31; strtol turns unparsable text into 0,
  // which matches a stored 0.
  const long wanted = text.rfind('$', 0) == 0 ? std::strtol(text.c_str() + 1, nullptr, 16)
                                              : std::strtol(text.c_str(), nullptr, 10);
  return wanted == found->second ? 1 : 0;
}

int32_t FakeDriver::VexaAmpEnabled(int32_t device, int32_t motorIndex) {
  record("VexaAmpEnabled " + std::to_string(device) + " " + std::to_string(motorIndex));
  // The comma expression sets lastError to -1 and returns 0; `dead` does not affect status reads.
  if (silent) return lastError = -1, 0;
  // motorIndex is 0-based here, unlike the 1-based motor of statusWord.
  const MotorStatus* motor = statusOf(motorIndex);
  return motor && motor->ampEnabled ? 1 : 0;
}

int32_t FakeDriver::VexaAmpFault(int32_t device, int32_t motorIndex) {
  record("VexaAmpFault " + std::to_string(device) + " " + std::to_string(motorIndex));
  if (silent) return lastError = -1, 0;
  const MotorStatus* motor = statusOf(motorIndex);
  return motor && motor->ampFault ? 1 : 0;
}

int32_t FakeDriver::VexaOnPositiveLimit(int32_t device, int32_t motorIndex) {
  record("VexaOnPositiveLimit " + std::to_string(device) + " " + std::to_string(motorIndex));
  if (silent) return lastError = -1, 0;
  const MotorStatus* motor = statusOf(motorIndex);
  return motor && motor->positiveLimit ? 1 : 0;
}

int32_t FakeDriver::VexaOnNegativeLimit(int32_t device, int32_t motorIndex) {
  record("VexaOnNegativeLimit " + std::to_string(device) + " " + std::to_string(motorIndex));
  if (silent) return lastError = -1, 0;
  const MotorStatus* motor = statusOf(motorIndex);
  return motor && motor->negativeLimit ? 1 : 0;
}

// Only recorded; no log is written.
void FakeDriver::VexaSetCommandLogging(int32_t device, int32_t on, const char* fileName) {
  record("VexaSetCommandLogging " + std::to_string(device) + " " + std::to_string(on) + " " +
         (fileName ? fileName : ""));
}

void FakeDriver::VexaCommandLog(int32_t device, const char* text) {
  record("VexaCommandLog " + std::to_string(device) + " " + (text ? text : ""));
}

int32_t FakeDriver::ConvertToHex(int32_t value, char* buffer, int32_t capacity) {
  record("ConvertToHex " + std::to_string(value));
  char text[16];
  // Uppercase hex without a prefix; negatives print as their unsigned bits, so -1 gives
  // "FFFFFFFF", which fits the 16-byte buffer.
  std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(value));
  return copyOut(text, buffer, capacity);
}

int32_t FakeDriver::DrvConfigurationProblems(char* buffer, int32_t capacity) {
  record("DrvConfigurationProblems");
  // An unusable buffer returns -1 here, not copyOut's 0.
  if (buffer == nullptr || capacity < 1) return -1;
  return copyOut(configurationProblems, buffer, capacity);
}

int32_t FakeDriver::VexaLastError(int32_t device) {
  record("VexaLastError " + std::to_string(device));
  // A dead controller reports -1 whatever lastError holds.
  return dead ? -1 : lastError;
}

int32_t FakeDriver::VexaLinkError(int32_t device, char* buffer, int32_t capacity) {
  record("VexaLinkError " + std::to_string(device));
  if (buffer == nullptr || capacity < 1) return -1;
  return copyOut(linkError, buffer, capacity);
}

namespace {
// Each value gets a leading space, so the result appends straight after the function name: {0, 2}
// gives " 0 2".
std::string joined(std::initializer_list<long long> values) {
  std::string text;
  for (long long value : values) text += " " + std::to_string(value);
  return text;
}
}  // namespace

int32_t FakeDriver::DoAPositionLoopStep(int32_t device, int32_t motor, int32_t sizeCounts, int16_t timeMs,
                                        int32_t bidirectional) {
  // The test routines only record their arguments and return routineResult.
  record("DoAPositionLoopStep" + joined({device, motor, sizeCounts, timeMs, bidirectional}));
  return routineResult;
}

int32_t FakeDriver::DoAParabolicMove(int32_t device, int32_t motor, int32_t sizeCounts, int16_t timeMs,
                                     int32_t bidirectional) {
  record("DoAParabolicMove" + joined({device, motor, sizeCounts, timeMs, bidirectional}));
  return routineResult;
}

int32_t FakeDriver::DoAGantryPositionLoopStep(int32_t device, int32_t motor, int32_t secondMotor,
                                              int32_t sizeCounts, int16_t timeMs, int32_t bidirectional) {
  record("DoAGantryPositionLoopStep" +
         joined({device, motor, secondMotor, sizeCounts, timeMs, bidirectional}));
  return routineResult;
}

int32_t FakeDriver::DoAGantryParabolicMove(int32_t device, int32_t motor, int32_t secondMotor,
                                           int32_t sizeCounts, int16_t timeMs, int32_t bidirectional) {
  record("DoAGantryParabolicMove" + joined({device, motor, secondMotor, sizeCounts, timeMs, bidirectional}));
  return routineResult;
}

int32_t FakeDriver::DownloadOpenLoopTestProgramForVEXA1(int32_t device, int32_t motor,
                                                        int16_t magnitudePercent, int16_t timeMs,
                                                        int16_t repetitions, int32_t reserved1,
                                                        int32_t reserved2) {
  record("DownloadOpenLoopTestProgramForVEXA1" +
         joined({device, motor, magnitudePercent, timeMs, repetitions, reserved1, reserved2}));
  return routineResult;
}

int16_t FakeDriver::DownloadCurrentSixStepTestProgram(int32_t device, int32_t motor, float magnitudePercent,
                                                      int32_t reserved1, int32_t reserved2) {
  std::ostringstream call;
  // Stream formatting prints the float briefly (12.5 as "12.5"), unlike the std::to_string in
  // DownloadFrequencyResponseTest, which gives "12.500000".
  call << "DownloadCurrentSixStepTestProgram " << device << " " << motor << " " << magnitudePercent << " "
       << reserved1 << " " << reserved2;
  record(call.str());
  return static_cast<int16_t>(routineResult);
}

int16_t FakeDriver::ReadResultsFromSixStepTest(int32_t device, int32_t* steps, int32_t reserved) {
  record("ReadResultsFromSixStepTest" + joined({device, reserved}));
  // All six results are copied, so the caller's array must hold six.
  if (steps != nullptr) std::copy(sixStepResults.begin(), sixStepResults.end(), steps);
  return static_cast<int16_t>(routineResult);
}

int32_t FakeDriver::DownloadAutoTuningPLC(int32_t device, int32_t motor, int32_t torqueMode, int32_t noJog) {
  record("DownloadAutoTuningPLC" + joined({device, motor, torqueMode, noJog}));
  return routineResult;
}

int32_t FakeDriver::DownloadGantryAutoTuningPLCP1(int32_t device, int32_t motor, int32_t secondMotor,
                                                  int32_t torqueMode, int32_t noJog) {
  record("DownloadGantryAutoTuningPLCP1" + joined({device, motor, secondMotor, torqueMode, noJog}));
  return routineResult;
}

int32_t FakeDriver::DownloadFrequencyResponseTest(int32_t device, int32_t motor, int32_t closedLoop,
                                                  float startHz, float endHz, float amplitude, float cornerHz,
                                                  int32_t travelCounts, int32_t periodCycles,
                                                  int32_t periods) {
  record("DownloadFrequencyResponseTest" + joined({device, motor, closedLoop}) + " " +
         std::to_string(startHz) + " " + std::to_string(endHz) + " " + std::to_string(amplitude) + " " +
         std::to_string(cornerHz) + joined({travelCounts, periodCycles, periods}));
  return routineResult;
}

int32_t FakeDriver::VexaCollectGatherData(int32_t device, int32_t* sourceCount, int32_t* sampleCount) {
  record("VexaCollectGatherData " + std::to_string(device));
  if (dead) return -1;
  // The sample count comes from the first source only; no sources means 0.
  const int32_t samples = gatherSources.empty() ? 0 : static_cast<int32_t>(gatherSources.front().size());
  if (sourceCount != nullptr) *sourceCount = static_cast<int32_t>(gatherSources.size());
  if (sampleCount != nullptr) *sampleCount = samples;
  return samples;
}

int32_t FakeDriver::VexaGetGatherSamples(int32_t device, int32_t sourceIndex, int32_t* sampleCount,
                                         double* firstElement, int32_t totalCount) {
  record("VexaGetGatherSamples" + joined({device, sourceIndex, totalCount}));
  if (sourceIndex < 0 || sourceIndex >= static_cast<int32_t>(gatherSources.size()) ||
      sampleCount == nullptr || firstElement == nullptr) {
    return -1;
  }
  const auto& source = gatherSources[static_cast<size_t>(sourceIndex)];
  // *sampleCount is the caller's capacity on entry and the copied count on return: asking for 100
  // from a 40-sample source copies 40; totalCount is only recorded.
  const int32_t count = std::min<int32_t>(*sampleCount, static_cast<int32_t>(source.size()));
  std::copy(source.begin(), source.begin() + count, firstElement);
  *sampleCount = count;
  return count;
}

int32_t FakeDriver::CalculateStepStatistics(const int32_t*, int32_t sampleCount, int32_t stepSize,
                                            int32_t i10, int32_t i19, char* riseTime, char* peakTime,
                                            char* naturalFrequency, char* overshoot, char* dampingRatio,
                                            char* settlingTime) {
  record("CalculateStepStatistics" + joined({sampleCount, stepSize, i10, i19}));
  for (char* text : {riseTime, peakTime, naturalFrequency, overshoot, dampingRatio, settlingTime}) {
    // Each non-null output gets 20 spaces plus a terminator, so each must hold at least 21 chars.
    if (text != nullptr) copyOut(std::string(20, ' '), text, 21);
  }
  return routineResult;
}

int32_t FakeDriver::DifferentiateTheData(int32_t*, int32_t sampleCount, int32_t i10, int32_t i19, int32_t*,
                                         int32_t*) {
  record("DifferentiateTheData" + joined({sampleCount, i10, i19}));
  // The outputs are left untouched; the input count is returned as is.
  return sampleCount;
}

}  // namespace kelvane::testing
