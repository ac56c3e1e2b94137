/*
 * Turns the wizard engine's state into widget state, and the user's actions into engine calls. The
 * constructor creates one QTimer per page timer kind. It also wires each control's user-action
 * signal to an engine or homing method. render() redraws panels, controls, status labels and
 * homing controls, then starts or stops the timers to match the engine's frame. A timer tick asks
 * the status monitor to poll and redraws only status and homing when the monitor reports a change.
 * m_covered is shared by setCovered() and runTimers(), and a page index below zero keeps every
 * timer stopped and every panel hidden.
 */
#include "app/wizard/wizard_page_binder.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolButton>
#include <algorithm>
#include <vector>

#include "app/wizard/wizard_panels.h"

namespace kelvane::app {
namespace {

// Converts an engine string into a QString, reading it as UTF-8; every text the binder writes goes
// through here.
QString q(const std::string& text) {
  return QString::fromStdString(text);
}

// Checks the button carrying this id. When the group has no button with that id, it leaves the
// group with nothing checked instead of keeping a stale choice.
void check(QButtonGroup* group, int id) {
  if (QAbstractButton* button = group->button(id)) {
    button->setChecked(true);
  } else if (QAbstractButton* checked = group->checkedButton()) {
    // An exclusive QButtonGroup will not let its checked button be unchecked, so exclusivity is
    // switched off just for the setChecked(false) and restored at once.
    group->setExclusive(false);
    checked->setChecked(false);
    group->setExclusive(true);
  }
}

// Options of channels the system lacks are disabled.
void enableOnly(QButtonGroup* group, const std::vector<int>& ids) {
  // A button stays enabled only if its group id appears in ids, and an empty list disables every
  // button. Check states are not touched, so a disabled button can still be the checked one.
  for (QAbstractButton* button : group->buttons())
    button->setEnabled(std::find(ids.begin(), ids.end(), group->id(button)) != ids.end());
}

// Writes only when the text differs. QLineEdit::setText moves the cursor to the end, so when
// render() runs while the user types, an unchanged entry keeps its cursor.
void setText(QLineEdit* edit, const std::string& text) {
  if (edit->text() != q(text)) edit->setText(q(text));
}

// Red and Green become a style sheet text colour, while None clears the style sheet back to the
// default look.
void setLabel(QLabel* label, const wizard::StatusLabel& status) {
  label->setText(q(status.text));
  switch (status.colour) {
    case wizard::LabelColour::Red:
      label->setStyleSheet(QStringLiteral("color: #ff0000;"));
      break;
    case wizard::LabelColour::Green:
      label->setStyleSheet(QStringLiteral("color: #00a000;"));
      break;
    case wizard::LabelColour::None:
      label->setStyleSheet({});
      break;
  }
}

// Refills the combo only when the item texts differ in count or at any position, so an unchanged
// list keeps its items. Example: the combo holds A,B and items is A,C. The counts match, index 1
// differs, so the combo is cleared and refilled with A,C.
void setItems(QComboBox* combo, const std::vector<std::string>& items) {
  bool same = combo->count() == static_cast<int>(items.size());
  for (int i = 0; same && i < combo->count(); ++i)
    same = combo->itemText(i) == q(items[static_cast<size_t>(i)]);
  if (same) return;
  combo->clear();
  for (const auto& item : items) combo->addItem(q(item));
}

}  // namespace

// Each timer is owned by this object and takes its interval from timerIntervalMs(). The timers
// stay stopped until runTimers() finds them wanted. All signal connections are made once, here.
WizardPageBinder::WizardPageBinder(WizardPanels* panels, wizard::WizardEngine& engine, QObject* parent)
    : QObject(parent), m_panels(panels), m_engine(engine) {
  using wizard::PageTimer;
  for (PageTimer t : {PageTimer::Timer1, PageTimer::Timer2, PageTimer::Timer3, PageTimer::Timer4,
                      PageTimer::TimerPosition}) {
    auto* timer = new QTimer(this);
    timer->setInterval(wizard::timerIntervalMs(t));
    // t is captured by value, so each timer's timeout passes its own kind to tick().
    connect(timer, &QTimer::timeout, this, [this, t] { tick(t); });
    m_timers[t] = timer;
  }
  connectControls();
  connectHoming();
}

// Only when the status monitor reports a change for this timer are the status labels and homing
// controls redrawn. The rest of the page is left alone, and no signals are blocked.
void WizardPageBinder::tick(wizard::PageTimer timer) {
  if (m_engine.statusMonitor().tick(timer)) {
    renderStatus();
    renderHoming();
  }
}

// Brings each QTimer into line with what is wanted. A timer runs only when the pages are not
// covered, the frame shows a page (index 0 or more) and the frame's timer set names it. Example:
// page 3 with timers {Timer1}, not covered, starts Timer1 if it is idle and stops the other four
// if they run. Repeating the call with the same state changes nothing.
void WizardPageBinder::runTimers() {
  const auto& running = m_engine.frame().timers;
  for (auto& [id, timer] : m_timers) {
    const bool wanted = !m_covered && m_engine.frame().page >= 0 && running.count(id) > 0;
    if (wanted && !timer->isActive()) timer->start();
    if (!wanted && timer->isActive()) timer->stop();
  }
}

// The flag is stored first so that runTimers() sees it. Uncovering restarts only the timers the
// current frame still asks for.
void WizardPageBinder::setCovered(bool covered) {
  m_covered = covered;
  runTimers();
}

// True as soon as any timer in m_timers is active.
bool WizardPageBinder::timersRunning() const {
  for (const auto& [id, timer] : m_timers)
    if (timer->isActive()) return true;
  return false;
}

// The homing object is captured by reference, so each lambda calls into it directly. The stop
// button goes to the engine itself.
void WizardPageBinder::connectHoming() {
  auto& h = m_engine.homing();
  auto* p = m_panels;
  connect(p->FlagCombo_1, &QComboBox::activated, this, [&h](int index) { h.selectFlagChannel(index); });
  connect(p->CaptureCombo, &QComboBox::activated, this, [&h](int index) { h.selectCapture(index); });
  connect(p->FlagsCombo, &QComboBox::activated, this, [&h](int index) { h.selectFlag(index); });
  connect(p->txtHome, &QLineEdit::textEdited, this, [&h](const QString& t) { h.editSpeed(t.toStdString()); });
  connect(p->ComDir, &QPushButton::clicked, this, [&h] { h.toggleDirection(); });
  connect(p->cmdHome, &QPushButton::clicked, this, [&h] { h.homeButton(); });
  auto& e = m_engine;
  connect(p->Image1, &QToolButton::clicked, this, [&e] { e.stopPicture(); });
}

// Only signals that a user's action raises are connected (clicked, idClicked, activated, textEdited); those
// that drawing raises too (toggled, valueChanged) are blocked while render() runs.
void WizardPageBinder::connectControls() {
  auto& e = m_engine;
  auto* p = m_panels;
  // Connects a group's idClicked to a WizardEngine member taking the clicked button's id. The
  // member pointer is copied into each connection, and e is held by reference.
  auto onOption = [&](QButtonGroup* group, void (wizard::WizardEngine::*handler)(int)) {
    connect(group, &QButtonGroup::idClicked, this, [&e, handler](int id) { (e.*handler)(id); });
  };
  using E = wizard::WizardEngine;
  onOption(p->phaseClock, &E::selectPhaseClock);
  onOption(p->systemType, &E::selectSystemOption);
  onOption(p->expansion, &E::selectExpansionOption);
  onOption(p->motorType, &E::selectMotorType);
  onOption(p->dac, &E::selectDac);
  onOption(p->dacPair, &E::selectDacPair);
  onOption(p->ampFault, &E::selectAmpFault);
  onOption(p->ampEnable, &E::selectAmpEnable);
  onOption(p->killOption, &E::selectKillOption);
  onOption(p->posLimits, &E::selectPositionLimits);
  onOption(p->encoder, &E::selectEncoder);
  onOption(p->quadrature, &E::selectQuadrature);
  onOption(p->units, &E::selectUnits);
  onOption(p->poles, &E::selectPoles);
  onOption(p->commFeedback, &E::selectPhaseSensor);
  onOption(p->feedbackSensor, &E::selectFeedbackSensor);
  // eJumpers[i] reports index i with its new state. For example, the box captioned E5 reports
  // index 2.
  for (size_t i = 0; i < p->eJumpers.size(); ++i) {
    connect(p->eJumpers[i], &QCheckBox::toggled, this,
            [&e, i](bool on) { e.toggleEJumper(static_cast<int>(i), on); });
  }
  // Only Rotary is connected. Rotary and Linear are exclusive siblings, so clicking Linear
  // unchecks Rotary and reports false.
  connect(p->rotary, &QAbstractButton::toggled, this, [&e](bool on) { e.selectRotary(on); });
  connect(p->FlagCombo, &QComboBox::activated, this, [&e](int index) { e.selectFlagChannel(index); });
  connect(p->AutoDetectPolesRButton, &QCheckBox::toggled, this, [&e](bool on) { e.setAutoDetectPoles(on); });
  connect(p->txtLoopScale, &QLineEdit::textEdited, this,
          [&e](const QString& t) { e.editLoopScale(t.toStdString()); });
  // editingFinished (Return or loss of focus) commits the loop scale after textEdited has already
  // passed each typed change along.
  connect(p->txtLoopScale, &QLineEdit::editingFinished, this, [&e] { e.commitLoopScale(); });
  connect(p->TxtDac, &QLineEdit::textEdited, this,
          [&e](const QString& t) { e.typeDacOffset(t.toStdString()); });
  connect(p->VSDac, &QScrollBar::valueChanged, this, [&e](int value) { e.moveDacOffset(value); });
  connect(p->ComDDir, &QPushButton::clicked, this, [&e] { e.toggleDacOffsetSign(); });
  // An edit in any of the four commutation entries sends all four current texts together, so the
  // engine always receives the full set.
  auto page7 = [&e, p] {
    e.editPage7(p->UnitsPerCommText->text().toStdString(), p->CtsPerUnitText->text().toStdString(),
                p->CtsPerRevText->text().toStdString(), p->UserDefPolesText->text().toStdString());
  };
  for (QLineEdit* edit : {p->UnitsPerCommText, p->CtsPerUnitText, p->CtsPerRevText, p->UserDefPolesText})
    connect(edit, &QLineEdit::textEdited, this, page7);
}

// The blockers live in the vector until return, so the listed widgets stay silent through every
// render step and runTimers().
void WizardPageBinder::render() {
  std::vector<QSignalBlocker> blockers;
  for (QObject* source :
       std::initializer_list<QObject*>{m_panels->rotary, m_panels->AutoDetectPolesRButton, m_panels->VSDac})
    blockers.emplace_back(source);
  for (QCheckBox* box : m_panels->eJumpers) blockers.emplace_back(box);
  renderPanels();
  renderControls();
  renderStatus();
  renderHoming();
  runTimers();
}

// Four labels carry a colour through setLabel(), and the rest are plain text. Label14 and LabelPos
// sit on the encoder and DAC offset panels, yet they are refreshed here on each tick that reports
// a change.
void WizardPageBinder::renderStatus() {
  const wizard::StatusLabels& l = m_engine.statusMonitor().labels();
  auto* p = m_panels;
  p->lblIX25->setText(q(l.lblIX25));
  setLabel(p->PosLim, l.PosLim);
  setLabel(p->NegLim, l.NegLim);
  setLabel(p->HMFlag, l.HMFlag);
  setLabel(p->AmpFltChk, l.AmpFltChk);
  p->Label14->setText(q(l.Label14));
  p->LabelPos->setText(q(l.LabelPos));
}

// Each combo is refilled only when its items changed, then set to the engine's index.
// setCurrentIndex does not emit activated, so no homing call comes back. FlagsLabel is enabled
// together with FlagsCombo.
void WizardPageBinder::renderHoming() {
  const wizard::HomingControls& h = m_engine.homing().controls();
  auto* p = m_panels;
  setItems(p->FlagCombo_1, h.flagItems);
  p->FlagCombo_1->setCurrentIndex(h.flagIndex);
  setItems(p->CaptureCombo, h.captureItems);
  p->CaptureCombo->setCurrentIndex(h.captureIndex);
  setItems(p->FlagsCombo, h.flagSelectItems);
  p->FlagsCombo->setCurrentIndex(h.flagSelectIndex);
  p->FlagsCombo->setEnabled(h.flagSelectEnabled);
  p->FlagsLabel->setEnabled(h.flagSelectEnabled);
  p->LabelFlag->setText(q(h.LabelFlag));
  setText(p->txtHome, h.txtHome);
  p->ComDir->setText(q(h.ComDir));
  p->cmdHome->setText(q(h.cmdHome));
}

// A negative page hides every panel. Otherwise a panel is shown only when the frame lists its id.
// The system panel can be visible yet disabled.
void WizardPageBinder::renderPanels() {
  const wizard::PageFrame& f = m_engine.frame();
  for (const auto& [id, widget] : m_panels->panels())
    widget->setVisible(f.page >= 0 && f.panels.count(id) > 0);
  m_panels->panel(wizard::Panel::SSPSystem)->setEnabled(f.systemPanelEnabled);
}

// Pushes the whole PageControls state in one pass. Option groups go through check(), so an option
// id with no matching button leaves that group unchecked.
void WizardPageBinder::renderControls() {
  const wizard::PageControls& c = m_engine.controls();
  auto* p = m_panels;
  check(p->phaseClock, c.servoClock.phaseClockOption);
  for (size_t i = 0; i < p->eJumpers.size(); ++i) p->eJumpers[i]->setChecked(c.servoClock.eJumperTicked[i]);
  p->lbl_I10->setText(q(c.servoClock.lbl_I10));
  p->lbl_SIT->setText(q(c.servoClock.lbl_SIT));
  check(p->systemType, c.system.systemOption);
  check(p->expansion, c.system.expansionOption);
  check(p->motorType, c.motorType.motorTypeOption);
  p->rotary->setChecked(c.motorType.rotary);
  // Both buttons are set explicitly, so the pair stays consistent even while Linear is hidden.
  p->linear->setChecked(!c.motorType.rotary);
  p->linear->setVisible(c.motorType.linearVisible);
  check(p->dac, c.dac.dacOption);
  enableOnly(p->dac, c.dac.enabledDacs);
  p->lblIx02->setText(q(c.dac.lblIx02));
  check(p->dacPair, c.dac.dacPairOption);
  enableOnly(p->dacPair, c.dac.enabledPairs);
  p->LblDacPair->setText(q(c.dac.LblDacPair));
  setItems(p->FlagCombo, c.flags.flagComboItems);
  p->FlagCombo->setCurrentIndex(c.flags.flagIndex);
  check(p->ampFault, c.flags.ampFaultOption);
  check(p->ampEnable, c.flags.ampEnableOption);
  check(p->killOption, c.flags.killOption);
  check(p->posLimits, c.flags.posLimOption);
  check(p->encoder, c.encoder.encoderOption);
  enableOnly(p->encoder, c.encoder.enabledEncoders);
  p->LblEnc->setText(q(c.encoder.LblEnc));
  p->lblcomdcd->setText(q(c.quadrature.lblcomdcd));
  p->Label8->setText(q(c.encoder.Label8));
  check(p->quadrature, c.quadrature.quadOption);
  // The quadrature group also holds the open loop move panel's three buttons, so all six are
  // enabled or disabled together.
  for (QAbstractButton* b : p->quadrature->buttons()) b->setEnabled(c.quadrature.quadEnabled);
  p->lbli900->setText(q(c.quadrature.lbli900));
  p->lblLoopScale->setText(q(c.loopScale.lblLoopScale));
  setText(p->txtLoopScale, c.loopScale.txtLoopScale);
  check(p->units, c.commutationSize.unitsOption);
  p->UnitsLabel->setText(q(c.commutationSize.UnitsLabel));
  // UnitsFrame is stored as a QWidget but built as a QGroupBox, so the cast lets its title follow
  // the engine's units.
  static_cast<QGroupBox*>(p->UnitsFrame)->setTitle(q(c.commutationSize.UnitsFrame));
  setText(p->UnitsPerCommText, c.commutationSize.UnitsPerCommText);
  setText(p->CtsPerUnitText, c.commutationSize.CtsPerUnitText);
  setText(p->CtsPerRevText, c.commutationSize.CtsPerRevText);
  p->TimesLabel->setText(q(c.commutationSize.TimesLabel));
  p->AutoDetectPolesRButton->setChecked(c.commutationSize.autoDetectPoles);
  p->polesFrame->setEnabled(!c.commutationSize.autoDetectPoles);
  check(p->poles, c.commutationSize.polesOption);
  p->UserDefPolesText->setVisible(c.commutationSize.userDefPolesVisible);
  p->userDefPolesLabel->setVisible(c.commutationSize.userDefPolesVisible);
  setText(p->UserDefPolesText, c.commutationSize.UserDefPolesText);
  check(p->commFeedback, c.phaseSensor.commFbOption);
  // The resolver channel list is filled only while the combo is still empty, that is on the first
  // render. Later renders leave it as it is.
  if (p->ResChnCombo->count() == 0)
    for (const auto& item : c.resolver.resChnItems) p->ResChnCombo->addItem(q(item));
  p->zLabel->setText(q(c.feedbackSensor.zLabel));
  check(p->feedbackSensor, c.feedbackSensor.posFbOption);
  setText(p->TxtDac, c.dacOffset.TxtDac);
  p->ComDDir->setText(q(c.dacOffset.ComDDir));
  // QScrollBar clamps the value to its range, and this write reaches no handler because render()
  // blocks VSDac.
  p->VSDac->setValue(static_cast<int>(c.dacOffset.VSDac));
  p->LblDac->setText(q(c.dacOffset.LblDac));
  p->LblDacVol->setText(q(c.dacOffset.LblDacVol));
  setText(p->StepSzTxT, c.dacOffset.StepSzTxT);
}

}  // namespace kelvane::app
