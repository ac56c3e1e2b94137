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

// A file in the test's temporary folder holding `text`; returns its path.
std::string writeTempFile(const std::string& name, const std::string& text);

}  // namespace kelvane::cli::process_test
