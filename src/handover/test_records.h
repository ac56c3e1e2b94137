// The commissioning tests a session ran, as records of its history: what went in, the figures the test's
// window showed, how the run ended and its plot. The windows and kelvane-cli build their records here, so the
// report holds the same figures whichever ran the test. A builder gives nothing for a run that never drove
// the motor (an entry refused, a check before motion said no); a run that failed, was killed or stopped is
// kept as such, never as passed.
#pragma once

#include <optional>
#include <string>

#include "commissioning/commutation_work.h"
#include "commissioning/open_loop_test.h"
#include "commissioning/phasing.h"
#include "commissioning/plot_model.h"
#include "commissioning/six_step.h"
#include "commissioning/task_form.h"
#include "history/history_store.h"
#include "tuning/auto_tuning.h"
#include "tuning/frequency_response_run.h"

namespace kelvane::link {
class ControllerLink;
}

namespace kelvane::handover {

namespace kind {
inline constexpr const char* kSixStep = "six-step commutation test";
inline constexpr const char* kCommutationSize = "commutation size";
inline constexpr const char* kPhasing = "phasing";
inline constexpr const char* kOffsetCalibration = "output offset calibration";
inline constexpr const char* kOpenLoop = "open loop test";
inline constexpr const char* kAutoTuning = "automatic tuning";
inline constexpr const char* kFrequencyResponse = "frequency response";
}  // namespace kind

using MaybeRecord = std::optional<history::TestRecord>;

// Adds the record to the motor's history. Nothing is kept without a store, without a record, or without a
// controller (the simulation mode measures nothing).
void keepTest(history::HistoryStore* store, const link::ControllerLink& link, int motor, MaybeRecord record);

MaybeRecord sixStepRecord(const commissioning::SixStepEntries& entries,
                          const commissioning::SixStepTest& test,
                          const commissioning::MotorCommutation& found);
// The size check of a run that ended confirmed (result 1).
MaybeRecord commutationSizeRecord(int result, const commissioning::MotorCommutation& found);
// began: the hold started (phase() returned true, or it failed after it began).
MaybeRecord phasingRecord(const commissioning::PhasingEntries& entries, bool phased,
                          commissioning::PhasingFailure failure);
struct OffsetCalibrationRun {
  std::string stepText;                                                // [V] as typed
  std::string limitText;                                               // [V] as typed
  const std::optional<commissioning::TaskFormState>* state = nullptr;  // OffsetCalibration::lastRun()
  bool linkLost = false;
  bool stopped = false;  // a kill or Cancel ended it (the task session's cancel flag)
};
MaybeRecord offsetCalibrationRecord(const OffsetCalibrationRun& run);
// model: what the plot showed (null when nothing was plotted); samplePeriodMs: of the gathered record.
MaybeRecord openLoopRecord(const commissioning::OpenLoopEntries& entries,
                           commissioning::OpenLoopTest::Outcome outcome,
                           const commissioning::PlotModel* model, double samplePeriodMs);
// After Begin or Auto-Tune Again: recommended holds the set shown in the results window, if any was;
// excited: an excitation run ended (onRunFinished) since the button was pressed; stopped: a kill or an
// interrupt ended the runs. Nothing for a press that neither excited the motor nor recommended gains.
MaybeRecord autoTuningRecord(const tuning::AutoTuning& tuning,
                             const std::optional<tuning::RecommendedGains>& recommended, bool excited,
                             bool stopped = false);
MaybeRecord frequencyResponseRecord(const tuning::SweepSettings& settings,
                                    const tuning::SweepOutcome& outcome);

// The plot's series as traces against the time of each sample [ms].
void keepPlot(const commissioning::ChartModel& chart, double samplePeriodMs, history::TestRecord& record);

}  // namespace kelvane::handover
