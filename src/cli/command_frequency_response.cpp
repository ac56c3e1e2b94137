// The frequency-response measurement without a display: the same settings, checks, run and analysis as the
// window, the read-out and marked peaks in the results, the measurement as CSV and the Bode plot as PNG.
#include <cmath>
#include <ostream>

#include "cli/bode_picture.h"
#include "cli/cli_session.h"
#include "cli/command.h"
#include "commissioning/gathered_data_driver.h"
#include "handover/test_records.h"
#include "link/controller_link.h"
#include "tuning/bode_model.h"
#include "tuning/frequency_response_run.h"

namespace kelvane::cli {

namespace {

// Gives the text for the results' "outcome"; a code outside the listed ones yields an empty
// string.
const char* codeName(tuning::SweepCode code) {
  using tuning::SweepCode;
  switch (code) {
    case SweepCode::Completed:
      return "completed";
    case SweepCode::BadSettings:
      return "bad settings";
    case SweepCode::NoDevice:
      return "no controller";
    case SweepCode::Refused:
      return "refused";
    case SweepCode::Killed:
      return "killed";
    case SweepCode::TravelExceeded:
      return "travel exceeded";
    case SweepCode::Stopped:
      return "stopped";
    case SweepCode::TimedOut:
      return "timed out";
    case SweepCode::NoData:
      return "no data";
    case SweepCode::NoMotion:
      return "no motion";
  }
  return "";
}

// The settings from the command line; false (error set) for one that is not a number or not known.
bool readSettings(CommandContext& context, tuning::SweepSettings& s) {
  s.motor = context.options.motor;
  // Without --kind the plant is measured.
  const std::string kind = context.setting("kind", "plant");
  if (kind != "plant" && kind != "closed-loop") {
    context.error = "--kind takes plant or closed-loop";
    return false;
  }
  s.kind = kind == "plant" ? tuning::MeasuredKind::Plant : tuning::MeasuredKind::ClosedLoop;
  // Pairs each setting's name with the field it fills, so one loop reads all five.
  struct Number {
    const char* name;
    double* value;
  };
  // The sweep count is read through a double so a fractional value can be caught before it is
  // stored as an int.
  double periods = s.measuredPeriods;
  for (const Number& n :
       {Number{"start", &s.startHz}, Number{"end", &s.endHz}, Number{"travel", &s.travelCts},
        Number{"excitation", &s.outputPercent}, Number{"sweeps", &periods}}) {
    // numberSetting sets the error for a value that is not a number; an absent setting leaves the
    // field's default.
    const auto value = numberSetting(context.options, n.name, context.error);
    if (!context.error.empty()) return false;
    if (value) *n.value = *value;
  }
  // For example, 4.5 fails the floor test, 17 is over the limit and 1 is under it; 8 passes.
  if (periods < 2 || periods > 16 || periods != std::floor(periods)) {
    context.error = "--sweeps takes a whole number, 2 to 16";
    return false;
  }
  s.measuredPeriods = static_cast<int>(periods);
  return true;
}

// Each marker goes into the JSON list and is also printed with its label and magnitude in dB.
nlohmann::json markerList(const std::vector<tuning::BodeMarker>& markers, std::ostream& out) {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& m : markers) {
    list.push_back({{"frequency_hz", m.hz}, {"magnitude_db", m.magnitudeDb}});
    out << m.label << " (" << m.magnitudeDb << " dB)\n";
  }
  return list;
}

}  // namespace

ExitStatus runFrequencyResponse(CommandContext& context) {
  tuning::SweepSettings settings;
  if (!readSettings(context, settings)) return ExitStatus::BadInput;
  // The reader fetches gathered data through the same link that the run drives.
  commissioning::DriverGatherReader reader(*context.link);
  tuning::FrequencyResponseRun run(*context.link, reader);
  tuning::SweepOutcome outcome;
  {
    // Ctrl+C kills every motor; the run stops its wait and hands back what it changed.
    const CancelOnInterrupt stop(context.waiter, [&run] { run.requestStop(); });
    // The braces end the interrupt handler as soon as the run returns, so a later Ctrl+C no longer
    // calls requestStop.
    outcome = run.run(settings);
  }
  // The test is kept in the history whatever its outcome, before the code is checked.
  handover::keepTest(context.history, *context.link, settings.motor,
                     handover::frequencyResponseRecord(settings, outcome));
  context.results["outcome"] = codeName(outcome.code);
  context.results["attempts"] = outcome.attempts;
  context.results["amplitude"] = outcome.amplitude;
  // A plant measurement's amplitude is in output units, and a closed-loop one's is in counts.
  context.results["amplitude_unit"] = settings.kind == tuning::MeasuredKind::Plant ? "output units" : "cts";
  if (outcome.code != tuning::SweepCode::Completed) {
    context.error = "the frequency response measurement ended: " + outcome.message;
    // Bad settings, a refusal and a missing controller each get their own exit status; every other
    // ended run counts as a failed test.
    switch (outcome.code) {
      case tuning::SweepCode::BadSettings:
        return ExitStatus::BadInput;
      case tuning::SweepCode::Refused:
        return ExitStatus::RefusedBySafety;
      case tuning::SweepCode::NoDevice:
        return ExitStatus::LinkFailure;
      default:
        return ExitStatus::TestFailed;
    }
  }
  // The Bode model is built only from a completed run.
  const tuning::BodeModel model = tuning::buildBodeModel(outcome, settings.kind, settings.motor);
  context.out << model.title << "\n" << model.readout << "\n";
  context.results["title"] = model.title;
  context.results["readout"] = model.readout;
  context.results["resonances"] = markerList(model.resonances, context.out);
  context.results["anti_resonances"] = markerList(model.antiResonances, context.out);
  context.results["bins"] = model.frequencyHz.size();
  // A CSV is written only when a file is named, and a write failure ends the command after the
  // read-out has already been printed.
  if (!context.options.csvFile.empty()) {
    if (!tuning::saveBodeCsv(context.options.csvFile, model)) {
      context.error = "cannot write " + context.options.csvFile;
      return ExitStatus::Failure;
    }
    context.results["csv"] = context.options.csvFile;
  }
  // saveBodePicture fills context.error itself when it cannot write the PNG.
  if (!context.options.pngFile.empty()) {
    if (!saveBodePicture(model, context.options.pngFile, context.error)) return ExitStatus::Failure;
    context.results["png"] = context.options.pngFile;
  }
  return ExitStatus::Done;
}

}  // namespace kelvane::cli
