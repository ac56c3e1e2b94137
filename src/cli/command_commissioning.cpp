// Commissioning steps of a commutated motor: output offset calibration, six-step test, commutation size,
// phasing. Each fills the entries its page would and runs the same core; the console answers the questions.
#include <cmath>
#include <ostream>

#include "cli/cli_session.h"
#include "cli/command.h"
#include "cli/commutation_state.h"
#include "cli/console_progress.h"
#include "commissioning/commutation_size.h"
#include "commissioning/offset_calibration.h"
#include "commissioning/phasing.h"
#include "commissioning/six_step.h"
#include "handover/test_records.h"
#include "link/command_text.h"
#include "link/controller_link.h"

namespace kelvane::cli {

namespace {
// Queries Ix<suffix> of the motor by sending the variable's name alone, and rounds the reply to
// the nearest whole number.
long readIVariable(link::ControllerLink& link, int motor, int suffix) {
  link.SendCommand(link::IVariableName(motor, suffix));
  return std::lround(link.replyValue());
}

// Searches the whole console transcript, so a message with this title shown earlier in the run
// also counts.
bool said(const CommandContext& context, const std::string& title) {
  for (const auto& record : context.dialogs.transcript())
    if (record.title == title) return true;
  return false;
}

// Dereferences context.link, so it is only for commands that have an open device.
ConsoleProgressWindow progressWindow(CommandContext& context) {
  return ConsoleProgressWindow(context.link->waiter(), context.waiter, context.out, context.options.json);
}
}  // namespace

// Runs the calibration with the typed step and limit (defaults "0.01" and "1") and records it in
// the history whatever the outcome. It then reads P3 and Ix29. It exits BadInput when nothing was
// sent, TestFailed or LinkFailure on failure, and Done only after a "Success" message with no
// Ctrl+C.
ExitStatus runCalibrateOffset(CommandContext& context) {
  link::ControllerLink& link = *context.link;
  const int motor = context.options.motor;
  commissioning::TaskSession session;
  ConsoleProgressWindow window = progressWindow(context);
  commissioning::OffsetCalibration calibration(link, session, window);
  // The count of lines sent before the run separates a calibration refused on its entries (none
  // sent, BadInput) from one that failed on the controller.
  const std::size_t sentBefore = context.driver.sent().size();
  bool calibrated = false;
  {
    // The progress window stops the calibration; before it is up there is nothing to stop but the motors.
    const CancelOnInterrupt wayOut(context.waiter, [] {});
    // The empty stop request makes a first Ctrl+C take the cancel path: motors are killed and the
    // wait goes on instead of throwing Interrupted, so the history record below is still written.
    calibrated = calibration.calibrate(motor, context.setting("step", "0.01"), context.setting("limit", "1"));
  }
  const bool interrupted = context.waiter && context.waiter->cancelledByInterrupt();
  handover::keepTest(context.history, link, motor,
                     handover::offsetCalibrationRecord(
                         {context.setting("step", "0.01"), context.setting("limit", "1"),
                          &calibration.lastRun(), calibration.linkLost(), session.Cancelled || interrupted}));
  if (!calibrated)
    return context.driver.sent().size() == sentBefore ? ExitStatus::BadInput : ExitStatus::TestFailed;
  if (calibration.linkLost()) {
    context.error = "VEXA stopped answering during the calibration";
    return ExitStatus::LinkFailure;
  }
  // The reply to P3 is shown as the proposed correction, and only when the calibration counts as
  // done.
  link.SendCommand("P3");
  const long proposed = std::lround(link.replyValue());
  const long after = readIVariable(link, motor, 29);
  // Ctrl+C's kill reports "Success" too: only a calibration that ran to its end counts.
  calibrated = said(context, "Success") && !interrupted;
  context.results = {{"calibrated", calibrated}, {"ix29_after", after}};
  if (calibrated) context.results["proposed_correction"] = proposed;
  if (calibrated) context.out << "Proposed correction: " << proposed << "\n";
  context.out << "Ix29 now: " << after << "\n";
  if (!calibrated) {
    context.error = "the output offset was not calibrated";
    return ExitStatus::TestFailed;
  }
  return ExitStatus::Done;
}

// Runs the six-step test for one motor and reports the steps, their sum and average, and Ix72.
// With --state it first loads earlier work and afterwards saves this motor's measurement. Failures
// are checked in this order: lost link, safety refusal, then any result other than 1.
ExitStatus runSixStep(CommandContext& context) {
  link::ControllerLink& link = *context.link;
  const int motor = context.options.motor;
  commissioning::CommutationWork work;
  const std::string statePath = context.setting("state", "");
  if (!statePath.empty() && !loadCommutationState(statePath, work, context.error))
    return ExitStatus::BadInput;

  commissioning::SixStepEntries entries;
  entries.PhaseTimeTxt = context.setting("step-time", "1000");
  entries.askWhenNotCommutated = true;  // nothing here tells a brushless motor from a DC brush motor
  // --magnitude takes priority over --magnitude-option and selects option 5 with the typed
  // percent. --magnitude-option must be a single digit, so "3" gives option 3 and "10" is
  // rejected.
  if (context.options.settings.count("magnitude")) {
    entries.magnitudeOption = 5;  // user defined
    entries.MagText = context.options.settings.at("magnitude");
  } else if (context.options.settings.count("magnitude-option")) {
    const std::string option = context.options.settings.at("magnitude-option");
    if (option.size() != 1 || option[0] < '0' || option[0] > '4') {
      context.error = "--magnitude-option must be 0 to 4 (or give --magnitude PERCENT)";
      return ExitStatus::BadInput;
    }
    entries.magnitudeOption = option[0] - '0';
  }
  commissioning::TaskSession session;
  ConsoleProgressWindow window = progressWindow(context);
  commissioning::SixStepTest test(link, session, window, work);
  int16_t page = 6;
  int result = -1;
  {
    // Ctrl+C while the test is prepared kills the motors; the progress window then stops the test as soon as
    // it is up, and the test puts every motor's activation back.
    const CancelOnInterrupt wayOut(context.waiter, [] {});
    result = test.run(motor, entries, page);
  }

  // work.motors is indexed by the motor number itself.
  const auto& found = work.motors.at(static_cast<std::size_t>(motor));
  // The history record is kept before any failure is reported, so refused and failed runs are
  // recorded too.
  handover::keepTest(context.history, link, motor, handover::sixStepRecord(entries, test, found));
  if (found.measured) {
    const auto analysis = commissioning::analyseSixSteps(found.steps);
    context.results["steps"] = found.steps;
    context.results["sum"] = analysis.sum;
    context.results["average"] = analysis.average;
    context.out << "Steps [cts]:";
    for (int32_t step : found.steps) context.out << " " << step;
    context.out << "\n";
  }
  if (found.ix72 != commissioning::kUnset) {
    context.results["ix72"] = found.ix72;
    context.out << "Ix72 = " << found.ix72 << "\n";
  }
  // Saved only when a measurement exists, and before the link and safety checks, so a measurement
  // taken before the link dropped is still written.
  if (!statePath.empty() && found.measured && !saveCommutationState(statePath, motor, found, context.error))
    return ExitStatus::Failure;
  if (test.linkLost()) {
    context.error = "VEXA stopped answering during the six-step test";
    return ExitStatus::LinkFailure;
  }
  if (test.refusedBySafety()) {
    context.error = "an amplifier fault or a limit switch refused the six-step test";
    return ExitStatus::RefusedBySafety;
  }
  if (result != 1) {
    context.error = "the six-step test did not end in a usable result";
    // refused() looks at every line sent during the command: none gives BadInput, otherwise
    // TestFailed.
    return context.refused();
  }
  return ExitStatus::Done;
}

// Checks the commutation size from a six-step measurement of this motor, which the --state file
// must hold. It takes --linear (yes or no), the unit and count entries, and --poles. This command
// sets no stop request of its own, so Ctrl+C ends its wait with Interrupted.
ExitStatus runCommutationSize(CommandContext& context) {
  link::ControllerLink& link = *context.link;
  const int motor = context.options.motor;
  commissioning::CommutationWork work;
  const std::string statePath = context.setting("state", "");
  if (statePath.empty()) {
    context.error = "--state FILE must name the file a six-step run wrote";
    return ExitStatus::BadInput;
  }
  if (!loadCommutationState(statePath, work, context.error)) return ExitStatus::BadInput;
  if (!work.motors.at(static_cast<std::size_t>(motor)).measured) {
    context.error = "no six-step measurement of motor " + std::to_string(motor) + " in " + statePath;
    return ExitStatus::BadInput;
  }
  commissioning::CommutationSizeEntries entries;
  bool ok = true;
  entries.linear = context.flag("linear", ok);
  if (!ok) {
    context.error = "--linear takes yes or no";
    return ExitStatus::BadInput;
  }
  entries.UnitsPerCommText = context.setting("units-per-pole-pair", "");
  entries.CtsPerUnitText = context.setting("counts-per-unit", "");
  entries.CtsPerRevText = context.setting("counts-per-rev", "");
  // "auto" keeps pole detection on. "2", "4", "6" and "8" select options 0 to 3. Any other text is
  // option 4, passed on as typed, e.g. "10" gives option 4 with UserDefPolesText "10".
  const std::string poles = context.setting("poles", "auto");
  entries.autoDetectPoles = poles == "auto";
  if (!entries.autoDetectPoles) {
    const int index = poles == "2" ? 0 : poles == "4" ? 1 : poles == "6" ? 2 : poles == "8" ? 3 : 4;
    entries.polesOption = index;
    if (index == 4) entries.UserDefPolesText = poles;
  }
  commissioning::CommutationSize check(link, work);
  int16_t page = 7;
  const int result = check.run(motor, entries, page);
  const auto& found = work.motors.at(static_cast<std::size_t>(motor));
  handover::keepTest(context.history, link, motor, handover::commutationSizeRecord(result, found));
  // Ix70 and Ix71 are reported only when the check set them, i.e. not kUnset; likewise for poles
  // below.
  if (found.ix70 != commissioning::kUnset) {
    context.results["ix70"] = found.ix70;
    context.results["ix71"] = found.ix71;
    context.out << "Ix70 = " << found.ix70 << ", Ix71 = " << found.ix71 << "\n";
  }
  if (found.poles != commissioning::kUnset) {
    context.results["poles"] = found.poles;
    context.results["poles_detected"] = found.polesDetected;
    context.out << "Poles: " << found.poles << (found.polesDetected ? " (detected)" : "") << "\n";
  }
  if (result != 1) {
    context.error = "the commutation size was not confirmed";
    return context.refused();
  }
  return ExitStatus::Done;
}

// Reads Ix72, then holds the phasing current (default "10") for the time (default "5"). The record
// is kept whatever happens, and each phasing failure is mapped to its exit status.
ExitStatus runPhase(CommandContext& context) {
  link::ControllerLink& link = *context.link;
  const int motor = context.options.motor;
  const long ix72 = readIVariable(link, motor, 72);
  // Counted after the Ix72 query, so that query alone does not count as the phasing having reached
  // the controller.
  const std::size_t sentBefore = context.driver.sent().size();
  commissioning::MotorPhasing phasing(link);
  // Ctrl+C ends the hold: the motor is killed, the phasing ends as stopped and puts back what it changed.
  const CancelOnInterrupt wayOut(context.waiter, [] {});
  const commissioning::PhasingEntries entries{context.setting("current", "10"), context.setting("time", "5")};
  // Only an Ix72 of 85 or 171 is passed on; any other value, e.g. 0, is passed as kUnset.
  const bool phased = phasing.phase(
      motor, entries, ix72 == 85 || ix72 == 171 ? static_cast<int32_t>(ix72) : commissioning::kUnset);
  handover::keepTest(context.history, link, motor,
                     handover::phasingRecord(entries, phased, phasing.failure()));
  context.results["ix72"] = ix72;
  context.results["phased"] = phased;
  if (!phased) {
    using Failure = commissioning::PhasingFailure;
    context.error = "the motor was not phased";
    // When phasing sent nothing its entries were refused, so this returns BadInput before any
    // failure cause is examined.
    if (context.driver.sent().size() == sentBefore) return ExitStatus::BadInput;
    switch (phasing.failure()) {
      case Failure::AmplifierFault:
      case Failure::Limit:
        context.error += ": an amplifier fault or a limit switch ended the hold";
        return ExitStatus::RefusedBySafety;
      case Failure::LinkLost:
        context.error += ": VEXA stopped answering";
        return ExitStatus::LinkFailure;
      case Failure::KillRefused:
        context.error += ": VEXA did not take the kill, the motor may still be energised";
        return ExitStatus::Failure;
      // Any other failure, or none recorded, ends as TestFailed.
      default:
        return ExitStatus::TestFailed;
    }
  }
  context.out << "Motor " << motor << " phased.\n";
  return ExitStatus::Done;
}

}  // namespace kelvane::cli
