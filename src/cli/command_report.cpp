// The commissioning report without a display. One kelvane-cli run is one session, so the report holds what
// the
// --history file gathered over the runs that named it (tests, gain sets, moves with their plots), the
// settings as the controller holds them now, and a cover from the controller and the entries given here.
#include <filesystem>
#include <ostream>

#include "cli/command.h"
#include "cli/report_file.h"
#include "handover/report_cover.h"
#include "handover/report_flow.h"
#include "history/history_store.h"
#include "link/controller_link.h"

namespace kelvane::cli {

namespace {

// The extension includes its dot and is compared case-sensitively, so "R.pdf" passes and "R.PDF"
// or "R.txt" do not.
bool isReportName(const std::string& path) {
  const std::string suffix = std::filesystem::path(path).extension().string();
  return suffix == ".pdf" || suffix == ".html" || suffix == ".htm";
}

// Counts, for one motor's section, the entries that carry a plot and those that did not pass,
// beside its entry and setting counts.
nlohmann::json motorSummary(const handover::MotorReport& motor) {
  std::size_t plots = 0, failed = 0;
  for (const auto& entry : motor.entries) {
    plots += entry.plot ? 1 : 0;
    failed += entry.passed ? 0 : 1;
  }
  return {{"motor", motor.motor},
          {"entries", motor.entries.size()},
          {"not_passed", failed},
          {"plots", plots},
          {"settings", motor.settings.size()}};
}

}  // namespace

ExitStatus runReport(CommandContext& context) {
  const std::string path = context.setting("file");
  if (path.empty() || !isReportName(path)) {
    context.error = "--file FILE names the report: R.pdf or R.html";
    return ExitStatus::BadInput;
  }
  if (context.options.historyFile.empty()) {
    context.error =
        "--history FILE names the session's history the report is made of (the file the test runs kept)";
    return ExitStatus::BadInput;
  }
  const history::HistoryStore& store = *context.history;
  // The motors come from the history by default; a valid --motors list replaces them, and when
  // both are empty the command's own motor is used.
  std::vector<int> motors = handover::testedMotors(store);
  if (const std::string chosen = context.setting("motors"); !chosen.empty()) {
    const auto list = motorList(chosen);
    if (!list) {
      context.error = "--motors takes all or motor numbers 1 to 8 separated by commas (2,5)";
      return ExitStatus::BadInput;
    }
    motors = *list;
  }
  if (motors.empty()) motors = {context.options.motor};
  // With an error code, a path that cannot be examined counts as not being a regular file instead
  // of throwing.
  std::error_code ignored;
  // The question is asked only when the file exists; any answer but Yes leaves the file untouched
  // and ends the command with Failure.
  if (std::filesystem::is_regular_file(path, ignored) &&
      context.dialogs.askYesNo(handover::kReportTitle,
                               path + " already exists.\rDo you want to replace it?") !=
          link::StandardAnswer::Yes) {
    context.error = path + " was left as it was";
    return ExitStatus::Failure;
  }

  link::ControllerLink& link = *context.link;
  const handover::ReportUserEntry entry{context.setting("machine"), context.setting("by"),
                                        context.setting("notes")};
  // The cover and the per-motor setting rows are read from the controller while the content is
  // built; the lambda reads one motor at a time.
  const handover::ReportContent content = handover::reportContent(
      store, handover::reportCover(link, entry, handover::reportDateNow()), motors,
      [&link](int motor) { return handover::settingRowsFromController(link, motor); });
  // A link lost during any of those reads is caught only after the whole content is built, before
  // anything is written.
  if (context.driver.linkLost()) {
    context.error = "VEXA stopped answering while the settings were read: no report was written";
    return ExitStatus::LinkFailure;
  }
  std::string error;
  if (!writeReportFile(content, path, error)) {
    context.error = error;
    return ExitStatus::Failure;
  }
  nlohmann::json perMotor = nlohmann::json::array();
  for (const auto& motor : content.motors) perMotor.push_back(motorSummary(motor));
  context.results = {{"file", path}, {"motors", perMotor}};
  // The plural follows the count of motors, so one motor prints "motor 2" and two print "motors 2
  // 5".
  context.out << "Wrote the commissioning report of motor" << (motors.size() > 1 ? "s" : "");
  for (const int m : motors) context.out << " " << m;
  context.out << " to " << path << "\n";
  return ExitStatus::Done;
}

}  // namespace kelvane::cli
