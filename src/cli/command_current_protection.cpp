// Current protection without a display: the window's four answers, its checks and questions, and the three
// I-variables it writes.
#include <cmath>
#include <ostream>

#include "cli/command.h"
#include "link/controller_link.h"
#include "tuning/current_protection.h"

namespace kelvane::cli {

ExitStatus runCurrentProtection(CommandContext& context) {
  auto text = [&context](const char* name) { return context.setting(name); };
  link::ControllerLink& link = *context.link;
  const int motor = context.options.motor;
  // An induction motor's magnetizing current takes its share of the limits.
  double magnetizing = 0;
  if (text("induction") == "yes") {
    link.SendCommand("I" + std::to_string(100 * motor + 77));
    magnetizing = link.replyValue();
  }
  const std::size_t sentBefore = context.driver.sent().size();
  link.SendCommand("I10");
  const auto servoPeriod = static_cast<int32_t>(std::lround(link.replyValue()));
  tuning::CurrentProtection protection(link, magnetizing, servoPeriod);
  tuning::CurrentProtectionAnswers answers;
  const auto settings = protection.accept(
      motor,
      {text("max-output-volts"), text("instantaneous-amps"), text("continuous-amps"), text("max-time")},
      answers);
  if (!settings) {
    context.error = "the current protection was not accepted";
    // Reading I10 is all that went out before the entries were refused.
    return context.driver.sent().size() == sentBefore + 1 ? ExitStatus::BadInput : ExitStatus::Failure;
  }
  context.results = {{"ix69", settings->ix69}, {"ix57", settings->ix57}, {"ix58", settings->ix58}};
  context.out << "Ix69 = " << settings->ix69 << ", Ix57 = " << settings->ix57 << ", Ix58 = " << settings->ix58
              << "\n";
  return ExitStatus::Done;
}

}  // namespace kelvane::cli
