#pragma once
// The command line of kelvane-cli: one command, the options every command shares and the command's own
// "--name value" settings. Parsing checks the form only; each command checks its values as the windows do.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kelvane::cli {

struct CliOptions {
  std::string command;
  int device = 0;                               // --device N
  int motor = 1;                                // --motor M
  bool json = false;                            // --json: one JSON object on standard output
  bool yes = false;                             // --yes: Yes to every warning question
  std::string answersFile;                      // --answers FILE
  std::string csvFile;                          // --csv FILE: the gathered data
  std::string pngFile;                          // --png FILE: the plot
  std::string historyFile;                      // --history FILE: the session kept across runs
  bool help = false;                            // --help / -h
  std::map<std::string, std::string> settings;  // the command's own --name value pairs
  std::vector<std::string> arguments;           // words after the command that are not options
};

// Parses argv (without the program name). On a malformed line returns nullopt and says why in error.
std::optional<CliOptions> parseCommandLine(const std::vector<std::string>& words, std::string& error);

// A setting as a number; nullopt when absent; error set when present but not a number.
std::optional<double> numberSetting(const CliOptions& options, const std::string& name, std::string& error);

}  // namespace kelvane::cli
