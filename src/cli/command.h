#pragma once
// One kelvane-cli command: its name, its help, the settings it accepts and what it does with the open link.

#include <iosfwd>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "cli/console_dialogs.h"
#include "cli/exit_status.h"

namespace kelvane::link {
class DriverApi;
class ControllerLink;
}  // namespace kelvane::link

namespace kelvane::cli {

struct CommandContext {
  const CliOptions& options;
  link::DriverApi& driver;
  link::ControllerLink* link;  // the open device; null for commands that need none
  ConsoleDialogs& dialogs;
  std::istream& in;
  std::ostream& out;  // human-readable results (nothing is printed here with --json)
  nlohmann::json results = nlohmann::json::object();
  nlohmann::json written = nlohmann::json::array();  // command lines that changed the controller
  std::string error;                                 // why the command did not end with Done
};

struct Command {
  std::string name;
  std::string summary;
  std::string usage;  // the command's own settings and arguments, for --help
  bool needsDevice = true;
  std::vector<std::string> settings;  // accepted --name value settings
  ExitStatus (*run)(CommandContext&) = nullptr;
};

// Every command, in the order --help lists them.
const std::vector<Command>& allCommands();
const Command* findCommand(const std::string& name);

// The commands themselves (one file each).
ExitStatus runDevices(CommandContext& context);
ExitStatus runInfo(CommandContext& context);
ExitStatus runSend(CommandContext& context);

}  // namespace kelvane::cli
