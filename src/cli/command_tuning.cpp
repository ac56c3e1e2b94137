// Position loop tuning without a display: automatic tuning (with the results window's implement), and the
// interactive window's step and parabolic moves with their statistics and gathered data.
#include <cmath>
#include <ostream>

#include "cli/cli_session.h"
#include "cli/command.h"
#include "cli/figures_json.h"
#include "cli/plot_files.h"
#include "cli/plot_picture.h"
#include "commissioning/gathered_data.h"
#include "commissioning/gathered_data_driver.h"
#include "commissioning/plot_builder.h"
#include "commissioning/plot_texts.h"
#include "commissioning/step_statistics.h"
#include "handover/test_records.h"
#include "history/history_store.h"
#include "link/controller_link.h"
#include "tuning/auto_tuning.h"
#include "tuning/gain_verification.h"
#include "tuning/interactive_tuning.h"
#include "tuning/move_runs.h"
#include "tuning/run_files.h"
#include "tuning/tuning_results.h"

namespace kelvane::cli {

namespace {
// Row k of the column is keyed by "Ix" and kResultSuffixes[k], so the JSON keys follow the suffix
// table's order.
nlohmann::json gainColumn(const tuning::GainColumn& column) {
  nlohmann::json gains = nlohmann::json::object();
  for (std::size_t row = 0; row < column.size(); ++row)
    gains["Ix" + std::to_string(tuning::kResultSuffixes[row])] = column[row];
  return gains;
}

nlohmann::json figures(const tuning::StepFigures& f) {
  // JSON has no NaN, so a figure the response does not define becomes null.
  auto number = [](double v) { return std::isnan(v) ? nlohmann::json() : nlohmann::json(v); };
  return {{"overshoot_percent", number(f.overshootPercent)},
          {"peak_time_ms", number(f.peakTimeMs)},
          {"settling_time_ms", number(f.settlingTimeMs)},
          {"final_percent", number(f.finalPercent)}};
}

nlohmann::json verificationJson(const tuning::VerificationResult& r) {
  // Indexed by the verdict's value, so this order has to match the order of the Verdict
  // enumerators.
  static const char* const verdicts[] = {"met", "off", "unstable", "not run", "stopped"};
  return {{"verdict", verdicts[static_cast<int>(r.verdict)]},
          {"size_cts", r.sizeCts},
          {"time_ms", r.timeMs},
          {"achieved", figures(r.achieved)},
          {"design", figures(r.design)},
          {"reason", r.reason},
          {"rolled_back", r.rolledBack},
          {"killed", r.killed}};
}

nlohmann::json methodJson(const tuning::MethodReport& r) {
  nlohmann::json out = {{"probe_excitation", r.probeExcitation},
                        {"excitation", r.plan.excitation},
                        {"excitation_time_ms", r.plan.timeMs},
                        {"push_travel_cts", r.plan.pushTravel},
                        {"return_time_s", r.returnTimeS},
                        {"formula_gain", r.formulaGain},
                        {"gain", r.plant.gain},
                        {"coulomb_output", r.plant.coulomb},
                        {"viscous_per_s", r.plant.viscous},
                        {"notes", r.notes}};
  // A resonance that was not found is written as null, so the key is always present.
  out["resonance_hz"] = r.resonanceHz ? nlohmann::json(*r.resonanceHz) : nlohmann::json();
  return out;
}

}  // namespace

// Reads the fields from the options, runs the automatic tuning under a Ctrl+C hook and keeps a
// history record. It then reports the identified plant and the recommended gains and, with
// --apply, writes them and, unless --verify is no, checks them with a step.
ExitStatus runAutotune(CommandContext& context) {
  link::ControllerLink& link = *context.link;
  commissioning::DriverGatherReader reader(link);
  commissioning::GatheredData data;
  tuning::AutoTuning tuning(link, reader, data);
  tuning::AutoTuneFields& fields = tuning.fields();
  bool flagsOk = true;
  const std::string mode = context.setting("mode", "velocity");
  if (mode != "torque" && mode != "velocity") {
    context.error = "--mode must be torque or velocity";
    return ExitStatus::BadInput;
  }
  fields.mode = mode == "torque" ? tuning::AmplifierMode::Torque : tuning::AmplifierMode::Velocity;
  // An option that is not given keeps the field's own default, because that default is passed as
  // the fallback.
  fields.bandwidth = context.setting("bandwidth", fields.bandwidth);
  fields.damping = context.setting("damping", fields.damping);
  // Every flag is read before flagsOk is tested, so one error message covers any bad yes/no value.
  fields.autoBandwidth = context.flag("auto-bandwidth", flagsOk);
  fields.autoSamplePeriod = context.flag("auto-sample-period", flagsOk);
  fields.lowPass = context.flag("low-pass", flagsOk);
  fields.velocityFeedForward = context.flag("velocity-ff", flagsOk);
  fields.accelFeedForward = context.flag("acceleration-ff", flagsOk);
  fields.noJog = context.flag("no-jog", flagsOk);
  fields.positiveOnly = context.flag("positive-only", flagsOk);
  fields.negativeOnly = context.flag("negative-only", flagsOk);
  const bool apply = context.flag("apply", flagsOk);
  // Any value other than "no" turns verification on, so "off" still verifies.
  const bool verify = context.setting("verify", "yes") != "no";
  const std::string integral = context.setting("integral", "none");
  if (!flagsOk || (integral != "none" && integral != "soft" && integral != "hard")) {
    context.error = "yes/no settings take yes or no; --integral takes none, soft or hard";
    return ExitStatus::BadInput;
  }
  fields.integral = integral == "hard"   ? tuning::IntegralAction::Hard
                    : integral == "soft" ? tuning::IntegralAction::Soft
                                         : tuning::IntegralAction::None;
  fields.magnitude = context.setting("magnitude", fields.magnitude);
  fields.dwellTime = context.setting("excitation-time", fields.dwellTime);
  fields.minTravel = context.setting("min-travel", fields.minTravel);
  fields.maxTravel = context.setting("max-travel", fields.maxTravel);
  fields.iterations = context.setting("iterations", fields.iterations);

  std::optional<tuning::RecommendedGains> recommended;
  bool excited = false;
  // The recommended gains arrive only through this callback, so recommended stays empty when the
  // tuning ends without them.
  tuning.showResults = [&](const tuning::RecommendedGains& gains) { recommended = gains; };
  tuning.onNote = [&](const std::string& text) { context.out << text << "\n"; };
  {
    // Ctrl+C kills every motor and stops the excitation's wait, as the window's stop does.
    const CancelOnInterrupt stop(context.waiter, [&tuning] { tuning.stop(); });
    // A run that ended before the stop reached it is not followed by another.
    tuning.onRunFinished = [&context, &excited](int, const tuning::RunOutcome&) {
      // Set before the check, so a run that finished counts as excitation even when the interrupt
      // ends the tuning right here.
      excited = true;
      if (context.waiter && context.waiter->cancelledByInterrupt()) throw Interrupted();
    };
    try {
      tuning.begin();
    } catch (const Interrupted&) {
      handover::keepTest(context.history, link, context.options.motor,
                         handover::autoTuningRecord(tuning, recommended, excited, true));
      throw;
    }
  }
  handover::keepTest(context.history, link, context.options.motor,
                     handover::autoTuningRecord(tuning, recommended, excited));
  // The identified gain and time constant are stored only when at least one iteration gave a
  // result; the text below prints them whenever gains were recommended.
  if (!tuning.iterationResults().empty()) {
    context.results["identified_gain"] = tuning.plantGain();
    context.results["time_constant_s"] = tuning.timeConstant();
  }
  context.results["method"] = methodJson(tuning.report());
  if (!recommended) {
    context.error = "automatic tuning ended without recommended gains";
    return context.refused();
  }
  context.results["recommended"] = gainColumn(*recommended);
  context.out << "Identified gain K: " << tuning.plantGain() << "\n";
  // The time constant is printed only in velocity mode.
  if (mode == "velocity") context.out << "Time constant: " << tuning.timeConstant() << " s\n";
  context.out << "Recommended:";
  for (std::size_t row = 0; row < recommended->size(); ++row)
    context.out << " Ix" << tuning::kResultSuffixes[row] << "=" << (*recommended)[row];
  context.out << "\n";
  if (apply) {
    tuning::TuningResults results(link, *recommended);
    // The set is kept in the session's history with its design, its verification and any rollback.
    results.setHistory(context.history);
    // The order matters: load reads the gains in use, the design is built from those gains, and
    // only then are the recommended gains written and the present column read again.
    results.load();
    results.setDesign(tuning.verificationRequest(results.before()));
    results.implementRecommended();
    results.refreshPresent();
    context.results["before"] = gainColumn(results.before());
    if (verify) {
      // A separate record, so the verification step does not overwrite the data the tuning
      // gathered.
      commissioning::GatheredData stepData;
      tuning::GainVerification verification(link, reader, stepData);
      const auto outcome = verification.run(tuning.verificationRequest(results.before()));
      results.recordVerification(outcome);
      results.refreshPresent();
      context.results["verification"] = verificationJson(outcome);
      for (const auto& line : outcome.lines()) context.out << line << "\n";
      context.results["present"] = gainColumn(results.present());
      // Stopped gives Interrupted and Unstable gives TestFailed. NotRun with a rollback gives
      // RefusedBySafety. Met, Off, and NotRun without a rollback go on to report the gains as
      // applied.
      if (outcome.verdict == tuning::Verdict::Stopped) {
        context.error = "the verification step was stopped: the motor was killed; the gains were not judged";
        return ExitStatus::Interrupted;
      }
      if (outcome.verdict == tuning::Verdict::Unstable) {
        context.results["applied"] = false;
        context.error = "the loop with the recommended gains was unstable (" + outcome.reason +
                        "); the previous gains were written back";
        return ExitStatus::TestFailed;
      }
      if (outcome.verdict == tuning::Verdict::NotRun && outcome.rolledBack) {
        context.results["applied"] = false;
        context.error = "the recommended gains could not be checked (" + outcome.reason +
                        "); the previous gains were written back";
        return ExitStatus::RefusedBySafety;
      }
    } else {
      results.refreshPresent();
      context.results["present"] = gainColumn(results.present());
    }
    context.out << "The recommended gains are in the controller.\n";
  }
  context.results["applied"] = apply;
  return ExitStatus::Done;
}

namespace {
// Each statistic as a number in the unit its key names (null when the response does not define it), its
// text beside it, and a line of text for a person.
void reportStatistics(CommandContext& context, const commissioning::StepStatisticTexts& texts) {
  // Each statistic's value goes under its key, or null when the text does not give one, and its
  // trimmed text goes under the same key. A line with its name is also printed.
  nlohmann::json values = nlohmann::json::object();
  nlohmann::json textForm = nlohmann::json::object();
  for (std::size_t k = 0; k < commissioning::kStepStatisticCount; ++k) {
    const commissioning::StepStatistic& statistic = commissioning::kStepStatistics[k];
    const auto value = commissioning::statisticValue(statistic, texts[k]);
    values[statistic.key] = value ? nlohmann::json(*value) : nlohmann::json(nullptr);
    textForm[statistic.key] = commissioning::trimmedStatistic(texts[k]);
    context.out << statistic.name << ": " << commissioning::trimmedStatistic(texts[k]) << "\n";
  }
  context.results["statistics"] = values;
  context.results["statistics_text"] = textForm;
}

nlohmann::json comparisonJson(const tuning::RunComparison& comparison) {
  nlohmann::json rows = nlohmann::json::array();
  for (const auto& row : comparison.rows) {
    nlohmann::json values = nlohmann::json::array(), differences = nlohmann::json::array();
    for (const auto& v : row.values) values.push_back(v ? nlohmann::json(*v) : nlohmann::json());
    // Starts at index 1 because the first run is the reference and has no difference of its own;
    // with two runs, each row holds one difference.
    for (size_t i = 1; i < row.differences.size(); ++i)
      differences.push_back(row.differences[i] ? nlohmann::json(*row.differences[i]) : nlohmann::json());
    rows.push_back(
        {{"name", row.name}, {"unit", row.unit}, {"values", values}, {"differences", differences}});
  }
  return {{"runs", comparison.labels}, {"rows", rows}};
}

// Runs one step or parabolic move through the interactive window. The window's plot callback only
// records the kind, and the plot is then built from the gathered data. The statistics, the CSV,
// the plot files and any comparison with a saved run follow.
ExitStatus runMove(CommandContext& context, bool parabolic) {
  link::ControllerLink& link = *context.link;
  commissioning::DriverGatherReader reader(link);
  commissioning::GatheredData data;
  commissioning::DriverResponseCalculations calculations(context.driver);
  tuning::InteractiveTuning window(link, reader, data);
  window.setHistory(context.history, &calculations);
  std::optional<int32_t> plottedKind;
  // Nothing is drawn: the kind is kept so that the model can be built after the move.
  window.plot = [&](int32_t kind) { plottedKind = kind; };
  bool ok = true;
  const bool oneDirection = context.flag("one-direction", ok);
  if (!ok) {
    context.error = "--one-direction takes yes or no";
    return ExitStatus::BadInput;
  }
  const auto kind = parabolic ? history::MoveKind::Parabolic : history::MoveKind::Step;
  // The run to compare with is read before anything moves: a file that does not compare refuses at once.
  std::optional<history::MoveRecord> earlier;
  const std::string compareFile = context.setting("compare");
  if (!compareFile.empty()) {
    earlier = tuning::loadSavedRun(compareFile, kind, calculations, context.error);
    // A saved run that cannot be loaded ends the command here, before the window is activated and
    // before anything moves.
    if (!earlier) return ExitStatus::BadInput;
  }
  window.activate();
  tuning::MoveFields& fields = parabolic ? window.parabolic() : window.step();
  // Size and time are overwritten only when given, so the window's own values stay otherwise.
  if (context.options.settings.count("size")) fields.size = context.options.settings.at("size");
  if (context.options.settings.count("time")) fields.time = context.options.settings.at("time");
  fields.oneDirection = oneDirection;
  const std::size_t sentBefore = context.driver.sent().size();
  {
    // Ctrl+C kills every motor; the move ends as stopped and is kept as such.
    const CancelOnInterrupt stop(context.waiter, [&window] { window.stop(); });
    parabolic ? window.doParabolic() : window.doStep();
  }
  // A last run of 0 means no move was recorded, so there is nothing to look up.
  const history::MoveRecord* run =
      window.lastRun() != 0 ? context.history->findMove(link.CurrentMotor(), window.lastRun()) : nullptr;
  if (run != nullptr) context.results["outcome"] = history::moveOutcomeName(run->outcome);
  if (!plottedKind) {
    context.error =
        run != nullptr && run->outcome != history::MoveOutcome::Completed
            ? std::string("the move was ") + history::moveOutcomeName(run->outcome) + ": no statistics"
            : "the move gave nothing to plot";
    // Activation reads the gains; a move refused on its entries sends nothing after that.
    return window.entryRefused() || context.driver.sent().size() == sentBefore ? ExitStatus::BadInput
                                                                               : ExitStatus::TestFailed;
  }
  const auto model = commissioning::PlotBuilder(calculations, context.dialogs).build(data, *plottedKind);
  context.results["plot_kind"] = *plottedKind;
  context.results["samples"] = data.sampleCount;
  if (run != nullptr) context.results["figures"] = figuresJson(run->statistics);
  // Without a model the command still ends with Done, but with no statistics, CSV, plot files or
  // comparison.
  if (!model) return ExitStatus::Done;
  if (model->panels.step) {
    reportStatistics(context, model->statistics);
  }
  // The CSV is written only when the move was found in the history; a write error ends the command
  // with Failure.
  if (!context.options.csvFile.empty() && run != nullptr &&
      !tuning::saveRunFile(context.options.csvFile, *run, context.error))
    return ExitStatus::Failure;
  if (!earlier || run == nullptr) {
    if (!savePlotFiles(context, *model, data.samplePeriodMs())) return ExitStatus::Failure;
    return ExitStatus::Done;
  }
  std::string why;
  // The earlier run goes first, so it is the reference and the differences belong to this run.
  const auto comparison = tuning::compareRuns({&*earlier, run}, why);
  if (!comparison) {
    context.error = "cannot compare with " + compareFile + ": " + why;
    return ExitStatus::Failure;
  }
  context.results["comparison"] = comparisonJson(*comparison);
  context.out << "\nCompared with " << compareFile << ":\n" << tuning::comparisonText(*comparison);
  // The CSV keeps this run's own plot; the picture shows the overlay.
  if (!savePlotFiles(context, *model, data.samplePeriodMs())) return ExitStatus::Failure;
  // The picture is written from the comparison's chart, after the plot files have been saved.
  if (!context.options.pngFile.empty() &&
      !savePlotPicture(comparison->chart, context.options.pngFile, context.error))
    return ExitStatus::Failure;
  return ExitStatus::Done;
}
}  // namespace

// A step move.
ExitStatus runStep(CommandContext& context) {
  return runMove(context, false);
}
// A parabolic move.
ExitStatus runParabolic(CommandContext& context) {
  return runMove(context, true);
}

}  // namespace kelvane::cli
