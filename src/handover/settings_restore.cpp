/*
 * Restores a settings file in two stages. planRestore reads the file, optionally keeps only chosen
 * motors, checks the motors against the controller and compares the file with the controller's
 * values, all without writing. applyRestore then kills every motor, waits for confirmation, writes
 * each differing setting and reads it back to check it. RestoreReport gathers the outcome and the
 * lists of written, refused and unwritten variables for summary(), and saveInController issues
 * SAVE.
 */
#include "handover/settings_restore.h"

#include <sstream>

#include "link/command_text.h"

namespace kelvane::handover {

namespace {

// The number of motors polled for the list of motors still enabled.
constexpr int kMotors = 8;
constexpr int kKillWatchMs = 2000;  // a kill shows in the status words within a few servo cycles
// Checks are 20 ms apart, so about 100 checks fit in the 2-second watch.
constexpr int kKillPollMs = 20;

// joined({1, 3}, "#") gives "#1, #3".
std::string joined(const std::vector<int>& numbers, const char* prefix) {
  std::string text;
  for (const int n : numbers) text += (text.empty() ? "" : ", ") + (prefix + std::to_string(n));
  return text;
}

}  // namespace

RestorePlan planRestore(link::ControllerLink& link, const std::string& path,
                        const std::optional<std::vector<int>>& motors) {
  RestorePlan plan;
  ParseResult read = readSettingsFile(path);
  // Motors are selected only from a file that parsed cleanly; nullopt keeps every motor.
  if (!read.problem && motors) read = selectMotors(read.file, *motors);
  if (read.problem) {
    plan.problem = read.problem;
    return plan;
  }
  plan.file = std::move(read.file);
  if (plan.file.settings.empty()) {
    plan.problem = ParseProblem{0, "The file " + path + " holds no I-variable settings."};
    return plan;
  }
  // The motor check runs before the controller is asked for any value.
  if (auto problem = checkMotors(plan.file, controllerMotorCount(link))) {
    plan.problem = problem;
    return plan;
  }
  const ControllerValues held = readControllerValues(link, plan.file);
  if (!held.answered) {
    plan.linkLost = true;
    return plan;
  }
  plan.differences = compareWithController(plan.file, held.values);
  return plan;
}

// An empty vector means every motor was confirmed killed, nullopt means the controller did not
// answer, and a non-empty list names motors still enabled after the deadline. Events are processed
// between checks so the program keeps responding.
std::optional<std::vector<int>> killAllAndConfirm(link::ControllerLink& link) {
  link.KillAll();
  link::Waiter& waiter = link.waiter();
  const int64_t deadline = waiter.nowMs() + kKillWatchMs;
  for (;;) {
    switch (link.ConfirmAllKilled()) {
      case link::ControllerLink::KillCheck::Confirmed:
        return std::vector<int>{};
      case link::ControllerLink::KillCheck::NoAnswer:
        return std::nullopt;
      case link::ControllerLink::KillCheck::StillEnabled:
        break;
    }
    if (waiter.nowMs() >= deadline) break;
    waiter.processEvents();
    waiter.sleepMs(kKillPollMs);
  }
  // Which ones, for the message.
  std::vector<int> enabled;
  for (int motor = 1; motor <= kMotors; ++motor)
    if (link.driver().VexaAmpEnabled(link.DeviceNumber(), motor - 1) != 0) enabled.push_back(motor);
  return enabled;
}

RestoreReport applyRestore(link::ControllerLink& link, const RestorePlan& plan) {
  RestoreReport report;
  std::vector<const Setting*> toWrite;
  // The write order follows the file, limited to the variables that differ.
  for (const Setting& setting : plan.file.settings)
    for (const Difference& d : plan.differences)
      if (d.number == setting.number) toWrite.push_back(&setting);
  if (toWrite.empty()) {
    report.outcome = RestoreReport::Outcome::NothingToDo;
    return report;
  }
  const auto notWrittenFrom = [&](std::size_t first) {
    for (std::size_t k = first; k < toWrite.size(); ++k) report.notWritten.push_back(toWrite[k]->number);
  };
  const auto killed = killAllAndConfirm(link);
  // Nothing is written unless the kill is confirmed, and every pending variable is then listed as
  // not written.
  if (!killed || !killed->empty()) {
    report.outcome = killed ? RestoreReport::Outcome::KillNotConfirmed : RestoreReport::Outcome::LinkLost;
    if (killed) report.stillEnabled = *killed;
    notWrittenFrom(0);
    return report;
  }
  for (std::size_t k = 0; k < toWrite.size(); ++k) {
    const Setting& setting = *toWrite[k];
    const std::string name = link::IVariableName(setting.number);
    const int32_t written = link.SendCommand(name + "=" + setting.value.text());
    // -2 is a refused write, recorded with the controller's error code; the remaining settings are
    // still written.
    if (written == -2) {
      report.refused.push_back({setting.number, setting.value, "",
                                "ERR" + std::to_string(link.driver().VexaLastError(link.DeviceNumber()))});
      continue;
    }
    // Each write is followed by a read-back. A failure of either is a lost link, and this setting
    // and all later ones are reported as not written.
    if (written < 0 || link.SendCommand(name) < 1) {
      // No answer: whether this one arrived is unknown, so it is not counted as written.
      report.outcome = RestoreReport::Outcome::LinkLost;
      notWrittenFrom(k);
      return report;
    }
    const auto held = parseReplyValue(link.ResponseBuffer());
    // Only a read-back that matches the wanted value counts as written; otherwise the value the
    // controller holds is reported as the reason.
    if (held && sameValue(*held, setting.value)) {
      report.written.push_back(setting.number);
    } else {
      const std::string text = held ? held->text() : link.replyLine();
      report.refused.push_back({setting.number, setting.value, text, "holds " + text});
    }
  }
  // Restored only when no setting was refused.
  report.outcome =
      report.refused.empty() ? RestoreReport::Outcome::Restored : RestoreReport::Outcome::NotAllTaken;
  return report;
}

// Lines are separated by '\r', as in the other dialog messages.
std::string RestoreReport::summary() const {
  std::ostringstream text;
  switch (outcome) {
    case Outcome::NothingToDo:
      return kNothingToRestore;
    case Outcome::KillNotConfirmed:
      text << "Nothing was written: motor" << (stillEnabled.size() > 1 ? "s " : " ")
           << joined(stillEnabled, "#") << " did not show killed after Ctrl+K.";
      return text.str();
    case Outcome::Restored:
      text << "All " << written.size() << " settings were written and read back.";
      return text.str();
    case Outcome::NotAllTaken:
    case Outcome::LinkLost:
      break;
  }
  // The lost-link outcome adds this line; both remaining outcomes then list what was written,
  // refused and not written.
  if (outcome == Outcome::LinkLost) text << "The controller stopped answering.\r";
  text << "Written and read back: " << (written.empty() ? "none" : joined(written, "I")) << ".";
  if (!refused.empty()) {
    text << "\rNot taken by the controller:";
    for (const Refusal& r : refused)
      text << "\r  I" << r.number << "=" << r.wanted.text() << " (" << r.why << ")";
  }
  if (!notWritten.empty()) text << "\rNot written: " << joined(notWritten, "I") << ".";
  return text.str();
}

bool saveInController(link::ControllerLink& link) {
  if (!link.isOpen()) return false;
  // A nonzero result counts as the controller confirming SAVE.
  return link.driver().VexaSave(link.DeviceNumber(), "SAVE") != 0;
}

}  // namespace kelvane::handover
