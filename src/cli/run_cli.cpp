#include "cli/run_cli.h"

#include <cmath>
#include <optional>
#include <ostream>
#include <sstream>

#include "cli/cli_session.h"
#include "cli/command.h"
#include "history/history_file.h"
#include "history/history_store.h"
#include "link/command_text.h"
#include "link/controller_link.h"
#include "link/motor_run.h"

namespace kelvane::cli {

namespace {
const char* statusName(ExitStatus status) {
  switch (status) {
    case ExitStatus::Done:
      return "done";
    case ExitStatus::Failure:
      return "failed";
    case ExitStatus::BadInput:
      return "bad input";
    case ExitStatus::RefusedBySafety:
      return "refused by a safety check";
    case ExitStatus::LinkFailure:
      return "link failure";
    case ExitStatus::TestFailed:
      return "test failed";
    case ExitStatus::UnansweredQuestion:
      return "unanswered question";
    case ExitStatus::Interrupted:
      return "interrupted";
  }
  return "failed";
}

const char* refusalName(link::MotionRefusal refusal) {
  switch (refusal) {
    case link::MotionRefusal::AmpFault:
      return "amplifier fault";
    case link::MotionRefusal::Limit:
      return "limit switch";
    case link::MotionRefusal::FollowingError:
      return "fatal following error";
    case link::MotionRefusal::StatusUnreadable:
      return "status unreadable";
    case link::MotionRefusal::None:
      break;
  }
  return "";
}

// The motor's actual position [cts]; nullopt when no number came back.
std::optional<double> motorPosition(link::ControllerLink& link, int motor) {
  if (link.SendCommand(link::MotorCommand(motor, "P")) < 1) return std::nullopt;
  return link::TypedNumber(link.replyLine());
}

// A command that a check before motion refused ends as refused by safety (or as a link failure when the
// status could not be read), and says "nothing moved" only when the positions before and after agree.
ExitStatus refusedBeforeMotion(CommandContext& context, std::optional<double> before, ExitStatus status,
                               std::string& error) {
  const link::MotionRefusal refusal = context.link->lastRefusal();
  // A command whose check refused did not do its work, whatever it went on to show (a step still plots what
  // the controller held).
  if (refusal == link::MotionRefusal::None || status == ExitStatus::Interrupted) return status;
  if (refusal == link::MotionRefusal::StatusUnreadable) {
    error = "the motor status could not be read: the command did not start";
    return ExitStatus::LinkFailure;
  }
  constexpr double kStandingStillCts = 1.0;  // [cts] a motor holding position may dither this much
  const auto after = motorPosition(*context.link, context.options.motor);
  context.results["refused_by"] = refusalName(refusal);
  if (before) context.results["position_before_cts"] = *before;
  if (after) context.results["position_after_cts"] = *after;
  error = std::string("refused by a safety check (") + refusalName(refusal) + ")";
  if (before && after && std::abs(*after - *before) <= kStandingStillCts) {
    error += ": nothing moved";
  } else if (before && after) {
    std::ostringstream moved;
    moved << ": the motor moved from " << *before << " to " << *after << " cts during the checks";
    error += moved.str();
  } else {
    error += ": whether the motor moved could not be read";
  }
  return ExitStatus::RefusedBySafety;
}

// The commands that gather data, as --csv and --png name them: "step, parabolic, ...".
std::string gatheringCommands() {
  std::string names;
  for (const auto& command : allCommands()) {
    if (!command.gathersData) continue;
    names += (names.empty() ? "" : ", ") + command.name;
  }
  return names;
}

std::string commonOptions() {
  return "Options every command takes:\n"
         "  --device N      the controller (default 0, the built-in simulated VEXA1; see `kelvane-cli "
         "devices`)\n"
         "  --motor M       the motor, 1 to 8 (default 1)\n"
         "  --json          print one JSON object: inputs, the lines sent, results, messages\n"
         "  --yes           answer Yes to every warning question\n"
         "  --answers FILE  scripted answers, one a line, used in order (yes, no, ok, cancel, 1, 2, 3, a "
         "file "
         "name)\n"
         "  --csv FILE      save the plotted data (" +
         gatheringCommands() +
         ")\n"
         "  --png FILE      save the plot as a picture (drawn offscreen: no display needed)\n"
         "  --history FILE  the session's history (tests, gain sets, moves) kept across runs in FILE: read "
         "first,\n"
         "                  written back with this run's records (report, history, restore-gains read it)\n"
         "Without --yes or --answers a question that needs an answer ends the command (exit status 6).\n"
         "Exit status: 0 done, 1 failed, 2 bad input, 3 refused by a safety check, 4 link failure, 5 test "
         "failed,\n"
         "6 unanswered question, 130 interrupted by Ctrl+C (every motor killed).\n";
}

std::string lostText(const RecordingDriver& recording) {
  return "the controller stopped answering: " + recording.linkLostReason();
}

// Reports the end of a run: the JSON object, or the error line.
int finish(const CliOptions& options, const CommandContext* context, const ConsoleDialogs* dialogs,
           ExitStatus status, const std::string& error, std::ostream& out, std::ostream& err) {
  if (options.json) {
    nlohmann::json report = {{"command", options.command},   {"device", options.device},
                             {"motor", options.motor},       {"exit_status", code(status)},
                             {"status", statusName(status)}, {"inputs", options.settings}};
    if (context) {
      report["session"] = context->driver.sessionSent();
      report["sent"] = context->driver.sent();
      report["results"] = context->results;
    }
    if (dialogs) {
      nlohmann::json messages = nlohmann::json::array();
      for (const auto& record : dialogs->transcript()) {
        nlohmann::json message = {
            {"kind", record.kind}, {"title", record.title}, {"text", withNewLines(record.text)}};
        if (!record.answer.empty()) message["answer"] = record.answer;
        messages.push_back(message);
      }
      report["messages"] = messages;
    }
    if (!error.empty()) report["error"] = error;
    // Replies are the controller's bytes: whatever is not UTF-8 is shown as U+FFFD, never ends the report.
    out << report.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n" << std::flush;
  } else if (!error.empty()) {
    err << "kelvane-cli: " << error << "\n" << std::flush;
  }
  return code(status);
}
}  // namespace

std::string helpText(const std::string& name) {
  std::ostringstream text;
  if (const Command* command = findCommand(name)) {
    text << "kelvane-cli " << command->name << " [options]\n  " << command->summary << "\n";
    for (const auto& setting : command->settings)
      text << "  --" << setting.name << " " << setting.value << "\n";
    if (!command->notes.empty()) text << "  " << command->notes << "\n";
    text << "\n" << commonOptions();
    return text.str();
  }
  text
      << "kelvane-cli COMMAND [options]: Kelvane's set-up and tuning steps without a display.\n\nCommands:\n";
  for (const auto& command : allCommands()) {
    text << "  " << command.name << std::string(command.name.size() < 20 ? 20 - command.name.size() : 1, ' ')
         << command.summary << "\n";
  }
  text << "\n" << commonOptions() << "\n`kelvane-cli COMMAND --help` describes one command.\n";
  return text.str();
}

int runCli(const std::vector<std::string>& words, link::DriverApi* driver, const std::string& driverError,
           const std::string& programFolder, std::istream& in, std::ostream& out, std::ostream& err) {
  std::string error;
  const auto parsed = parseCommandLine(words, error);
  if (!parsed) {
    err << "kelvane-cli: " << error << "\n";
    return code(ExitStatus::BadInput);
  }
  const CliOptions& options = *parsed;
  if (options.help || options.command.empty()) {
    out << helpText(options.command);
    return code(options.help ? ExitStatus::Done : ExitStatus::BadInput);
  }
  const Command* command = findCommand(options.command);
  if (!command) {
    return finish(options, nullptr, nullptr, ExitStatus::BadInput,
                  "unknown command \"" + options.command + "\" (see kelvane-cli --help)", out, err);
  }
  for (const auto& [name, value] : options.settings) {
    if (!command->accepts(name)) {
      return finish(options, nullptr, nullptr, ExitStatus::BadInput,
                    "\"" + options.command + "\" takes no --" + name, out, err);
    }
  }
  if (!command->gathersData && (!options.csvFile.empty() || !options.pngFile.empty()))
    return finish(options, nullptr, nullptr, ExitStatus::BadInput,
                  "\"" + options.command + "\" gathers no data for --csv or --png", out, err);
  if (options.motor < 1 || options.motor > 8)
    return finish(options, nullptr, nullptr, ExitStatus::BadInput, "--motor must be 1 to 8", out, err);
  if (!driver) return finish(options, nullptr, nullptr, ExitStatus::LinkFailure, driverError, out, err);

  AnswerPolicy policy;
  policy.setYesToAll(options.yes);
  if (!options.answersFile.empty() && !policy.loadFile(options.answersFile, error))
    return finish(options, nullptr, nullptr, ExitStatus::BadInput, error, out, err);
  // With --json standard output carries only the JSON object; the messages are inside it.
  ConsoleDialogs dialogs(policy, err, options.json);
  // One run is one session; a --history file carries the session over from earlier runs.
  history::HistoryStore history;
  if (!options.historyFile.empty() && !history::loadHistoryFile(options.historyFile, history, error))
    return finish(options, nullptr, nullptr, ExitStatus::BadInput, error, out, err);
  InterruptibleWaiter waiter;
  RecordingDriver recording(*driver);
  CliSession session(recording, dialogs, waiter);
  std::ostringstream discarded;
  CommandContext context{
      options, recording, nullptr, dialogs, in, options.json ? discarded : out, nlohmann::json::object(), {}};
  context.waiter = &waiter;
  watchInterrupts();
  // The command owns the motors from here to its end: after a kill nothing it sends enables or moves one.
  std::optional<link::MotorRun> commandRun;
  context.history = &history;
  const bool needsDevice = command->needsDevice &&
                           (command->noDeviceWith.empty() || !options.settings.count(command->noDeviceWith));
  if (needsDevice) {
    const ExitStatus opened = session.open(options.device, error);
    if (opened != ExitStatus::Done) return finish(options, &context, &dialogs, opened, error, out, err);
    session.link().SetCurrentMotor(static_cast<int16_t>(options.motor));
    context.link = &session.link();
    if (command->movesMotor) {
      session.watchForResets();
      commandRun.emplace(session.link());
    }
    bool downloaded = true;
    try {
      if (command->movesMotor) downloaded = session.downloadDefinitions(programFolder);
    } catch (const Interrupted&) {
      // Ctrl+C while the definitions went out: the command below does not begin.
      interruptRequested().store(true);
    }
    if (!downloaded) {
      if (recording.linkLost())
        return finish(options, &context, &dialogs, ExitStatus::LinkFailure, lostText(recording), out, err);
      return finish(options, &context, &dialogs, ExitStatus::Failure, "Mvar.VXA could not be sent", out, err);
    }
  }
  // Read before the command begins, so it is no line of the command's own.
  std::optional<double> positionBefore;
  if (context.link && command->movesMotor) positionBefore = motorPosition(*context.link, options.motor);
  recording.beginCommand();
  ExitStatus status = ExitStatus::Failure;
  bool interrupted = false;
  try {
    // A signal that came while the device was opened: the command does not begin.
    if (interruptRequested().load()) throw Interrupted();
    status = command->run(context);
    error = context.error;
    interrupted = waiter.cancelledByInterrupt();
    if (context.link && !interrupted) status = refusedBeforeMotion(context, positionBefore, status, error);
  } catch (const UnansweredQuestion& question) {
    status = ExitStatus::UnansweredQuestion;
    error = "a question needs an answer (--yes or --answers): [" + question.title + "] " +
            withNewLines(question.text);
  } catch (const Interrupted&) {
    interrupted = true;
  }
  if (commandRun) commandRun->finish();
  // A signal that came after the command's last wait still stops every motor.
  if (interruptRequested().load() && context.link && !waiter.cancelledByInterrupt()) {
    context.link->KillAll();
    interrupted = true;
  }
  // Every signal so far has killed: the read-back below starts afresh, and a new signal kills again.
  interruptRequested().store(false);
  if (context.link && context.link->controllerReset()) {
    // Whatever else ended the run: a controller that restarted forgot the test, and nothing was put back.
    status = ExitStatus::LinkFailure;
    error =
        "VEXA was reset during the run (its reset stamp at Y:$7F0 changed): nothing more was sent to it and "
        "nothing was put back. It holds the settings it starts with (its saved ones); check the motor's "
        "settings before the next run";
  } else if (interrupted) {
    status = ExitStatus::Interrupted;
    error = "interrupted by " + interruptName() + ": ";
    auto check = link::ControllerLink::KillCheck::Confirmed;
    // Another signal while the kill is read back kills again and reads again.
    for (int tries = 0; context.link && tries < 3; ++tries) {
      try {
        check = context.link->ConfirmAllKilled();
        break;
      } catch (const Interrupted&) {
        check = link::ControllerLink::KillCheck::NoAnswer;
      }
    }
    if (!context.link) {
      error += "no controller was reached";
    } else if (check == link::ControllerLink::KillCheck::Confirmed) {
      error += "every motor was killed";
    } else if (check == link::ControllerLink::KillCheck::StillEnabled) {
      status = ExitStatus::Failure;
      error += "a motor still reads as enabled after the kill: kill it by hand";
    } else {
      status = ExitStatus::LinkFailure;
      error += "the kill could not be confirmed (" +
               (recording.linkLost() ? recording.linkLostReason() : std::string("no answer")) +
               "): make sure every motor is off";
    }
  } else if (recording.linkLost()) {
    // Whatever the test made of the silence, the controller was lost: no result of this run holds.
    status = ExitStatus::LinkFailure;
    error = lostText(recording);
  }
  // The history is written whatever the outcome: a failed or stopped run is part of the session too. Undo
  // relies on it, so a history that could not be written is not a success.
  std::string historyError;
  if (!options.historyFile.empty() && !history::saveHistoryFile(options.historyFile, history, historyError)) {
    if (status == ExitStatus::Done) {
      status = ExitStatus::Failure;
      error = historyError;
    } else {
      err << "kelvane-cli: " << historyError << "\n";
    }
  }
  return finish(options, &context, &dialogs, status, error, out, err);
}

}  // namespace kelvane::cli
