// Settings files against the controller without a display: "restore" puts a backup back (differences shown,
// confirmed, every motor killed, each variable written and read back, SAVE offered), "diff" only compares.
#include <ostream>

#include "cli/command.h"
#include "handover/settings_diff.h"
#include "handover/settings_restore.h"
#include "link/controller_link.h"

namespace kelvane::cli {

namespace {

// Turns each difference into one object. A side that holds no value becomes null, and the caller's
// otherName becomes the key of the second side ("controller" or "against"). The line is added only
// when it is positive.
nlohmann::json differencesJson(const std::vector<handover::Difference>& differences, const char* otherName) {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& d : differences) {
    nlohmann::json entry = {{"variable", handover::variableName(d)},
                            {"file", d.file ? nlohmann::json(d.file->text()) : nlohmann::json(nullptr)},
                            {otherName, d.other ? nlohmann::json(d.other->text()) : nlohmann::json(nullptr)},
                            {"meaning", d.meaning}};
    if (d.line > 0) entry["line"] = d.line;
    list.push_back(entry);
  }
  return list;
}

nlohmann::json variables(const std::vector<int>& numbers) {
  nlohmann::json list = nlohmann::json::array();
  // Turns variable numbers into names, so {130, 131} becomes ["I130", "I131"].
  for (const int n : numbers) list.push_back("I" + std::to_string(n));
  return list;
}

// --motors when given; a bad list sets the error.
bool chosenMotors(CommandContext& context, std::optional<std::vector<int>>& motors) {
  // An empty --motors leaves motors empty and succeeds, meaning no selection; a list that does not
  // parse leaves motors empty and returns false with the error set.
  const std::string text = context.setting("motors");
  if (text.empty()) return true;
  motors = motorList(text);
  if (!motors) context.error = "--motors takes all or motor numbers 1 to 8 separated by commas (2,5)";
  return motors.has_value();
}

}  // namespace

// Restores a settings file. It plans against the controller, stops on a file problem or a lost
// link, shows the differences and asks, then kills, writes and reads back through applyRestore.
// Finally it offers SAVE when anything was written.
ExitStatus runRestore(CommandContext& context) {
  const std::string path = context.setting("file");
  if (path.empty()) {
    context.error = "--file FILE names the settings file (.dat)";
    return ExitStatus::BadInput;
  }
  std::optional<std::vector<int>> motors;
  if (!chosenMotors(context, motors)) return ExitStatus::BadInput;
  link::ControllerLink& link = *context.link;
  const handover::RestorePlan plan = handover::planRestore(link, path, motors);
  context.results = {{"file", path}};
  // The file's problem is reported before the link state, so a bad file gives BadInput even if the
  // controller also stopped answering.
  if (plan.problem) {
    context.error = plan.problem->message();
    return ExitStatus::BadInput;
  }
  if (plan.linkLost) {
    context.error = "the controller stopped answering while its settings were read; nothing was written";
    return ExitStatus::LinkFailure;
  }
  context.results["differences"] = differencesJson(plan.differences, "controller");
  // With nothing to change, no question is asked and nothing is killed; written is still set, as
  // an empty list.
  if (plan.differences.empty()) {
    context.out << handover::kNothingToRestore << "\n";
    context.results["written"] = nlohmann::json::array();
    return ExitStatus::Done;
  }
  context.out << handover::differenceTable(plan.differences, "file", "controller");
  const std::string question = std::to_string(plan.differences.size()) +
                               " settings differ from the file.\rEvery motor will be killed, then they are "
                               "written and read back.\rWrite them now?";
  if (context.dialogs.askYesNo(handover::kRestoreTitle, question) != link::StandardAnswer::Yes) {
    context.error = "nothing was written";
    return ExitStatus::Failure;
  }
  const handover::RestoreReport report = handover::applyRestore(link, plan);
  nlohmann::json refused = nlohmann::json::array();
  for (const auto& r : report.refused)
    refused.push_back(
        {{"variable", "I" + std::to_string(r.number)}, {"file", r.wanted.text()}, {"why", r.why}});
  context.results["written"] = variables(report.written);
  context.results["refused"] = refused;
  context.results["not_written"] = variables(report.notWritten);
  context.results["still_enabled"] = report.stillEnabled;
  context.out << withNewLines(report.summary()) << "\n";
  using Outcome = handover::RestoreReport::Outcome;
  // A kill that was not confirmed and a lost link end the command before SAVE is offered; the
  // results above still list what was written.
  if (report.outcome == Outcome::KillNotConfirmed) {
    context.error = withNewLines(report.summary());
    return ExitStatus::RefusedBySafety;
  }
  if (report.outcome == Outcome::LinkLost) {
    context.error = withNewLines(report.summary());
    return ExitStatus::LinkFailure;
  }
  // SAVE is offered only when at least one setting was written. A refused SAVE ends with Failure
  // and saved set to false.
  bool saved = false;
  if (!report.written.empty() && context.dialogs.askYesNo(handover::kRestoreTitle, handover::kSaveQuestion) ==
                                     link::StandardAnswer::Yes) {
    saved = handover::saveInController(link);
    if (!saved) {
      context.results["saved"] = false;
      context.error = "the controller did not confirm SAVE";
      return ExitStatus::Failure;
    }
    context.out << "Saved in the controller.\n";
  }
  context.results["saved"] = saved;
  // A partial restore is judged after SAVE, so the settings that were taken can still be saved
  // before the command reports Failure.
  if (report.outcome == Outcome::NotAllTaken) {
    context.error = "the controller did not take every setting (see refused)";
    return ExitStatus::Failure;
  }
  return ExitStatus::Done;
}

// Compares a settings file either with a second file (--against) or with the values the controller
// holds now, and writes nothing. Any difference ends the command with Failure, so only equal
// settings give Done.
ExitStatus runDiff(CommandContext& context) {
  const std::string path = context.setting("file");
  if (path.empty()) {
    context.error = "--file FILE names the settings file (.dat)";
    return ExitStatus::BadInput;
  }
  std::optional<std::vector<int>> motors;
  if (!chosenMotors(context, motors)) return ExitStatus::BadInput;
  // Reads a file and, when motors were chosen, keeps only those motors. The selection runs only on
  // a file that parsed, and a problem from either step is named with the file's path.
  const auto readChosen = [&](const std::string& name) {
    handover::ParseResult read = handover::readSettingsFile(name);
    if (!read.problem && motors) read = handover::selectMotors(read.file, *motors);
    if (read.problem) context.error = name + ": " + read.problem->message();
    return read;
  };
  const handover::ParseResult file = readChosen(path);
  if (file.problem) return ExitStatus::BadInput;
  const std::string against = context.setting("against");
  std::vector<handover::Difference> differences;
  const char* otherName = "controller";
  context.results = {{"file", path}};
  if (!against.empty()) {
    const handover::ParseResult other = readChosen(against);
    if (other.problem) return ExitStatus::BadInput;
    differences = handover::compareFiles(file.file, other.file);
    otherName = "against";
    context.results["against"] = against;
  } else {
    // Only the variables the file holds are read from the controller; an unanswered read ends the
    // command with LinkFailure.
    const handover::ControllerValues held = handover::readControllerValues(*context.link, file.file);
    if (!held.answered) {
      context.error = "the controller stopped answering while its settings were read";
      return ExitStatus::LinkFailure;
    }
    differences = handover::compareWithController(file.file, held.values);
  }
  context.results["equal"] = differences.empty();
  context.results["differences"] = differencesJson(differences, otherName);
  if (differences.empty()) {
    context.out << "Equal: no setting differs.\n";
    return ExitStatus::Done;
  }
  context.out << handover::differenceTable(differences, path, against.empty() ? "controller" : against);
  return ExitStatus::Failure;
}

}  // namespace kelvane::cli
