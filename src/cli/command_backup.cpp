// Motor settings backup without a display: the program's .dat file of the chosen motors' I-variables, written
// whole or not at all, the reply format set back to "I9=2" whatever happened.
#include <algorithm>
#include <filesystem>
#include <ostream>
#include <set>

#include "cli/command.h"
#include "link/controller_link.h"
#include "link/motor_backup_file.h"

namespace kelvane::cli {

// Splits at commas and each piece must be exactly one digit from 1 to 8. Because the loop runs
// while start <= size, an empty piece from "", a leading or trailing comma, or ",," is rejected.
// The set sorts and drops repeats, so "5,2,5" gives {2,5}.
std::optional<std::vector<int>> motorList(const std::string& text) {
  if (text == "all") return std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8};
  std::set<int> motors;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    const std::string word = text.substr(start, comma - start);
    if (word.size() != 1 || word[0] < '1' || word[0] > '8') return std::nullopt;
    motors.insert(word[0] - '0');
    start = comma + 1;
  }
  return std::vector<int>(motors.begin(), motors.end());
}

ExitStatus runBackup(CommandContext& context) {
  const std::string path = context.setting("file");
  if (path.empty()) {
    context.error = "--file FILE names the backup file (.dat)";
    return ExitStatus::BadInput;
  }
  // Without --motors the list is the single --motor value, e.g. --motor 3 gives "3".
  const auto motors = motorList(context.setting("motors", std::to_string(context.options.motor)));
  if (!motors) {
    context.error = "--motors takes all or motor numbers 1 to 8 separated by commas (2,5)";
    return ExitStatus::BadInput;
  }
  std::error_code ignored;
  // When existence cannot be checked the error is ignored and the file counts as absent. For an
  // existing file, only a Yes answer goes on to overwrite it.
  if (std::filesystem::exists(path, ignored) &&
      context.dialogs.askYesNo("Save Motor Settings",
                               path + " already exists.\rDo you want to replace it?") !=
          link::StandardAnswer::Yes) {
    context.error = path + " was left as it was";
    return ExitStatus::Failure;
  }
  // Needs the open link; the command dereferences it unchecked.
  const link::BackupResult result = link::writeMotorBackup(*context.link, *motors, path);
  context.results = {{"file", path}, {"motors", *motors}, {"written", result.written}};
  if (!result.written) {
    context.error = withNewLines(result.problem);
    // A controller that gave no answer exits as LinkFailure, and any other problem as Failure.
    return result.noAnswer ? ExitStatus::LinkFailure : ExitStatus::Failure;
  }
  // The line count is 2 plus 101 per motor; two motors give 2 + 202 = 204.
  context.results["lines"] = 2 + 101 * motors->size();
  context.out << "Saved the I-variables of motor" << (motors->size() > 1 ? "s" : "");
  for (int motor : *motors) context.out << " " << motor;
  context.out << " to " << path << "\n";
  return ExitStatus::Done;
}

}  // namespace kelvane::cli
