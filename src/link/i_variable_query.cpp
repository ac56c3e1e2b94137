/*
 * Sends the command for one I-variable and returns its reply as text, with leading blanks dropped,
 * or "0" when the reply line is empty or all blanks.
 */
#include "link/i_variable_query.h"

#include "link/command_text.h"
#include "link/controller_link.h"

namespace kelvane::link {

std::string replyText(const ControllerLink& link) {
  const std::string line = link.replyLine();
  const auto first = line.find_first_not_of(' ');
  return first == std::string::npos ? "0" : line.substr(first);
}

std::string queryIVariable(ControllerLink& link, int motor, int suffix) {
  link.SendCommand(IVariableName(motor, suffix));
  return replyText(link);
}

}  // namespace kelvane::link
