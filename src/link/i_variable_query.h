#pragma once
// Reading one I-variable as the controller writes it, through the command line (the driver's I-variable calls
// give whole numbers only; filter coefficients keep their fraction this way).

#include <string>

namespace kelvane::link {

class ControllerLink;

// The value text of the last reply: its first line without blanks either side, "0" when there is none.
std::string replyText(const ControllerLink& link);
// One I-variable of a motor as the controller writes it; the reply also stays in ResponseBuffer(). "0"
// without a device.
std::string queryIVariable(ControllerLink& link, int motor, int suffix);

}  // namespace kelvane::link
