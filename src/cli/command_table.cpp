#include "cli/command.h"

namespace kelvane::cli {

const std::vector<Command>& allCommands() {
  static const std::vector<Command> commands = {
      {"devices", "the controllers the driver offers, with their descriptions", "", false, {}, runDevices},
      {"info",
       "type, firmware date and version, channels and system description of a controller",
       "",
       true,
       {},
       runInfo},
      {"send",
       "command lines to the controller, from the arguments or one a line from standard input",
       "[LINE ...]   a word ^K (^A ... ^Z) sends that control character alone",
       true,
       {},
       runSend},
  };
  return commands;
}

const Command* findCommand(const std::string& name) {
  for (const auto& command : allCommands())
    if (command.name == name) return &command;
  return nullptr;
}

}  // namespace kelvane::cli
