/*
 * Prints each device the driver lists as its number and description and collects the same pairs in
 * the results' devices array. It then reports any configuration problems in the device file, and
 * it always ends Done.
 */
#include <ostream>

#include "cli/command.h"
#include "link/connection_select.h"

namespace kelvane::cli {

ExitStatus runDevices(CommandContext& context) {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& entry : link::deviceList(context.driver)) {
    list.push_back({{"number", entry.number}, {"description", entry.description}});
    context.out << entry.number << "  " << entry.description << "\n";
  }
  context.results["devices"] = list;
  const std::string problems = link::configurationProblems(context.driver);
  if (!problems.empty()) {
    context.results["configuration_problems"] = problems;
    context.out << "Problems in the device file:\n" << problems << "\n";
  }
  return ExitStatus::Done;
}

}  // namespace kelvane::cli
