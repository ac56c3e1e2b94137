/*
 * Holds three columns of ten gain and filter values for the current motor: the values before
 * tuning, the recommended ones, and those in the controller now. It writes a whole column to the
 * controller when a set is implemented or restored. Each write is followed by refreshPresent, so
 * present shows what the controller holds, and then by record, which adds a history set whose
 * before values are the column read just before the write. m_lastSet keeps that set's sequence so
 * recordVerification can attach the measured step figures to it, and a rollback reads the
 * controller again and records the set written back.
 */
#include "tuning/tuning_results.h"

#include <cmath>

#include "history/history_store.h"
#include "link/command_text.h"
#include "link/controller_link.h"
#include "link/i_variable_query.h"
#include "tuning/gain_verification.h"
#include "tuning/move_runs.h"

namespace kelvane::tuning {

// Labels line up with kResultSuffixes row by row: the seventh label names Ix36 because the seventh
// suffix is 36.
const std::array<const char*, kResultRows> kResultRowLabels = {
    "Ix30 Prop. Gain",      "Ix31 Derivative Gain",      "Ix32 Velocity FF Gain", "Ix33 Integral Gain",
    "Ix35 Accel. FF Gain",  "Ix60 Servo Cycle Per Ext.", "Ix36 Notch Coeff. N1",  "Ix37 Notch Coeff. N2",
    "Ix38 Notch Coeff. D1", "Ix39 Notch Coeff. D2"};

TuningResults::TuningResults(link::ControllerLink& link, const GainColumn& recommended)
    : m_link(link), m_recommended(recommended), m_kill(link.CurrentMotor()) {}

GainColumn TuningResults::readColumn() {
  GainColumn column;
  const int motor = m_link.CurrentMotor();
  for (int row = 0; row < kResultRows; ++row) {
    // For motor 2, the row with suffix 60 reads I260 (2 * 100 + 60).
    const int suffix = kResultSuffixes[static_cast<size_t>(row)];
    // The gains are whole numbers; the filter coefficients are fractions and are read as the controller
    // writes them, so restoring a filter gives it back exactly.
    column[static_cast<size_t>(row)] =
        row < 6 ? std::to_string(readLongIVariable(m_link, motor * 100 + suffix, 0))
                : link::queryIVariable(m_link, motor, suffix);
  }
  return column;
}

void TuningResults::writeColumn(const GainColumn& values) {
  const int motor = m_link.CurrentMotor();
  for (int row = 0; row < kResultRows; ++row) {
    const auto r = static_cast<size_t>(row);
    // Rows from 6 on go through PointDecimal, so a filter coefficient typed with a decimal comma
    // is sent with a point, while gains are sent as stored. Rows are sent in kResultSuffixes
    // order, Ix30 first and Ix39 last.
    const std::string value = row < 6 ? values[r] : link::PointDecimal(values[r]);
    m_link.SendCommand(link::IVariableName(motor, kResultSuffixes[r]) + "=" + value);
  }
}

void TuningResults::goBack() {
  m_kill.reset(m_link.CurrentMotor());
}

void TuningResults::load() {
  m_kill.reset(m_link.CurrentMotor());
  // With no open link, m_before keeps what it held, which is empty strings on the first call.
  if (m_link.isOpen()) m_before = readColumn();
  // The history gets the before column only when it was just read, and empty rows are left out of
  // that set.
  if (m_history != nullptr && m_link.isOpen())
    m_history->noteOriginalGains(m_link.CurrentMotor(), gainSetOf(m_before));
}

void TuningResults::record(const char* origin, const GainColumn& before,
                           std::vector<history::Figure> design) {
  // Without a history nothing is recorded and m_lastSet stays as it was.
  if (m_history == nullptr) return;
  history::GainSetRecord set;
  set.origin = origin;
  set.before = gainSetOf(before);
  set.gains = gainSetOf(m_present);
  set.design = std::move(design);
  // The sequence that addGainSet returns becomes m_lastSet, so the next recordVerification
  // attaches its figures to this set.
  m_lastSet = m_history->addGainSet(m_link.CurrentMotor(), std::move(set));
}

namespace {
// The figures of a step that are defined (a NaN peak or settling time is left out).
void addStepFigures(std::vector<history::Figure>& figures, const StepFigures& step) {
  auto add = [&](const char* name, double value, const char* unit) {
    if (std::isfinite(value)) figures.push_back({name, value, unit});
  };
  add(figure::kOvershoot, step.overshootPercent, "%");
  add(figure::kPeakTime, step.peakTimeMs, "ms");
  add(figure::kSettlingTime, step.settlingTimeMs, "ms");
}
}  // namespace

void TuningResults::setDesign(const VerificationRequest& request) {
  // The design figures begin with bandwidth and damping, followed by the step figures that
  // designFigures gives for them, keeping only the finite ones.
  m_design = {{"Bandwidth", request.bandwidthHz, "Hz"}, {figure::kDampingRatio, request.damping, ""}};
  addStepFigures(m_design, designFigures(request.bandwidthHz, request.damping, request.integralRadPerS));
}

void TuningResults::recordVerification(const VerificationResult& result) {
  if (result.verdict == Verdict::NotRun && result.rolledBack) {
    // Not checkable: the set was written back to the gains from before, as for an unstable one.
    const GainColumn unchecked = m_present;
    refreshPresent();
    if (m_history != nullptr && m_lastSet != 0) record(gain_origin::kRollback, unchecked);
    return;
  }
  // Figures go only to a set recorded by this object; while m_lastSet is 0 nothing has been
  // recorded here.
  if (m_history == nullptr || m_lastSet == 0) return;
  if (result.verdict == Verdict::NotRun || result.verdict == Verdict::Stopped) return;  // nothing measured
  std::vector<history::Figure> achieved;
  addStepFigures(achieved, result.achieved);
  // The final position is added after the step figures, and only when it is finite.
  if (std::isfinite(result.achieved.finalPercent))
    achieved.push_back({"Final Position", result.achieved.finalPercent, "%"});
  m_history->setAchieved(m_link.CurrentMotor(), m_lastSet, std::move(achieved));
  if (result.verdict != Verdict::Unstable) return;
  // The unstable set was written back to the gains from before.
  const GainColumn unstable = m_present;
  refreshPresent();
  // This record also moves m_lastSet to the rollback set.
  record(gain_origin::kRollback, unstable);
}

history::GainSet gainSetOf(const GainColumn& column) {
  history::GainSet set;
  // Rows with empty text are skipped, so columnOf of the result gives them back empty.
  for (size_t row = 0; row < column.size(); ++row)
    if (!column[row].empty()) set[kResultSuffixes[row]] = column[row];
  return set;
}

GainColumn columnOf(const history::GainSet& gains) {
  GainColumn column;
  for (size_t row = 0; row < column.size(); ++row) {
    const auto found = gains.find(kResultSuffixes[row]);
    if (found != gains.end()) column[row] = found->second;
  }
  return column;
}

void TuningResults::refreshPresent() {
  if (m_link.isOpen()) m_present = readColumn();
}

void TuningResults::implementRecommended() {
  if (!m_link.isOpen()) return;
  // The before column is read only when there is a history to record it in; otherwise record
  // returns at once and the empty column goes unused.
  const GainColumn before = m_history != nullptr ? readColumn() : GainColumn{};
  writeColumn(m_recommended);
  // Read again after the write, so the recorded gains are the controller's values and not just the
  // column that was sent.
  refreshPresent();
  record(gain_origin::kAutoTuning, before, m_design);
}

void TuningResults::restoreBefore() {
  if (!m_link.isOpen()) return;
  const GainColumn before = m_history != nullptr ? readColumn() : GainColumn{};
  writeColumn(m_before);
  refreshPresent();
  record(gain_origin::kRestore, before);
}

}  // namespace kelvane::tuning
