/*
 * Turns the end state of each commissioning or tuning run into a history::TestRecord. The typed
 * entries become text inputs, the measured values become named figures, and a verdict sentence
 * with a passed flag says how the run ended. Each builder first decides whether the run drove the
 * motor at all and returns nullopt if it did not; passed is set true only on the branch where the
 * run reached its result. keepTest is the one place a record enters a HistoryStore, and keepPlot
 * copies chart series into traces against a sample-time axis.
 */
#include "handover/test_records.h"

#include <algorithm>
#include <cmath>

#include "commissioning/offset_calibration.h"
#include "handover/commissioning_report.h"
#include "link/controller_link.h"
#include "tuning/bode_model.h"
#include "tuning/tuning_results.h"

namespace kelvane::handover {

namespace {

using history::Figure;
using history::TestRecord;

// Only the kind is set here; every other field keeps TestRecord's defaults until the builder fills
// it.
TestRecord recordOf(const char* kind) {
  TestRecord record;
  record.kind = kind;
  return record;
}

void input(TestRecord& record, const std::string& name, const std::string& value) {
  record.inputs.push_back({name, value});
}

// NaN and infinite values are dropped, so a quantity that could not be computed leaves no figure
// instead of a meaningless number, and callers can pass values unchecked.
void figure(TestRecord& record, const std::string& name, double value, const std::string& unit = {}) {
  if (std::isfinite(value)) record.results.push_back({name, value, unit});
}

// None and any value not listed fall through to the generic "not phased" sentence.
const char* phasingFailureText(commissioning::PhasingFailure failure) {
  using F = commissioning::PhasingFailure;
  switch (failure) {
    case F::AmplifierFault:
      return "The amplifier faulted while the current held the rotor.";
    case F::Limit:
      return "A limit switch came on during the hold.";
    case F::NotHeld:
      return "The amplifier went off during the hold (the motor was killed or the controller restarted).";
    case F::Stopped:
      return "Stopped (kill or Cancel) before the hold ended.";
    case F::LinkLost:
      return "VEXA stopped answering during the hold.";
    case F::KillRefused:
      return "VEXA did not take the kill at the end: the motor may have stayed energised.";
    case F::None:
      break;
  }
  return "The motor was not phased.";
}

// Refused, NoMotion and NoController mean the motor was never driven, so openLoopRecord keeps
// nothing for them; every other outcome, cancels and timeouts included, yields a record.
bool openLoopRan(commissioning::OpenLoopTest::Outcome outcome) {
  using O = commissioning::OpenLoopTest::Outcome;
  return outcome != O::Refused && outcome != O::NoMotion && outcome != O::NoController;
}

// Empty for outcomes without their own sentence, Plotted among them; openLoopRecord replaces an
// empty verdict with a fallback.
const char* openLoopEnding(commissioning::OpenLoopTest::Outcome outcome) {
  using O = commissioning::OpenLoopTest::Outcome;
  switch (outcome) {
    case O::NoData:
      return "The test ran but nothing was gathered.";
    case O::StatusFlagSet:
      return "An end limit or the amplifier fault was seen after the test.";
    case O::Cancelled:
      return "Stopped (Cancel or Ctrl+K): the motor was killed.";
    case O::TimedOut:
      return "The controller never reported the end of the test: the motor was killed.";
    case O::LinkLost:
      return "VEXA stopped answering during the test.";
    case O::KillRefused:
      return "VEXA did not take the kill at the end: the motor may have stayed energised.";
    default:
      return "";
  }
}

// Empty for codes without a fixed sentence; it is used only when the sweep outcome carries no
// message of its own.
const char* sweepEnding(tuning::SweepCode code) {
  using C = tuning::SweepCode;
  switch (code) {
    case C::Killed:
      return "The motor was killed during the measurement.";
    case C::TravelExceeded:
      return "Even the smallest excitation left the allowed travel.";
    case C::Stopped:
      return "Stopped by the user.";
    case C::TimedOut:
      return "The controller did not report the end of the sweep in time.";
    case C::NoData:
      return "Too little was gathered for an estimate.";
    default:
      return "";
  }
}

// The identified gain's unit follows the amplifier mode: per second squared for a torque
// amplifier, per second for a velocity amplifier.
std::string gainUnit(tuning::AmplifierMode mode) {
  return mode == tuning::AmplifierMode::Torque ? "cts/s² per output unit" : "cts/s per output unit";
}

// Only Soft and Hard have names; any other value is recorded as "none".
const char* integralName(tuning::IntegralAction action) {
  switch (action) {
    case tuning::IntegralAction::Soft:
      return "soft";
    case tuning::IntegralAction::Hard:
      return "hard";
    default:
      return "none";
  }
}

}  // namespace

// The record is moved into the store, so the caller's optional is consumed; with no store, no
// record or a closed link it is dropped silently.
void keepTest(history::HistoryStore* store, const link::ControllerLink& link, int motor, MaybeRecord record) {
  if (store == nullptr || !record || !link.isOpen()) return;
  store->addTest(motor, std::move(*record));
}

MaybeRecord sixStepRecord(const commissioning::SixStepEntries& entries,
                          const commissioning::SixStepTest& test,
                          const commissioning::MotorCommutation& found) {
  const auto& run = test.lastRun();
  // A run that never started is still kept when the link was lost, so the history shows why no
  // steps were read.
  if (!run.started && !test.linkLost()) return std::nullopt;
  TestRecord record = recordOf(kind::kSixStep);
  input(record, "Magnitude (% of full output)", figureText(run.magnitudePercent));
  input(record, "Step time (ms)", entries.PhaseTimeTxt);
  if (run.measured) {
    for (std::size_t i = 0; i < found.steps.size(); ++i)
      figure(record, "Step " + std::to_string(i + 1), found.steps[i], "cts");
    const auto analysis = commissioning::analyseSixSteps(found.steps);
    figure(record, "Sum", analysis.sum, "cts");
    figure(record, "Average", analysis.average, "cts");
    // Ix72 is added only when found, so kUnset is never stored as a real figure.
    if (found.ix72 != commissioning::kUnset) figure(record, "Ix72", found.ix72);
    record.passed = analysis.sum != 0 && !analysis.problem && found.ix72 != commissioning::kUnset;
    // The zero-sum case is checked before the step problem, so a run with no counts at all reads
    // as "no encoder counts" even if the analysis also flagged a step.
    record.verdict = record.passed ? "Commutation phase direction Ix72 = " + std::to_string(found.ix72) + "."
                     : analysis.sum == 0
                         ? "No encoder counts: the motor did not move or the encoder is not read."
                         : "A step is 0 or far from the average: check the phase wiring and the commutation "
                           "feedback.";
  } else if (run.stopped) {
    record.verdict = "Stopped (kill or Cancel) before the six steps were read.";
  } else {
    record.verdict = test.linkLost() ? "VEXA stopped answering during the test." : "The test did not finish.";
  }
  return record;
}

MaybeRecord commutationSizeRecord(int result, const commissioning::MotorCommutation& found) {
  // Kept only for a confirmed run (result 1) that produced Ix70; such a run is always recorded as
  // passed.
  if (result != 1 || found.ix70 == commissioning::kUnset) return std::nullopt;
  TestRecord record = recordOf(kind::kCommutationSize);
  if (found.countsPerRev != commissioning::kUnset)
    input(record, "Counts per revolution", std::to_string(found.countsPerRev));
  if (found.poles != commissioning::kUnset) {
    figure(record, "Poles", found.poles);
    // Poles appear twice: as a figure with the number, and as an input saying whether it was
    // detected or given.
    input(record, "Poles", found.polesDetected ? "detected" : "given");
  }
  figure(record, "Ix70", found.ix70);
  figure(record, "Ix71", found.ix71);
  record.passed = true;
  record.verdict = "Ix70 = " + std::to_string(found.ix70) + ", Ix71 = " + std::to_string(found.ix71) + ".";
  return record;
}

MaybeRecord phasingRecord(const commissioning::PhasingEntries& entries, bool phased,
                          commissioning::PhasingFailure failure) {
  if (!phased && failure == commissioning::PhasingFailure::None)
    return std::nullopt;  // refused before the hold
  TestRecord record = recordOf(kind::kPhasing);
  input(record, "Current (% of full output)", entries.MagTxt);
  input(record, "Time (s)", entries.TimeTxt);
  // A failure after the hold began is kept, unpassed, with the sentence for its failure.
  record.passed = phased;
  record.verdict =
      phased ? "The motor stood still where the current held it: phased." : phasingFailureText(failure);
  return record;
}

MaybeRecord offsetCalibrationRecord(const OffsetCalibrationRun& run) {
  // state points at the calibration's optional last run; started needs both a non-null pointer and
  // a filled optional.
  const bool started = run.state != nullptr && run.state->has_value();
  if (!started && !run.linkLost) return std::nullopt;
  TestRecord record = recordOf(kind::kOffsetCalibration);
  input(record, "Step size (V)", run.stepText);
  input(record, "Voltage limit (V)", run.limitText);
  // Not started but link lost: the inputs are kept as typed, with no figures.
  if (!started) {
    record.verdict = "VEXA stopped answering before the calibration began.";
    return record;
  }
  const commissioning::TaskFormState& state = **run.state;
  const auto found = commissioning::readTypedNumber(state.offsetFound);
  if (found) {
    figure(record, "Offset found (P3)", found->value, "output units");
    // Ix29 after the run is only reported alongside a found offset.
    if (const auto after = commissioning::readTypedNumber(state.ix29After))
      figure(record, "Ix29 after", after->value, "output units");
  }
  // A stop or a lost link outranks a found offset, so passed is set only when the run ended by
  // itself with an offset; otherwise the limit, not-calibrated and stalled flags are checked in
  // that order.
  if (run.stopped) {
    record.verdict = "Stopped (kill or Cancel) before the calibration ended.";
  } else if (state.linkLost || run.linkLost) {
    record.verdict = "VEXA stopped answering during the calibration.";
  } else if (found) {
    record.passed = true;
    record.verdict = std::string("The output offset was found") +
                     (state.offsetAdded ? " and added to Ix29." : "; it was not added to Ix29.");
  } else if (state.limitReached) {
    record.verdict = "The output reached the voltage limit before the motor moved both ways.";
  } else if (state.notCalibrated) {
    record.verdict = "The calibration program did not report an end: not calibrated.";
  } else if (state.stalled) {
    record.verdict = "The calibration program stood still.";
  } else {
    record.verdict = "Not calibrated.";
  }
  return record;
}

void keepPlot(const commissioning::ChartModel& chart, double samplePeriodMs, TestRecord& record) {
  // The time axis spans the longest series: sample i sits at i × samplePeriodMs, so 4 samples at
  // 0.5 ms give 0, 0.5, 1 and 1.5. Shorter series keep their own length and cover only the start
  // of the axis; with every series empty the record gets neither axis nor traces.
  std::size_t samples = 0;
  for (const auto& s : chart.series) samples = std::max(samples, s.values.size());
  if (samples == 0) return;
  record.xAxis = {"Time", "ms", {}};
  for (std::size_t i = 0; i < samples; ++i)
    record.xAxis.values.push_back(static_cast<double>(i) * samplePeriodMs);
  for (const auto& s : chart.series)
    if (!s.values.empty()) record.traces.push_back({s.legend, s.unit, s.values});
}

MaybeRecord openLoopRecord(const commissioning::OpenLoopEntries& entries,
                           commissioning::OpenLoopTest::Outcome outcome,
                           const commissioning::PlotModel* model, double samplePeriodMs) {
  if (!openLoopRan(outcome)) return std::nullopt;
  TestRecord record = recordOf(kind::kOpenLoop);
  input(record, "Repetitions", entries.repetitions);
  input(record, "Time (ms)", entries.timeMs);
  input(record, "Magnitude (% of full output)", entries.magnitudePercent);
  // Plotted without a model also lands in the unplotted branch; openLoopEnding gives "" for
  // Plotted, so the verdict becomes "could not be plotted".
  const bool plotted = outcome == commissioning::OpenLoopTest::Outcome::Plotted && model != nullptr;
  if (!plotted) {
    record.verdict = openLoopEnding(outcome);
    if (record.verdict.empty()) record.verdict = "The gathered data could not be plotted.";
    return record;
  }
  for (const auto& s : model->chart.series) {
    if (s.values.empty()) continue;
    // One pass per non-empty series yields both its maximum and its minimum figure.
    const auto [low, high] = std::minmax_element(s.values.begin(), s.values.end());
    figure(record, s.legend + " maximum", *high, s.unit);
    figure(record, s.legend + " minimum", *low, s.unit);
  }
  // The plot asks its question only when the motor moved the way the command drove it.
  record.passed = model->panels.openLoop;
  // The verdict is whatever text the plot model put in the chart's bottom title.
  record.verdict = model->chart.titles[commissioning::kBottomTitle];
  keepPlot(model->chart, samplePeriodMs, record);
  return record;
}

MaybeRecord autoTuningRecord(const tuning::AutoTuning& tuning,
                             const std::optional<tuning::RecommendedGains>& recommended, bool excited,
                             bool stopped) {
  const tuning::MethodReport& report = tuning.report();
  // A press is kept when gains were recommended or an excitation run ended, even if it was stopped
  // later.
  if (!recommended && !excited) return std::nullopt;
  TestRecord record = recordOf(kind::kAutoTuning);
  const tuning::AutoTuneFields& f = tuning.fields();
  const bool torque = f.mode == tuning::AmplifierMode::Torque;
  input(record, "Amplifier", torque ? "torque" : "velocity");
  // With automatic bandwidth, bandwidth and damping are recorded as "automatic" instead of the
  // typed text.
  input(record, "Bandwidth (Hz)", f.autoBandwidth ? "automatic" : f.bandwidth);
  input(record, "Damping", f.autoBandwidth ? "automatic" : f.damping);
  input(record, "Integral action", integralName(f.integral));
  input(record, "Magnitude (% of full output)", f.magnitude);
  input(record, "Excitation time (ms)", f.dwellTime);
  input(record, "Travel (cts)", f.minTravel + " to " + f.maxTravel);
  // The identified gain and time constant need at least one iteration result; the time constant is
  // only meaningful for a velocity amplifier.
  if (!tuning.iterationResults().empty()) {
    figure(record, "Identified gain K", tuning.plantGain(), gainUnit(f.mode));
    if (!torque) figure(record, "Time constant", tuning.timeConstant(), "s");
  }
  // Friction figures are added only when positive, so an unidentified (zero) term leaves no
  // figure.
  if (report.plant.coulomb > 0) figure(record, "Dry friction", report.plant.coulomb, "output units");
  if (report.plant.viscous > 0) figure(record, "Viscous friction", report.plant.viscous, "1/s");
  if (report.resonanceHz) figure(record, "Resonance", *report.resonanceHz, "Hz");
  // Design figures need both a last design and a recommendation shown to the user.
  if (const auto& design = tuning.lastDesign(); design && recommended) {
    figure(record, "Design bandwidth", design->bandwidthHz, "Hz");
    figure(record, "Design damping", design->damping);
    figure(record, "Sample period", design->samplePeriodMs, "ms");
  }
  // A stop outranks a recommendation: a kill after gains were shown still records the run as not
  // passed, with no gain figures.
  if (recommended && !stopped) {
    // Row r is named after kResultSuffixes[r], so the suffix table and the recommended set must
    // stay in the same order; rows whose text is not a number are skipped.
    for (std::size_t row = 0; row < recommended->size(); ++row) {
      const auto value = commissioning::readTypedNumber((*recommended)[row]);
      if (value)
        figure(record, "Recommended Ix" + std::to_string(tuning::kResultSuffixes[row]), value->value);
    }
    record.passed = true;
    record.verdict = "Gains recommended.";
  } else if (stopped) {
    record.verdict = "Stopped (kill or interrupt) before gains were recommended.";
  } else {
    record.verdict = "Ended without recommended gains.";
    // The report's last note is appended as the reason no gains came out.
    if (!report.notes.empty()) record.verdict += " " + report.notes.back();
  }
  return record;
}

MaybeRecord frequencyResponseRecord(const tuning::SweepSettings& settings,
                                    const tuning::SweepOutcome& outcome) {
  using C = tuning::SweepCode;
  // These three codes mean the sweep never excited the motor, so nothing is kept.
  if (outcome.code == C::BadSettings || outcome.code == C::NoDevice || outcome.code == C::Refused)
    return std::nullopt;
  const bool plant = settings.kind == tuning::MeasuredKind::Plant;
  TestRecord record = recordOf(kind::kFrequencyResponse);
  input(record, "Measured", plant ? "plant (output to position)" : "closed loop (command to position)");
  input(record, "Band (Hz)", figureText(settings.startHz) + " to " + figureText(settings.endHz));
  input(record, "Travel (cts)", figureText(settings.travelCts));
  // Only a plant measurement has a largest excitation entry; the excitation figure is in output
  // units for the plant and in counts for the closed loop.
  if (plant) input(record, "Largest excitation (% of full output)", figureText(settings.outputPercent));
  input(record, "Sweeps averaged", std::to_string(settings.measuredPeriods));
  figure(record, "Excitation", outcome.amplitude, plant ? "output units" : "cts");
  if (outcome.code != C::Completed) {
    // Any code but Completed is kept unpassed; if sweepEnding has no sentence for the code and the
    // outcome has no message, the verdict stays empty.
    record.verdict = outcome.message.empty() ? sweepEnding(outcome.code) : outcome.message;
    return record;
  }
  const tuning::BodeModel model = tuning::buildBodeModel(outcome, settings.kind, settings.motor);
  // Resonances are numbered from 1 in the order buildBodeModel lists them, each with its frequency
  // and magnitude.
  for (std::size_t i = 0; i < model.resonances.size(); ++i) {
    figure(record, "Resonance " + std::to_string(i + 1), model.resonances[i].hz, "Hz");
    figure(record, "Resonance " + std::to_string(i + 1) + " magnitude", model.resonances[i].magnitudeDb,
           "dB");
  }
  for (std::size_t i = 0; i < model.antiResonances.size(); ++i)
    figure(record, "Anti-resonance " + std::to_string(i + 1), model.antiResonances[i].hz, "Hz");
  record.passed = true;
  // The readout is appended after ". " only when there is one.
  record.verdict = model.title + (model.readout.empty() ? "" : ". " + model.readout);
  // Magnitude and phase traces share the frequency axis of the model.
  record.xAxis = {"Frequency", "Hz", model.frequencyHz};
  record.traces.push_back({"Magnitude", model.magnitudeUnit, model.measured.magnitudeDb});
  record.traces.push_back({"Phase", "deg", model.measured.phaseDeg});
  return record;
}

}  // namespace kelvane::handover
