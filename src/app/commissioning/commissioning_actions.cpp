/*
 * Runs the commissioning tests from the wizard's page buttons and Continue actions. The
 * constructor adds the magnitude and time entries to the phasing panel and enables and wires the
 * buttons it finds. Each action takes the link's current motor and reads the page entries, where a
 * missing widget gives a default. It then runs a UI-free core with the shared session, progress
 * window and commutation work, and keeps the test in the history through handover::keepTest. Found
 * values go into that motor's setup record. m_work carries results from one test to the next
 * within the run.
 */
#include "app/commissioning/commissioning_actions.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "app/wizard/wizard_panels.h"
#include "commissioning/commutation_size.h"
#include "commissioning/offset_calibration.h"
#include "commissioning/phasing.h"
#include "commissioning/resolver_phasing.h"
#include "commissioning/six_step.h"
#include "handover/test_records.h"
#include "link/controller_link.h"

namespace kelvane::app {

namespace {

// A missing edit reads as an empty entry.
std::string textOf(const QLineEdit* edit) {
  return edit ? edit->text().toStdString() : std::string{};
}

// A page button that stood disabled until its test was part of the program.
QPushButton* enable(QWidget* panel, const char* name) {
  // A missing panel or button gives nullptr, and the callers then skip the wiring.
  auto* button = panel ? panel->findChild<QPushButton*>(name) : nullptr;
  if (button) {
    button->setEnabled(true);
    // The tooltip is cleared together with enabling the button.
    button->setToolTip({});
  }
  return button;
}

}  // namespace

CommissioningActions::CommissioningActions(link::ControllerLink& link, wizard::MotorSetup& setup,
                                           WizardPanels* panels, QLabel* titleLabel, QWidget* window)
    : QObject(window),
      m_link(link),
      m_setup(setup),
      m_panels(panels),
      m_title(titleLabel),
      m_window(window),
      m_biasTest(link) {
  addPhasingEntries();
  bindButtons();
}

int CommissioningActions::motor() const {
  return m_link.CurrentMotor();
}

wizard::MotorSetupRecord& CommissioningActions::record() {
  return m_setup[motor()];
}

void CommissioningActions::addPhasingEntries() {
  QWidget* panel = m_panels->panel(wizard::Panel::PhasingPanel);
  auto* grid = new QGridLayout;
  // The entries start at magnitude 10 and time 5.
  m_magTxt = new QLineEdit(QStringLiteral("10"), panel);
  m_magTxt->setObjectName("MagTxt");
  m_magTxt->setMaximumWidth(100);
  m_timeTxt = new QLineEdit(QStringLiteral("5"), panel);
  m_timeTxt->setObjectName("TimeTxt");
  m_timeTxt->setMaximumWidth(100);
  grid->addWidget(new QLabel(tr("Magnitude (% of full output):"), panel), 0, 0);
  grid->addWidget(m_magTxt, 0, 1);
  grid->addWidget(new QLabel(tr("Time (seconds):"), panel), 1, 0);
  grid->addWidget(m_timeTxt, 1, 1);
  // The grid goes at the top of the panel only when the panel has a box layout; otherwise the
  // edits exist but are not laid out.
  if (auto* row = qobject_cast<QBoxLayout*>(panel->layout())) row->insertLayout(0, grid);
}

void CommissioningActions::bindButtons() {
  if (QPushButton* phase = enable(m_panels->panel(wizard::Panel::PhasingPanel), "PhaseButton"))
    connect(phase, &QPushButton::clicked, this, &CommissioningActions::phaseThisMotor);
  QWidget* calibration = m_panels->panel(wizard::Panel::SSPDac);
  QPushButton* calibrate = enable(calibration, "CalDACButton");
  // The panel may name its calibration button either way; the first one found is wired.
  if (!calibrate) calibrate = enable(calibration, "CalibrateButton");
  if (calibrate) connect(calibrate, &QPushButton::clicked, this, &CommissioningActions::calibrateDac);
  // Kept so toggleBiasTest can change the button's caption.
  m_biasButton = enable(calibration, "CmdBiasTest");
  if (m_biasButton) connect(m_biasButton, &QPushButton::clicked, this, &CommissioningActions::toggleBiasTest);
}

int CommissioningActions::continueSixStep(int16_t& page) {
  const int n = motor();
  commissioning::SixStepEntries entries;
  // -1 when the page has no magnitude group.
  entries.magnitudeOption = m_panels->sixTestMagnitude ? m_panels->sixTestMagnitude->checkedId() : -1;
  entries.MagText = textOf(m_panels->MagText);
  entries.PhaseTimeTxt = textOf(m_panels->PhaseTimeTxt);

  commissioning::SixStepTest test(m_link, m_session, m_window, m_work);
  // Saved here so the page title can be restored once the run has replaced it with progress texts.
  const QString title = m_title ? m_title->text() : QString();
  test.showTitle = [this](const std::string& text) {
    if (!m_title) return;
    m_title->setText(QString::fromStdString(text));
    // Repaint and processEvents without user input make the new title show during the blocking run
    // without letting clicks through.
    m_title->repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  };
  test.refreshIVariableList = refreshIVariableList;
  const int ok = test.run(n, entries, page);
  // The test is recorded whatever its result.
  handover::keepTest(testHistory, m_link, n,
                     handover::sixStepRecord(entries, test, m_work.motors.at(static_cast<size_t>(n))));
  if (m_title) m_title->setText(title);
  // The magnitude entry as the run left it is shown on the page again.
  if (m_panels->MagText) m_panels->MagText->setText(QString::fromStdString(entries.MagText));

  const commissioning::MotorCommutation& found = m_work.motors.at(static_cast<size_t>(n));
  wizard::MotorSetupRecord& r = record();
  // Steps are copied only when measured, and the angle only when found, so an aborted run keeps
  // the earlier values.
  if (found.measured) r.SixStepCounts = found.steps;
  if (found.ix72 != commissioning::kUnset) r.CommPhaseAngle = static_cast<float>(found.ix72);
  // The saved Ix70/Ix71 reach the record only with a connected controller.
  if (found.savedIx70 != commissioning::kUnset && m_link.isOpen()) {
    r.CommCycles = static_cast<float>(found.savedIx70);
    r.CommCycleSize = static_cast<float>(found.savedIx71);
  }
  return ok;
}

int CommissioningActions::continueCommutationSize(int16_t& page) {
  const int n = motor();
  wizard::MotorSetupRecord& r = record();
  commissioning::MotorCommutation& work = m_work.motors.at(static_cast<size_t>(n));
  // The steps live in the setup record for the whole run; a six-step test of this run put them there.
  if (r.SixStepCounts[0] != wizard::kNotSetLong) work.steps = r.SixStepCounts;

  commissioning::CommutationSizeEntries entries;
  // A missing radio button reads as unchecked, so the motor then counts as rotary.
  entries.linear = m_panels->linear && m_panels->linear->isChecked();
  entries.UnitsPerCommText = textOf(m_panels->UnitsPerCommText);
  entries.CtsPerUnitText = textOf(m_panels->CtsPerUnitText);
  entries.CtsPerRevText = textOf(m_panels->CtsPerRevText);
  entries.autoDetectPoles = m_panels->AutoDetectPolesRButton && m_panels->AutoDetectPolesRButton->isChecked();
  // The poles option defaults to 1 when the page has no poles group.
  entries.polesOption = m_panels->poles ? m_panels->poles->checkedId() : 1;
  entries.UserDefPolesText = textOf(m_panels->UserDefPolesText);

  commissioning::CommutationSize check(m_link, m_work);
  check.refreshIVariableList = refreshIVariableList;
  const int ok = check.run(n, entries, page);
  handover::keepTest(testHistory, m_link, n, handover::commutationSizeRecord(ok, work));

  // Linear is always written; only the values of the chosen kind are updated.
  r.Linear = entries.linear ? wizard::kTrue : wizard::kFalse;
  if (entries.linear) {
    r.UnitsPerPolePair = work.unitsPerPolePair;
    r.CountsPerUnit = work.countsPerUnit;
  } else if (work.countsPerRev != commissioning::kUnset) {
    r.CountsPerRev = work.countsPerRev;
    if (work.poles != commissioning::kUnset) r.Poles = static_cast<int16_t>(work.poles);
    r.AutoDetectPoles = work.polesDetected ? wizard::kTrue : wizard::kFalse;
  }
  // Ix70 and Ix71 are stored together whenever Ix70 was found.
  if (work.ix70 != commissioning::kUnset) {
    r.CommCycles = static_cast<float>(work.ix70);
    r.CommCycleSize = static_cast<float>(work.ix71);
  }
  return ok;
}

int CommissioningActions::continueResolverPhasing() {
  commissioning::ResolverEntries entries;
  // A missing switch button counts as unticked.
  for (size_t i = 0; i < entries.switchTicked.size(); ++i)
    entries.switchTicked.at(i) = m_panels->SW1CButton.at(i) && m_panels->SW1CButton.at(i)->isChecked();
  entries.channelText = m_panels->ResChnCombo ? m_panels->ResChnCombo->currentText().toStdString() : "";
  wizard::MotorSetupRecord& r = record();
  commissioning::ResolverPhasing resolver(m_link);
  const int32_t word = resolver.apply(motor(), r.MotorType, entries, r.StoredDecode);
  if (resolver.noResolver()) return -1;  // the page stays: nothing was written
  // For motors other than AC induction, the returned word becomes both the power-on phase address
  // and the power-on position address.
  if (r.MotorType != wizard::kAcInduction) {
    r.PowerOnPhaseAddress = static_cast<float>(word);
    r.PowerOnPositionAddress = static_cast<float>(word);
  }
  // 1 lets the page move on; -1 above keeps it.
  return 1;
}

void CommissioningActions::phaseThisMotor() {
  const float ix72 = record().CommPhaseAngle;
  commissioning::MotorPhasing phasing(m_link);
  const commissioning::PhasingEntries entries{textOf(m_magTxt), textOf(m_timeTxt)};
  const bool phased = phasing.phase(motor(), entries,
                                    wizard::isSet(ix72) ? static_cast<int32_t>(ix72) : commissioning::kUnset);
  handover::keepTest(testHistory, m_link, motor(),
                     handover::phasingRecord(entries, phased, phasing.failure()));
}

void CommissioningActions::calibrateDac() {
  commissioning::OffsetCalibration calibration(m_link, m_session, m_window);
  // Read once, so the strings recorded are the ones the calibration used.
  const std::string step = textOf(m_panels->StepSzTxT);
  const std::string limit = textOf(m_panels->txtDACvolt);
  calibration.calibrate(motor(), step, limit);
  handover::keepTest(testHistory, m_link, motor(),
                     handover::offsetCalibrationRecord(
                         {step, limit, &calibration.lastRun(), calibration.linkLost(), m_session.Cancelled}));
  // The step size is read from the page again after the run.
  if (onOffsetChanged) onOffsetChanged(textOf(m_panels->StepSzTxT));
}

void CommissioningActions::toggleBiasTest() {
  m_biasTest.toggle(motor());
  // The caption is set after the toggle, so it shows the test's new state.
  if (m_biasButton) m_biasButton->setText(QString::fromLatin1(m_biasTest.caption()));
  if (onOffsetChanged) onOffsetChanged(textOf(m_panels->StepSzTxT));
}

void CommissioningActions::phaseShiftCorrection() {
  // Uses the page that the setup assigns to the current motor.
  commissioning::MotorPhasing(m_link).phaseShiftCorrection(motor(), m_setup.PageOfMotor(motor()));
}

}  // namespace kelvane::app
