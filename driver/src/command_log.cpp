/*
 * Writes one line per event to an append-mode file. Each write holds the mutex and flushes at
 * once. Commands, reply lines, refusals and missed answers all go through write, which does
 * nothing while the log is closed, so callers never need to check enabled first. errorText formats
 * refusal numbers the way the controller shows them, both for the log and for other callers.
 */
#include "command_log.h"

#include <chrono>
#include <ctime>
#include <iomanip>
#include <sstream>

namespace kelvane::driver {
namespace {
std::string timeStamp() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // Milliseconds within the current second, so a time of 12:00:00.045 is shown with ".045".
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  ::localtime_r(&seconds, &local);
  std::ostringstream text;
  text << std::put_time(&local, "%Y-%m-%d %H:%M:%S") << '.' << std::setw(3) << std::setfill('0') << ms;
  return text.str();
}
}  // namespace

void CommandLog::setEnabled(bool on, const std::string& fileName) {
  std::lock_guard lock(m_mutex);
  // Closing first lets a call switch to another file name cleanly; with on false, the call only
  // closes.
  if (m_file.is_open()) m_file.close();
  if (on) m_file.open(fileName.empty() ? std::string("vexac.log") : fileName, std::ios::app);
}

bool CommandLog::enabled() const {
  std::lock_guard lock(m_mutex);
  return m_file.is_open();
}

std::string CommandLog::printable(std::string_view text) {
  std::string shown;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20) {
      shown += '^';
      // Adding 64 maps 0x00..0x1F onto '@'..'_', so CR (13) is shown as ^M and ACK (6) as ^F.
      shown += static_cast<char>(u + 64);
    } else {
      shown += c;
    }
  }
  return shown;
}

void CommandLog::note(std::string_view text) {
  std::lock_guard lock(m_mutex);
  if (!m_file.is_open()) return;
  m_file << text << '\n';
  // Flushing after each line keeps the file complete up to the last exchange even if the process
  // ends abruptly.
  m_file.flush();
}

void CommandLog::write(char direction, std::string_view text) {
  std::lock_guard lock(m_mutex);
  if (!m_file.is_open()) return;
  m_file << timeStamp() << ' ' << direction << ' ' << printable(text) << '\n';
  m_file.flush();
}

void CommandLog::command(std::string_view text) {
  write('>', text);
}

void CommandLog::reply(const std::vector<std::string>& lines) {
  for (const auto& line : lines) write('<', line);
}

void CommandLog::refused(int error) {
  write('!', errorText(error));
}

std::string errorText(int error) {
  if (error < 1 || error > 999) return "ERR???";
  std::ostringstream text;
  text << "ERR" << std::setw(3) << std::setfill('0') << error;
  return text.str();
}

void CommandLog::noAnswer(std::string_view why) {
  write('!', "no answer: " + std::string(why));
}

}  // namespace kelvane::driver
