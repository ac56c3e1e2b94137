#pragma once
// The command log ("vexac.log" by default): every command and every reply line with the time it passed, so a
// technician can see afterwards exactly what was said to the controller.

#include <fstream>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace kelvane::driver {

// A refusal as the controller writes it: "ERR003"; "ERR???" when its number could not be read.
std::string errorText(int error);

class CommandLog {
 public:
  // Opens (appending) or closes the log. An empty name means "vexac.log" in the working folder.
  void setEnabled(bool on, const std::string& fileName);
  bool enabled() const;
  // A line of the caller's own, as it is.
  void note(std::string_view text);
  void command(std::string_view text);
  void reply(const std::vector<std::string>& lines);
  void refused(int error);
  void noAnswer(std::string_view why);

  // Control characters shown as ^K, so the log stays plain text.
  static std::string printable(std::string_view text);

 private:
  void write(char direction, std::string_view text);
  mutable std::mutex m_mutex;
  std::ofstream m_file;
};

}  // namespace kelvane::driver
