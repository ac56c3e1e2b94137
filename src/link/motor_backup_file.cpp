/*
 * Writes a motor settings backup whole or not at all. The path is first resolved through symbolic
 * links to a regular file. A temporary file beside it then collects each checked I-variable reply,
 * and only a complete file is renamed over the target. writeMotorBackup switches replies to the
 * I9=3 form and asks I10. It then asks I-variables n*100 to n*100+99 for each motor. Once I9=3 has
 * gone out, I9=2 follows on every path, an exception included. Any failure leaves the target
 * untouched and returns the reason in BackupResult.
 */
#include "link/motor_backup_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>

#include "link/command_text.h"

namespace kelvane::link {

std::string motorHeader(int motor) {
  return "; *** Motor #" + std::to_string(motor) + " I-variables ***";
}

std::string backupNotWritten(const std::string& path, const std::string& why) {
  return "The motor settings were not saved: " + why + "\r" + "The file " + path + " has not been changed.";
}

namespace {

std::string systemError(int error) {
  std::string text = std::strerror(error);
  // Only the first letter is raised and a full stop added, so the system's text reads as a
  // sentence after "The motor settings were not saved: ".
  if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return text + ".";
}

// A file written beside its target and put in its place only when whole.
class AtomicFile {
 public:
  // mkstemp fills in the trailing XXXXXX and creates the file; a failure keeps errno for the
  // caller's message.
  explicit AtomicFile(const std::string& path) : m_path(path), m_temporary(path + ".XXXXXX") {
    m_fd = ::mkstemp(m_temporary.data());
    if (m_fd < 0) m_error = errno;
  }
  ~AtomicFile() { discard(); }
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  bool isOpen() const { return m_fd >= 0; }
  int error() const { return m_error; }
  void write(const std::string& text) {
    std::size_t done = 0;
    // write may take only part of the text, so the loop goes on from where it stopped. EINTR
    // retries, and any other error stops all later writes and waits for commit to report it.
    while (m_error == 0 && done < text.size()) {
      const ssize_t n = ::write(m_fd, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0)
        m_error = errno;
      else
        done += static_cast<std::size_t>(n);
    }
  }
  // Flushes, closes and renames over the target. False (error() says why) when any step failed.
  bool commit() {
    // fsync comes before the rename so the data is on disk before the file takes the target's
    // name.
    if (m_error == 0 && ::fsync(m_fd) != 0) m_error = errno;
    // A new file gets the permissions an ordinary one would (mkstemp makes it private).
    if (m_error == 0) {
      // umask can only be read by setting it, so it is set to 0 and straight back; with a umask of
      // 022 the file gets 0644.
      const mode_t mask = ::umask(0);
      ::umask(mask);
      ::fchmod(m_fd, 0666 & ~mask);
    }
    // The descriptor is closed even after an earlier error; a close error is recorded only when
    // nothing failed before.
    if (::close(m_fd) != 0 && m_error == 0) m_error = errno;
    m_fd = -1;
    if (m_error == 0 && std::rename(m_temporary.c_str(), m_path.c_str()) != 0) m_error = errno;
    if (m_error != 0) {
      std::remove(m_temporary.c_str());
      return false;
    }
    m_committed = true;
    return true;
  }
  void discard() {
    if (m_fd >= 0) {
      ::close(m_fd);
      m_fd = -1;
    }
    // The temporary file is removed unless commit renamed it. Setting m_committed makes a later
    // call, such as the destructor after an explicit discard, do nothing more.
    if (!m_committed && isTemporaryMade()) std::remove(m_temporary.c_str());
    m_committed = true;  // nothing left to clean up
  }

 private:
  // A name still holding XXXXXX means mkstemp never made a file, so there is nothing to remove.
  bool isTemporaryMade() const { return m_temporary.find("XXXXXX") == std::string::npos; }

  std::string m_path;
  std::string m_temporary;
  int m_fd = -1;
  int m_error = 0;
  bool m_committed = false;
};

// A reply under I9=3 is "I<number>=<value>": the variable asked for and a value that reads as one.
bool isVariableLine(const std::string& reply, int number) {
  // Accepts replies such as "I130=2000", "I169=-1.5" or "I100=$1A"; any other text, an error reply
  // included, fails.
  static const std::regex line(R"(I(\d{1,4})=(-?\d{1,16}(\.\d{1,10})?|\$[0-9A-Fa-f]{1,6}))");
  std::smatch match;
  // The number is compared as an integer, so "I0010" matches 10.
  return std::regex_match(reply, match, line) && std::stoi(match[1].str()) == number;
}

}  // namespace

std::string regularFileTarget(const std::string& path, std::string& why) {
  std::filesystem::path target = path;
  // At most 40 links are followed, so a loop of links ends with an error instead of running
  // forever.
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code error;
    const auto status = std::filesystem::symlink_status(target, error);
    // A missing target, or one whose status cannot be read, is returned as it is: the new file is
    // made there.
    if (error || status.type() == std::filesystem::file_type::not_found) return target.string();
    if (status.type() == std::filesystem::file_type::regular) return target.string();
    if (status.type() != std::filesystem::file_type::symlink) {
      why = target.string() + " is not a regular file.";
      return {};
    }
    const auto next = std::filesystem::read_symlink(target, error);
    if (error) {
      why = systemError(error.value());
      return {};
    }
    // A relative link target is resolved against the link's own folder: /a/b pointing at c gives
    // /a/c.
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
  why = "Too many levels of symbolic links.";
  return {};
}

BackupResult writeMotorBackup(ControllerLink& link, const std::vector<int>& motors, const std::string& path) {
  BackupResult result;
  std::string why;
  const std::string target = regularFileTarget(path, why);
  if (target.empty()) {
    result.problem = backupNotWritten(path, why);
    return result;
  }
  // The temporary file is made beside the resolved target, so the final rename stays within one
  // folder.
  AtomicFile file(target);
  if (!file.isOpen()) {
    result.problem = backupNotWritten(path, systemError(file.error()));
    return result;
  }
  std::string problem;
  const auto line = [&file](const std::string& text) { file.write(text + "\r\n"); };
  // Once a problem is set, each later call returns at once, so the remaining loop iterations send
  // nothing.
  const auto reply = [&](int number) {
    if (!problem.empty()) return;
    // Ctrl+C and the windows' events get through between two lines.
    link.waiter().processEvents();
    const std::string command = IVariableName(number);
    // A SendCommand count below 1 is taken as no answer at all.
    if (link.SendCommand(command) < 1) {
      problem = "VEXA did not answer \"" + command + "\".";
      result.noAnswer = true;
      return;
    }
    const std::string answer = link.replyLine();
    if (!isVariableLine(answer, number)) {
      problem = "VEXA answered \"" + command + "\" with \"" + answer.substr(0, 40) + "\", not its value.";
      result.noAnswer = true;
      return;
    }
    line(answer);
  };
  try {
    link.SendCommand("I9=3");
    line(kGeneralHeader);
    reply(10);
    for (const int motor : motors) {
      if (!problem.empty()) break;
      line(motorHeader(motor));
      // Motor 2 asks I200 through I299.
      for (int n = 0; n < 100; ++n) reply(motor * 100 + n);
    }
  } catch (...) {
    // An interrupted run still leaves the controller's replies in their usual form.
    link.SendCommand("I9=2");
    throw;
  }
  link.SendCommand("I9=2");
  // A write error kept by AtomicFile is reported only when no reply problem came first, so the
  // message names the earlier failure.
  if (problem.empty() && file.error() != 0) problem = systemError(file.error());
  if (!problem.empty()) {
    file.discard();
    result.problem = backupNotWritten(path, problem);
    return result;
  }
  if (!file.commit()) {
    result.problem = backupNotWritten(path, systemError(file.error()));
    return result;
  }
  result.written = true;
  return result;
}

}  // namespace kelvane::link
