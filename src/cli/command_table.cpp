/*
 * Holds the table of console commands and looks a command word up in it. Each entry gives a word,
 * a one-line summary, a usage text for its options, two flags, a list of option words and the
 * function that runs it. findCommand searches this table by word.
 */
#include "cli/command.h"

namespace kelvane::cli {

const std::vector<Command>& allCommands() {
  // A function-local static, so the table is built once on first use and lives to the end of the
  // program; pointers from findCommand stay valid for that long.
  static const std::vector<Command> commands = {
      {"devices",
       "the controllers the driver offers, with their descriptions",
       "",
       false,
       false,
       {},
       runDevices},
      {"info",
       "type, firmware date and version, channels and system description of a controller",
       "",
       true,
       false,
       {},
       runInfo},
      {"send",
       "command lines to the controller, from the arguments or one a line from standard input",
       "[LINE ...]   a word ^K (^A ... ^Z) sends that control character alone",
       true,
       false,
       {},
       runSend},
      {"calibrate-offset",
       "output offset calibration; the correction of Ix29 is offered as a question",
       "--step VOLTS (0.01) --limit VOLTS (1)",
       true,
       true,
       {"step", "limit"},
       runCalibrateOffset},
      {"six-step",
       "six-step commutation test: the six steps and the phase direction Ix72",
       "--magnitude PERCENT | --magnitude-option 0..4, --step-time MS (1000), --state FILE (keeps the steps)",
       true,
       true,
       {"magnitude", "magnitude-option", "step-time", "state"},
       runSixStep},
      {"commutation-size",
       "checks the six-step measurement against the motor data and writes Ix70 and Ix71",
       "--state FILE (of a six-step run), --counts-per-rev N --poles auto|2|4|6|8|N, or --linear yes "
       "--units-per-pole-pair X --counts-per-unit N",
       true,
       true,
       {"state", "counts-per-rev", "poles", "linear", "units-per-pole-pair", "counts-per-unit"},
       runCommutationSize},
      {"phase",
       "phases a commutated motor: holds a current vector, then declares the position electrical zero",
       "--current PERCENT (10) --time SECONDS (5)",
       true,
       true,
       {"current", "time"},
       runPhase},
      {"autotune",
       "automatic position loop tuning: identifies the motor and recommends the gains",
       "--mode torque|velocity --bandwidth HZ --damping Z --integral none|soft|hard --velocity-ff yes|no "
       "--acceleration-ff yes|no --low-pass yes|no --auto-bandwidth yes|no --auto-sample-period yes|no "
       "--magnitude PERCENT --excitation-time MS --min-travel CTS --max-travel CTS --iterations N "
       "--no-jog yes|no --positive-only yes|no --negative-only yes|no --apply yes|no",
       true,
       true,
       {"mode", "bandwidth", "damping", "integral", "velocity-ff", "acceleration-ff", "low-pass",
        "auto-bandwidth", "auto-sample-period", "magnitude", "excitation-time", "min-travel", "max-travel",
        "iterations", "no-jog", "positive-only", "negative-only", "apply"},
       runAutotune},
      {"step",
       "a position loop step with its statistics (--csv keeps the data)",
       "--size CTS --time MS --one-direction yes|no",
       true,
       true,
       {"size", "time", "one-direction"},
       runStep},
      {"parabolic",
       "a parabolic move (--csv keeps the data)",
       "--size CTS --time MS --one-direction yes|no",
       true,
       true,
       {"size", "time", "one-direction"},
       runParabolic},
  };
  return commands;
}

// A linear, case-sensitive search for an exact word, where the first match wins; a word not in the
// table gives nullptr.
const Command* findCommand(const std::string& name) {
  for (const auto& command : allCommands())
    if (command.name == name) return &command;
  return nullptr;
}

}  // namespace kelvane::cli
