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

QString q(const std::string& text) {
  return QString::fromStdString(text);
}

void check(QButtonGroup* group, int id) {
  if (QAbstractButton* button = group->button(id)) {
    button->setChecked(true);
  } else if (QAbstractButton* checked = group->checkedButton()) {
    group->setExclusive(false);
    checked->setChecked(false);
    group->setExclusive(true);
  }
}

// Options of channels the system lacks are disabled.
void enableOnly(QButtonGroup* group, const std::vector<int>& ids) {
  for (QAbstractButton* button : group->buttons())
    button->setEnabled(std::find(ids.begin(), ids.end(), group->id(button)) != ids.end());
}

void setText(QLineEdit* edit, const std::string& text) {
  if (edit->text() != q(text)) edit->setText(q(text));
}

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

void setItems(QComboBox* combo, const std::vector<std::string>& items) {
  bool same = combo->count() == static_cast<int>(items.size());
  for (int i = 0; same && i < combo->count(); ++i)
    same = combo->itemText(i) == q(items[static_cast<size_t>(i)]);
  if (same) return;
  combo->clear();
  for (const auto& item : items) combo->addItem(q(item));
}

}  // namespace

WizardPageBinder::WizardPageBinder(WizardPanels* panels, wizard::WizardEngine& engine, QObject* parent)
    : QObject(parent), m_panels(panels), m_engine(engine) {
  using wizard::PageTimer;
  for (PageTimer t : {PageTimer::Timer1, PageTimer::Timer2, PageTimer::Timer3, PageTimer::Timer4,
                      PageTimer::TimerPosition}) {
    auto* timer = new QTimer(this);
    timer->setInterval(wizard::timerIntervalMs(t));
    connect(timer, &QTimer::timeout, this, [this, t] { tick(t); });
    m_timers[t] = timer;
  }
  connectControls();
  connectHoming();
}

void WizardPageBinder::tick(wizard::PageTimer timer) {
  if (m_engine.statusMonitor().tick(timer)) {
    renderStatus();
    renderHoming();
  }
}

void WizardPageBinder::runTimers() {
  const auto& running = m_engine.frame().timers;
  for (auto& [id, timer] : m_timers) {
    const bool wanted = m_engine.frame().page >= 0 && running.count(id) > 0;
    if (wanted && !timer->isActive()) timer->start();
    if (!wanted && timer->isActive()) timer->stop();
  }
}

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
  for (size_t i = 0; i < p->eJumpers.size(); ++i) {
    connect(p->eJumpers[i], &QCheckBox::toggled, this,
            [&e, i](bool on) { e.toggleEJumper(static_cast<int>(i), on); });
  }
  connect(p->rotary, &QAbstractButton::toggled, this, [&e](bool on) { e.selectRotary(on); });
  connect(p->FlagCombo, &QComboBox::activated, this, [&e](int index) { e.selectFlagChannel(index); });
  connect(p->AutoDetectPolesRButton, &QCheckBox::toggled, this, [&e](bool on) { e.setAutoDetectPoles(on); });
  connect(p->txtLoopScale, &QLineEdit::textEdited, this,
          [&e](const QString& t) { e.editLoopScale(t.toStdString()); });
  connect(p->txtLoopScale, &QLineEdit::editingFinished, this, [&e] { e.commitLoopScale(); });
  connect(p->TxtDac, &QLineEdit::textEdited, this,
          [&e](const QString& t) { e.typeDacOffset(t.toStdString()); });
  connect(p->VSDac, &QScrollBar::valueChanged, this, [&e](int value) { e.moveDacOffset(value); });
  connect(p->ComDDir, &QPushButton::clicked, this, [&e] { e.toggleDacOffsetSign(); });
  auto page7 = [&e, p] {
    e.editPage7(p->UnitsPerCommText->text().toStdString(), p->CtsPerUnitText->text().toStdString(),
                p->CtsPerRevText->text().toStdString(), p->UserDefPolesText->text().toStdString());
  };
  for (QLineEdit* edit : {p->UnitsPerCommText, p->CtsPerUnitText, p->CtsPerRevText, p->UserDefPolesText})
    connect(edit, &QLineEdit::textEdited, this, page7);
}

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

void WizardPageBinder::renderHoming() {
  const wizard::HomingControls& h = m_engine.homing().controls();
  auto* p = m_panels;
  setItems(p->FlagCombo_1, h.flagItems);
  p->FlagCombo_1->setCurrentIndex(m_engine.controls().flagIndex);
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

void WizardPageBinder::renderPanels() {
  const wizard::PageFrame& f = m_engine.frame();
  for (const auto& [id, widget] : m_panels->panels())
    widget->setVisible(f.page >= 0 && f.panels.count(id) > 0);
  m_panels->panel(wizard::Panel::SSPSystem)->setEnabled(f.systemPanelEnabled);
}

void WizardPageBinder::renderControls() {
  const wizard::PageControls& c = m_engine.controls();
  auto* p = m_panels;
  check(p->phaseClock, c.phaseClockOption);
  for (size_t i = 0; i < p->eJumpers.size(); ++i) p->eJumpers[i]->setChecked(c.eJumperTicked[i]);
  p->lbl_I10->setText(q(c.lbl_I10));
  p->lbl_SIT->setText(q(c.lbl_SIT));
  check(p->systemType, c.systemOption);
  check(p->expansion, c.expansionOption);
  check(p->motorType, c.motorTypeOption);
  p->rotary->setChecked(c.rotary);
  p->linear->setChecked(!c.rotary);
  p->linear->setVisible(c.linearVisible);
  check(p->dac, c.dacOption);
  enableOnly(p->dac, c.enabledDacs);
  p->lblIx02->setText(q(c.lblIx02));
  check(p->dacPair, c.dacPairOption);
  enableOnly(p->dacPair, c.enabledPairs);
  p->LblDacPair->setText(q(c.LblDacPair));
  setItems(p->FlagCombo, c.flagComboItems);
  p->FlagCombo->setCurrentIndex(c.flagIndex);
  check(p->ampFault, c.ampFaultOption);
  check(p->ampEnable, c.ampEnableOption);
  check(p->killOption, c.killOption);
  check(p->posLimits, c.posLimOption);
  check(p->encoder, c.encoderOption);
  enableOnly(p->encoder, c.enabledEncoders);
  p->LblEnc->setText(q(c.LblEnc));
  p->lblcomdcd->setText(q(c.lblcomdcd));
  p->Label8->setText(q(c.Label8));
  check(p->quadrature, c.quadOption);
  for (QAbstractButton* b : p->quadrature->buttons()) b->setEnabled(c.quadEnabled);
  p->lbli900->setText(q(c.lbli900));
  p->lblLoopScale->setText(q(c.lblLoopScale));
  setText(p->txtLoopScale, c.txtLoopScale);
  check(p->units, c.unitsOption);
  p->UnitsLabel->setText(q(c.UnitsLabel));
  static_cast<QGroupBox*>(p->UnitsFrame)->setTitle(q(c.UnitsFrame));
  setText(p->UnitsPerCommText, c.UnitsPerCommText);
  setText(p->CtsPerUnitText, c.CtsPerUnitText);
  setText(p->CtsPerRevText, c.CtsPerRevText);
  p->TimesLabel->setText(q(c.TimesLabel));
  p->AutoDetectPolesRButton->setChecked(c.autoDetectPoles);
  p->polesFrame->setEnabled(!c.autoDetectPoles);
  check(p->poles, c.polesOption);
  p->UserDefPolesText->setVisible(c.userDefPolesVisible);
  p->userDefPolesLabel->setVisible(c.userDefPolesVisible);
  setText(p->UserDefPolesText, c.UserDefPolesText);
  check(p->commFeedback, c.commFbOption);
  if (p->ResChnCombo->count() == 0)
    for (const auto& item : c.resChnItems) p->ResChnCombo->addItem(q(item));
  p->zLabel->setText(q(c.zLabel));
  check(p->feedbackSensor, c.posFbOption);
  setText(p->TxtDac, c.TxtDac);
  p->ComDDir->setText(q(c.ComDDir));
  p->VSDac->setValue(static_cast<int>(c.VSDac));
  p->LblDac->setText(q(c.LblDac));
  p->LblDacVol->setText(q(c.LblDacVol));
  setText(p->StepSzTxT, c.StepSzTxT);
}

}  // namespace kelvane::app
