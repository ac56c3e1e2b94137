#include "tuning/tuning_results.h"

#include "history/history_store.h"
#include "link/command_text.h"
#include "link/controller_link.h"
#include "link/i_variable_query.h"

namespace kelvane::tuning {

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
    const std::string value = row < 6 ? values[r] : link::PointDecimal(values[r]);
    m_link.SendCommand(link::IVariableName(motor, kResultSuffixes[r]) + "=" + value);
  }
}

void TuningResults::goBack() {
  m_kill.reset(m_link.CurrentMotor());
}

void TuningResults::load() {
  m_kill.reset(m_link.CurrentMotor());
  if (m_link.isOpen()) m_before = readColumn();
  if (m_history != nullptr && m_link.isOpen())
    m_history->noteOriginalGains(m_link.CurrentMotor(), gainSetOf(m_before));
}

void TuningResults::record(const char* origin, const GainColumn& before) {
  if (m_history == nullptr) return;
  history::GainSetRecord set;
  set.origin = origin;
  set.before = gainSetOf(before);
  set.gains = gainSetOf(m_present);
  m_history->addGainSet(m_link.CurrentMotor(), std::move(set));
}

history::GainSet gainSetOf(const GainColumn& column) {
  history::GainSet set;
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
  const GainColumn before = m_history != nullptr ? readColumn() : GainColumn{};
  writeColumn(m_recommended);
  refreshPresent();
  record("auto-tuning", before);
}

void TuningResults::restoreBefore() {
  if (!m_link.isOpen()) return;
  const GainColumn before = m_history != nullptr ? readColumn() : GainColumn{};
  writeColumn(m_before);
  refreshPresent();
  record("restore", before);
}

}  // namespace kelvane::tuning
