#pragma once
// One kelvane-cli command: its name, its help, the settings it accepts and what it does with the open link.

#include <iosfwd>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "cli/console_dialogs.h"
#include "cli/exit_status.h"
#include "cli/recording_driver.h"

namespace kelvane::link {
class DriverApi;
class ControllerLink;
}  // namespace kelvane::link
namespace kelvane::history {
class HistoryStore;
}

namespace kelvane::cli {

class InterruptibleWaiter;

struct CommandContext {
  const CliOptions& options;
  RecordingDriver& driver;     // the driver; it notes every line sent
  link::ControllerLink* link;  // the open device; null for commands that need none
  ConsoleDialogs& dialogs;
  std::istream& in;
  std::ostream& out;  // human-readable results (nothing is printed here with --json)
  nlohmann::json results = nlohmann::json::object();
  std::string error;                      // why the command did not end with Done
  InterruptibleWaiter* waiter = nullptr;  // the Ctrl+C watch: a core's cancel path goes here
  // The session's history: this run's records, after those of the --history file when one is named.
  history::HistoryStore* history = nullptr;

  // A --name value setting of the command as typed, or fallback when it was not given.
  std::string setting(const std::string& name, const std::string& fallback = {}) const {
    const auto found = options.settings.find(name);
    return found == options.settings.end() ? fallback : found->second;
  }

  // A yes/no setting (yes, no, 1, 0, true, false; absent is no). Anything else clears ok.
  bool flag(const std::string& name, bool& ok) const {
    const std::string value = setting(name, "no");
    if (value == "yes" || value == "1" || value == "true") return true;
    if (value != "no" && value != "0" && value != "false") ok = false;
    return false;
  }

  // A step that refused to run: its entries were bad when nothing reached the controller, otherwise the test
  // itself failed.
  ExitStatus refused(ExitStatus otherwise = ExitStatus::TestFailed) const {
    return driver.sent().empty() ? ExitStatus::BadInput : otherwise;
  }
};

// One --name VALUE setting a command accepts, declared once: the check of what was typed and --help both
// read it.
struct Setting {
  std::string name;
  std::string value;  // the value's form and its default, as --help shows it: "CTS (2000)"
};

// A command of the table; the table names each field it sets.
struct Command {
  std::string name;
  std::string summary;
  std::vector<Setting> settings{};  // in the order --help lists them
  std::string notes{};              // what --help says after the settings: arguments, alternatives, rules
  bool needsDevice = true;
  bool movesMotor = false;     // the status M-variables are downloaded first
  bool gathersData = false;    // --csv and --png keep what it gathered
  std::string noDeviceWith{};  // a setting that, when given, makes the command work without a controller
  ExitStatus (*run)(CommandContext&) = nullptr;

  bool accepts(const std::string& setting) const;
};

// "all", or motor numbers 1..8 separated by commas (increasing, each once); nullopt for anything else.
std::optional<std::vector<int>> motorList(const std::string& text);

// Every command, in the order --help lists them.
const std::vector<Command>& allCommands();
const Command* findCommand(const std::string& name);

// The commands themselves (one file each).
ExitStatus runDevices(CommandContext& context);
ExitStatus runInfo(CommandContext& context);
ExitStatus runSend(CommandContext& context);
ExitStatus runCalibrateOffset(CommandContext& context);
ExitStatus runSixStep(CommandContext& context);
ExitStatus runCommutationSize(CommandContext& context);
ExitStatus runPhase(CommandContext& context);
ExitStatus runAutotune(CommandContext& context);
ExitStatus runStep(CommandContext& context);
ExitStatus runParabolic(CommandContext& context);
ExitStatus runOpenLoop(CommandContext& context);
ExitStatus runInvertDecode(CommandContext& context);
ExitStatus runCurrentProtection(CommandContext& context);
ExitStatus runApplyGains(CommandContext& context);
ExitStatus runFilter(CommandContext& context);
ExitStatus runFrequencyResponse(CommandContext& context);
ExitStatus runHome(CommandContext& context);
ExitStatus runBackup(CommandContext& context);
ExitStatus runRestore(CommandContext& context);
ExitStatus runDiff(CommandContext& context);
ExitStatus runReport(CommandContext& context);
ExitStatus runHistory(CommandContext& context);
ExitStatus runRestoreGains(CommandContext& context);

}  // namespace kelvane::cli
