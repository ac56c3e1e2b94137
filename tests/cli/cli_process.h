#pragma once
// Runs kelvane-cli as a child process with its own environment and standard input, and collects what it
// printed and how it ended.

#include <string>
#include <vector>

namespace kelvane::cli::process_test {

struct CliRun {
  int exitStatus = -1;
  std::string out;
  std::string err;
};

// Runs the program with `arguments`; VEXALINK_DEVICES names `deviceFile`, `input` is its standard input.
// With interruptAfterMs above 0 the program gets SIGINT (Ctrl+C) after that long.
CliRun runCliProcess(const std::vector<std::string>& arguments, const std::string& deviceFile,
                     const std::string& input = {}, int interruptAfterMs = 0);

// kelvane-cli left running while the test watches the controller; the program is killed if the test ends
// first.
class RunningCli {
 public:
  // With readerGone, standard output is a pipe whose reader has already gone (as `| head -c 1` after its
  // byte): every write the program makes to it fails.
  RunningCli(const std::vector<std::string>& arguments, const std::string& deviceFile,
             const std::string& input = {}, bool readerGone = false);
  ~RunningCli();
  RunningCli(const RunningCli&) = delete;
  RunningCli& operator=(const RunningCli&) = delete;
  void interrupt();  // SIGINT, as Ctrl+C
  void signal(int number);
  CliRun finish();  // waits for the program's end

 private:
  int m_pid = -1;
  std::string m_outPath;
  std::string m_errPath;
};

// A file in the test's temporary folder holding `text`; returns its path.
std::string writeTempFile(const std::string& name, const std::string& text);

}  // namespace kelvane::cli::process_test
