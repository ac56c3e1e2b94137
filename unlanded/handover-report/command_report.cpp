// The commissioning report without a display. A kelvane-cli run is one session, so the report holds what the
// --history file gathered over the runs that named it (tests, gain sets, moves with their plots), the
// settings as the controller holds them now, and the cover from the controller and the entries given here.
#include <ostream>

#include "cli/command.h"
#include "cli/report_file.h"
#include "handover/report_flow.h"
#include "history/history_store.h"
#include "link/controller_link.h"

namespace kelvane::cli {

ExitStatus runReport(CommandContext& context) {
  const std::string path = context.setting("file");
  if (path.empty() || !(path.ends_with(".pdf") || path.ends_with(".html") || path.ends_with(".htm"))) {
    context.error = "--file FILE names the report: R.pdf or R.html";
    return ExitStatus::BadInput;
  }
  if (context.options.historyFile.empty()) {
    context.error = "--history FILE names the session's history the report is made of (the runs that kept it)";
    return ExitStatus::BadInput;
  }
  const history::HistoryStore& store = *context.history;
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
  link::ControllerLink& link = *context.link;
  const handover::ReportUserEntry entry{context.setting("machine"), context.setting("by"), context.setting("notes")};
  const handover::ReportContent content = handover::reportContent(
      store, handover::reportCover(link, entry, handover::reportDateNow()), motors,
      [&link](int motor) { return handover::settingRowsFromController(link, motor); });
  std::string error;
  if (!writeReportFile(content, path, error)) {
    context.error = error;
    return ExitStatus::Failure;
  }
  nlohmann::json perMotor = nlohmann::json::array();
  for (const auto& motor : content.motors) {
    std::size_t plots = 0;
    for (const auto& e : motor.entries) plots += e.plot ? 1 : 0;
    perMotor.push_back({{"motor", motor.motor}, {"entries", motor.entries.size()}, {"plots", plots},
                        {"settings", motor.settings.size()}});
  }
  context.results = {{"file", path}, {"motors", perMotor}};
  context.out << "Wrote the commissioning report of motor" << (motors.size() > 1 ? "s" : "");
  for (const int m : motors) context.out << " " << m;
  context.out << " to " << path << "\n";
  return ExitStatus::Done;
}

}  // namespace kelvane::cli
