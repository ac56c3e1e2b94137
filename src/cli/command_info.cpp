/*
 * Gathers a controller's identity for the info command and reports it twice, as the results object
 * and as aligned text. The type and location come from driver calls on the device number. The
 * firmware date and version are the reply lines of "date" and "ver", and the servo period is the
 * value of I10. The system channels, expansion board and description text come from
 * readSystemDescription. Only the I10 exchange is checked: when it gets no answer, the command
 * ends with LinkFailure and nothing is printed.
 */
#include <cmath>
#include <ostream>

#include "cli/command.h"
#include "link/connection.h"
#include "link/controller_link.h"

namespace kelvane::cli {

ExitStatus runInfo(CommandContext& context) {
  link::ControllerLink& link = *context.link;
  const int32_t device = link.DeviceNumber();
  // Sends one command and returns its reply line; an unanswered command gives whatever replyLine
  // holds, because the count is not checked here.
  auto lineOf = [&link](const char* command) {
    link.SendCommand(command);
    return link.replyLine();
  };
  const int32_t type = context.driver.VexaGetVexaType(device);
  const int32_t location = context.driver.VexaGetLocation(device);
  const std::string firmwareDate = lineOf("date");
  const std::string version = lineOf("ver");
  // The first answer that is checked: a count below 1 means no reply, so the lines already read
  // are dropped with the rest.
  if (link.SendCommand("I10") < 1) {
    context.error = "the controller does not answer";
    return ExitStatus::LinkFailure;
  }
  // I10 is read as a double and rounded to the nearest whole number, so a reply of 3713707.4 is
  // reported as 3713707.
  const long servoPeriod = std::lround(link.replyValue());
  const link::SystemDescription system = link::readSystemDescription(link);
  const std::string description = withNewLines(system.text);

  context.results = {{"type", type},
                     {"location", location},
                     {"firmware_date", firmwareDate},
                     {"version", version},
                     {"servo_period_i10", servoPeriod},
                     {"system_channels", system.SystemChannels},
                     {"expansion_board", system.ExpansionBoard},
                     {"system_description", description}};
  // Only type 1 gets a name after its number; any other type is printed as the bare number.
  context.out << "Type:            " << type << (type == 1 ? " (VEXA1)" : "") << "\n"
              << "Location:        " << location << "\n"
              << "Firmware date:   " << firmwareDate << "\n"
              << "Version:         " << version << "\n"
              << "Servo period:    I10=" << servoPeriod << "\n"
              << "System:\n"
              << description << "\n";
  return ExitStatus::Done;
}

}  // namespace kelvane::cli
