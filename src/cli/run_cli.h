#pragma once
// The whole of one kelvane-cli run on a loaded driver: parse, check, open, run one command, report.

#include <iosfwd>
#include <string>
#include <vector>

namespace kelvane::link {
class DriverApi;
}

namespace kelvane::cli {

// Returns the process exit status. `out` gets the results (or the one JSON object), `err` the messages.
// programFolder holds Mvar.VXA, downloaded before every command that moves a motor.
int runCli(const std::vector<std::string>& words, link::DriverApi* driver, const std::string& driverError,
           const std::string& programFolder, std::istream& in, std::ostream& out, std::ostream& err);

// The text of --help (all commands) or of "COMMAND --help".
std::string helpText(const std::string& command);

}  // namespace kelvane::cli
