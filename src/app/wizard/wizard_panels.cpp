/*
 * Builds the widget tree for the wizard's pages: a vertical stack of group-box panels, each
 * recorded in m_panels under a wizard::Panel id, with a stop button below them. Each build step
 * creates its panels through addPanel() and stores, as public members, the controls the binder
 * later reads, writes and connects. Option buttons sit in QButtonGroups whose ids are the option
 * values the binder passes to check() and to the engine's handlers. Every panel starts hidden, and
 * the binder's renderPanels() shows those the engine's frame lists. buildEncoders() must run
 * before buildTestsAndTuning(), because the latter adds buttons to the quadrature group the former
 * creates.
 */
#include "app/wizard/wizard_panels.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <tuple>
#include <utility>

namespace kelvane::app {
namespace {

using wizard::Panel;

// A group of option buttons named like a control array ("DACRButton_3"), laid out in `columns` columns.
QButtonGroup* addOptions(QWidget* parent, QGridLayout* grid, const char* name, const QStringList& captions,
                         const QList<int>& ids, int columns, int firstRow = 0) {
  // The group is parented to the panel, not to a layout. Caption i gets id ids[i], so ids must
  // have at least as many entries as captions. Buttons fill the grid row by row: with 4 columns,
  // button i=5 lands in row firstRow+1, column 1.
  auto* group = new QButtonGroup(parent);
  group->setObjectName(name);
  for (int i = 0; i < captions.size(); ++i) {
    auto* button = new QRadioButton(captions[i], parent);
    // Example: name DACRButton with id 3 gives the object name DACRButton_3.
    button->setObjectName(QString("%1_%2").arg(name).arg(ids[i]));
    group->addButton(button, ids[i]);
    grid->addWidget(button, firstRow + i / columns, i % columns);
  }
  return group;
}

// Consecutive ids from first: range(0, 5) gives 0,1,2,3,4, and a count of 0 gives an empty list.
QList<int> range(int first, int count) {
  QList<int> ids;
  for (int i = 0; i < count; ++i) ids << first + i;
  return ids;
}

// The label word-wraps by default. Callers switch wrapping off for labels that share a row.
QLabel* addLabel(QWidget* parent, QLayout* layout, const char* name, const QString& text = {}) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setWordWrap(true);
  layout->addWidget(label);
  return label;
}

// The caption goes in column 0 and the edit in column 1 of the given row. Only the edit is named
// and returned; the caption label is not kept.
QLineEdit* addEntry(QWidget* parent, QGridLayout* grid, int row, const QString& caption, const char* name,
                    const QString& text = {}) {
  grid->addWidget(new QLabel(caption, parent), row, 0);
  auto* edit = new QLineEdit(text, parent);
  edit->setObjectName(name);
  edit->setMaximumWidth(140);
  grid->addWidget(edit, row, 1);
  return edit;
}

// A button whose action belongs to a tool that is not part of the program yet: shown, but never pretending.
QPushButton* addPendingButton(QWidget* parent, QLayout* layout, const char* name, const QString& caption) {
  // The button starts disabled, with a tooltip saying why. No caller in this file keeps the
  // returned pointer.
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  button->setEnabled(false);
  button->setToolTip(QObject::tr("Not available in this version"));
  layout->addWidget(button);
  return button;
}

// numbered("DAC ", 1, 16) gives "DAC 1" through "DAC 16"; the prefix carries its own trailing
// space.
QStringList numbered(const QString& prefix, int first, int count) {
  QStringList out;
  for (int i = 0; i < count; ++i) out << prefix + QString::number(first + i);
  return out;
}

}  // namespace

// Panels are appended to the vertical layout in build order, which is their top-to-bottom order.
// The stretch after them pushes the stop row to the bottom.
WizardPanels::WizardPanels(QWidget* parent) : QWidget(parent) {
  setObjectName("WizardPanels");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  buildSystem();
  buildServoClock();
  buildMotorType();
  buildDacs();
  buildFlags();
  buildEncoders();
  buildCommutation();
  buildPhasing();
  buildFeedback();
  buildDacOffset();
  buildTestsAndTuning();
  buildHoming();
  layout->addStretch(1);
  // The stop picture: kills every motor, on every page.
  auto* stopRow = new QHBoxLayout;
  stopRow->addStretch(1);
  // The stop button is not in m_panels, so hiding panels never hides it. The binder connects its
  // click to the engine's stopPicture().
  Image1 = new QToolButton(this);
  Image1->setObjectName("Image1");
  Image1->setIcon(QIcon(QStringLiteral(":/icons/stop.png")));
  Image1->setIconSize(QSize(40, 40));
  Image1->setAutoRaise(true);
  Image1->setToolTip(tr("Kill all motors (Ctrl+K)"));
  stopRow->addWidget(Image1);
  layout->addLayout(stopRow);
  // Every panel starts hidden, so nothing shows until a page frame lists it.
  for (auto& [id, widget] : m_panels) widget->hide();
}

// The group box gets the given object name, goes to the end of the main layout and is recorded
// under its id, so panel(id) can reach it later.
QWidget* WizardPanels::addPanel(Panel id, const char* name, const QString& title) {
  auto* box = new QGroupBox(title, this);
  box->setObjectName(name);
  layout()->addWidget(box);
  m_panels[id] = box;
  return box;
}

void WizardPanels::buildSystem() {
  QWidget* p = addPanel(Panel::SSPSystem, "SSPSystem", tr("System description"));
  auto* grid = new QGridLayout(p);
  // Board options take ids 1 to 4 in two columns on rows 0 and 1. Expansion options take ids 0 to
  // 2 in three columns starting at row 2, just below.
  systemType = addOptions(p, grid, "SSPtype",
                          {tr("Two-axis compact board"), tr("Four-axis board"), tr("Four-axis board (bus)"),
                           tr("Eight-axis board")},
                          {1, 2, 3, 4}, 2);
  expansion =
      addOptions(p, grid, "optACC24",
                 {tr("No AXB-16"), tr("AXB-16 (channels 9 to 12)"), tr("AXB-16 Option 1 (channels 9 to 16)")},
                 {0, 1, 2}, 3, 2);
}

void WizardPanels::buildServoClock() {
  QWidget* p = addPanel(Panel::SSSerClk, "SSSerClk", tr("Servo clock"));
  auto* grid = new QGridLayout(p);
  // Five clock options with ids 0 to 4 stack in column 0. The jumper boxes take column 1, and the
  // two labels take column 2.
  phaseClock = addOptions(p, grid, "SSOption1",
                          {"2.258824 kHz", "4.517647 kHz", "9.035294 kHz", "18.070588 kHz", "36.141176 kHz"},
                          range(0, 5), 1);
  for (int i = 0; i < 4; ++i) {
    // Index i is captioned E(i+3): index 0 is E3 and index 3 is E6. The binder reports toggles by
    // this same index.
    eJumpers[static_cast<size_t>(i)] = new QCheckBox(QString("E%1").arg(i + 3), p);
    eJumpers[static_cast<size_t>(i)]->setObjectName(QString("SSCE%1").arg(i + 3));
    grid->addWidget(eJumpers[static_cast<size_t>(i)], i, 1);
  }
  lbl_I10 = new QLabel(p);
  lbl_I10->setObjectName("lbl_I10");
  lbl_SIT = new QLabel(p);
  lbl_SIT->setObjectName("lbl_SIT");
  grid->addWidget(lbl_I10, 0, 2);
  grid->addWidget(new QLabel(tr("Servo interrupt time (usec):"), p), 1, 2);
  grid->addWidget(lbl_SIT, 2, 2);
}

void WizardPanels::buildMotorType() {
  QWidget* p = addPanel(Panel::MtrTypePanel, "MtrTypePanel", tr("Motor type"));
  auto* grid = new QGridLayout(p);
  // Motor type ids start at 1: DC brush is 1 and AC induction is 3.
  motorType =
      addOptions(p, grid, "MtrTypeRadioButton",
                 {"DC Brush            ( + - 10 volts)", "DC - Brushless", "AC - Induction"}, {1, 2, 3}, 1);
  // Rotary and Linear are in no QButtonGroup. As sibling radio buttons in one frame, Qt's default
  // auto-exclusivity makes them a pair. The frame spans rows 0 to 2 in column 1, beside the motor
  // type options.
  auto* frame = new QGroupBox("This motor is:", p);
  auto* row = new QVBoxLayout(frame);
  rotary = new QRadioButton("Rotary", frame);
  rotary->setObjectName("RotaryMtrRButton");
  linear = new QRadioButton("Linear", frame);
  linear->setObjectName("LinearMtrRButton");
  row->addWidget(rotary);
  row->addWidget(linear);
  grid->addWidget(frame, 0, 1, 3, 1);
}

void WizardPanels::buildDacs() {
  QWidget* single = addPanel(Panel::DACChannelPanel, "DACChannelPanel", tr("DAC output channel"));
  auto* grid = new QGridLayout(single);
  // Sixteen channels fill a 4 by 4 grid with ids 0 to 15, so each caption number is the id plus 1.
  // The label spans row 4.
  dac = addOptions(single, grid, "DACRButton", numbered("DAC ", 1, 16), range(0, 16), 4);
  lblIx02 = new QLabel(single);
  lblIx02->setObjectName("lblIx02");
  grid->addWidget(lblIx02, 4, 0, 1, 4);

  QWidget* pairs = addPanel(Panel::SSPDacPair, "SSPDacPair", tr("DAC output pair"));
  auto* pairGrid = new QGridLayout(pairs);
  QStringList captions;
  // Pair i covers DAC 2i+1 and 2i+2: i=0 is DAC 1 and 2, and i=7 is DAC 15 and 16. The eight pairs
  // take ids 0 to 7 in two rows of four.
  for (int i = 0; i < 8; ++i) captions << QString("DAC %1 and %2").arg(2 * i + 1).arg(2 * i + 2);
  dacPair = addOptions(pairs, pairGrid, "OpDACP", captions, range(0, 8), 4);
  LblDacPair = new QLabel(pairs);
  LblDacPair->setObjectName("LblDacPair");
  pairGrid->addWidget(LblDacPair, 2, 0, 1, 4);
}

void WizardPanels::buildFlags() {
  QWidget* p = addPanel(Panel::AmpFaultPanel, "AmpFaultPanel", tr("Flags"));
  auto* grid = new QGridLayout(p);
  grid->addWidget(new QLabel(tr("Flag input channel:"), p), 0, 0);
  FlagCombo = new QComboBox(p);
  FlagCombo->setObjectName("FlagCombo");
  grid->addWidget(FlagCombo, 0, 1);
  // Each option group gets its own titled box in row 1 of the flags grid, at the given column. Its
  // ids run from 0 to its caption count minus 1, stacked in one column.
  auto group = [&](const char* name, const QString& title, const QStringList& captions, int column) {
    auto* box = new QGroupBox(title, p);
    auto* g = new QGridLayout(box);
    grid->addWidget(box, 1, column);
    return addOptions(box, g, name, captions, range(0, static_cast<int>(captions.size())), 1);
  };
  ampFault = group("AFaultRButton", tr("Amp Fault"), {"High", "Low", "Neither"}, 0);
  ampEnable = group("AmpEnaRButton", tr("Amp Enable"), {tr("Use"), tr("Do not use")}, 1);
  killOption = group("KillOptRButton", tr("On fault kill"),
                     {"Only this motor", "Coordinate  System", "All motors"}, 2);
  posLimits = group("PosLimRButton", tr("Position limits"), {tr("Use"), tr("Do not use")}, 3);

  // These labels start empty. Their texts and colours come from the status monitor through the
  // binder's renderStatus().
  QWidget* status = addPanel(Panel::TestForFlag, "TestForFlag", tr("Flag status"));
  auto* column = new QVBoxLayout(status);
  lblIX25 = addLabel(status, column, "lblIX25");
  PosLim = addLabel(status, column, "PosLim");
  NegLim = addLabel(status, column, "NegLim");
  HMFlag = addLabel(status, column, "HMFlag");
  AmpFltChk = addLabel(status, column, "AmpFltChk");
}

void WizardPanels::buildEncoders() {
  QWidget* p = addPanel(Panel::EncoderPanel, "EncoderPanel", tr("Encoder channel"));
  auto* grid = new QGridLayout(p);
  // Same layout as the DAC channels: ids 0 to 15, four columns, with the labels on row 4.
  encoder = addOptions(p, grid, "EncoderRButton", numbered("Encoder ", 1, 16), range(0, 16), 4);
  auto* labels = new QHBoxLayout;
  grid->addLayout(labels, 4, 0, 1, 4);
  LblEnc = addLabel(p, labels, "LblEnc");
  Label8 = addLabel(p, labels, "Label8");
  Label14 = addLabel(p, labels, "Label14");
  // Wrapping is switched off again because the three labels share a single row.
  for (QLabel* label : {LblEnc, Label8, Label14}) label->setWordWrap(false);

  QWidget* com = addPanel(Panel::SSPCom, "SSPCom", tr("Quadrature decode"));
  auto* comGrid = new QGridLayout(com);
  // The quadrature group is parented to WizardPanels rather than to this panel, because it also
  // holds the open loop move panel's buttons. Here x1, x2 and x4 get ids 3 to 5, named
  // QuadRButton_3 to QuadRButton_5.
  quadrature = new QButtonGroup(this);
  quadrature->setObjectName("QuadRButton");
  const QStringList caption{"x1", "x2", "x4"};
  for (int i = 0; i < 3; ++i) {
    auto* b = new QRadioButton(caption[i], com);
    b->setObjectName(QString("QuadRButton_%1").arg(i + 3));
    quadrature->addButton(b, i + 3);
    comGrid->addWidget(b, 0, i);
  }
  lblcomdcd = new QLabel(com);
  lblcomdcd->setObjectName("lblcomdcd");
  comGrid->addWidget(lblcomdcd, 1, 0, 1, 3);

  // Label and entry share one row, and the stretch keeps them at the left.
  QWidget* scale = addPanel(Panel::Frame6, "Frame6", tr("Loop scale factor"));
  auto* row = new QHBoxLayout(scale);
  lblLoopScale = addLabel(scale, row, "lblLoopScale");
  lblLoopScale->setWordWrap(false);
  txtLoopScale = new QLineEdit(scale);
  txtLoopScale->setObjectName("txtLoopScale");
  txtLoopScale->setMaximumWidth(120);
  row->addWidget(txtLoopScale);
  row->addStretch(1);
}

void WizardPanels::buildCommutation() {
  QWidget* six = addPanel(Panel::SixTestPanel, "SixTestPanel", tr("Six-step test"));
  auto* grid = new QGridLayout(six);
  // Six magnitude options with ids 0 to 5 fill rows 0 and 1 in three columns. The two entries
  // follow on rows 2 and 3.
  sixTestMagnitude = addOptions(six, grid, "sixTestRadioButton",
                                {" 1%", " 2%", " 5%", " 7%", " 10%", "User defined:"}, range(0, 6), 3);
  MagText = addEntry(six, grid, 2, tr("Magnitude (%):"), "MagText");
  // The time entry starts at 1000, and the "(default)" note sits beside it in column 2.
  PhaseTimeTxt = addEntry(six, grid, 3, tr("Time per test (msec):"), "PhaseTimeTxt", "1000");
  grid->addWidget(new QLabel("(default)", six), 3, 2);

  QWidget* lin = addPanel(Panel::LinMtrCommPanel, "LinMtrCommPanel", tr("Linear motor"));
  auto* linGrid = new QGridLayout(lin);
  // Inches is id 0 and mm is id 1, side by side on row 0.
  units = addOptions(lin, linGrid, "UnitsRButton", {"inches", "mm"}, {0, 1}, 2);
  UnitsPerCommText = addEntry(lin, linGrid, 1, "Length per pole pair is:", "UnitsPerCommText");
  UnitsLabel = new QLabel("inches", lin);
  UnitsLabel->setObjectName("UnitsLabel");
  linGrid->addWidget(UnitsLabel, 1, 2);
  auto* unitsFrame = new QGroupBox("Counts per inch are:", lin);
  unitsFrame->setObjectName("UnitsFrame");
  // Kept as a plain QWidget member; the binder casts it back to QGroupBox to retitle it when the
  // units change.
  UnitsFrame = unitsFrame;
  auto* unitsRow = new QHBoxLayout(unitsFrame);
  CtsPerUnitText = new QLineEdit(unitsFrame);
  CtsPerUnitText->setObjectName("CtsPerUnitText");
  unitsRow->addWidget(CtsPerUnitText);
  linGrid->addWidget(unitsFrame, 2, 0, 1, 3);

  QWidget* rot = addPanel(Panel::RotMtrCommPanel, "RotMtrCommPanel", tr("Rotary motor"));
  auto* rotGrid = new QGridLayout(rot);
  CtsPerRevText = addEntry(rot, rotGrid, 0, tr("Counts per revolution:"), "CtsPerRevText");
  TimesLabel = new QLabel(rot);
  TimesLabel->setObjectName("TimesLabel");
  rotGrid->addWidget(TimesLabel, 0, 2);
  // While this box is ticked, the binder disables polesFrame, so the pole options cannot be picked
  // by hand.
  AutoDetectPolesRButton = new QCheckBox("Auto-detect the number of poles for me", rot);
  AutoDetectPolesRButton->setObjectName("AutoDetectPolesRButton");
  rotGrid->addWidget(AutoDetectPolesRButton, 1, 0, 1, 3);
  auto* polesBox = new QGroupBox(tr("Number of poles"), rot);
  polesFrame = polesBox;
  auto* polesGrid = new QGridLayout(polesBox);
  // Five pole options with ids 0 to 4 sit on one row. The user-defined entry and its label go
  // under the last two columns on row 1, and the binder shows them only when the engine asks.
  poles = addOptions(polesBox, polesGrid, "PolesRButton",
                     {"2 poles", "4 poles", "6 poles", "8 poles", "User defined:"}, range(0, 5), 5);
  userDefPolesLabel = new QLabel(tr("Poles:"), polesBox);
  UserDefPolesText = new QLineEdit(polesBox);
  UserDefPolesText->setObjectName("UserDefPolesText");
  UserDefPolesText->setMaximumWidth(80);
  polesGrid->addWidget(userDefPolesLabel, 1, 3);
  polesGrid->addWidget(UserDefPolesText, 1, 4);
  rotGrid->addWidget(polesBox, 2, 0, 1, 3);
}

void WizardPanels::buildPhasing() {
  QWidget* phasing = addPanel(Panel::PhasingPanel, "PhasingPanel", tr("Phasing"));
  addPendingButton(phasing, new QHBoxLayout(phasing), "PhaseButton", "Phase This Motor");

  QWidget* apply = addPanel(Panel::ApplyPhasePanel, "ApplyPhasePanel", tr("Phase reference sensor"));
  auto* grid = new QGridLayout(apply);
  commFeedback =
      addOptions(apply, grid, "CommFBSensorRButton", {"&Resolver", "&Incremental encoder"}, {0, 3}, 2);

  QWidget* slip = addPanel(Panel::SlipMagPanel, "SlipMagPanel", tr("Slip gain and magnetizing current"));
  auto* slipRow = new QHBoxLayout(slip);
  addPendingButton(slip, slipRow, "SlipGainButton", "Slip Gain Estimation");
  addPendingButton(slip, slipRow, "SlipTuneButton", "Slip Gain And Magnetizing Current Inter-Active Tuning");

  QWidget* resolver = addPanel(Panel::ResolverPanel, "ResolverPanel", tr("Resolver"));
  auto* rgrid = new QGridLayout(resolver);
  auto* uses = new QCheckBox("Are you using VEXA1's RDX-2?", resolver);
  uses->setObjectName("ResolverRButton");
  // This box starts ticked and is not stored as a member; only its object name identifies it.
  uses->setChecked(true);
  rgrid->addWidget(uses, 0, 0, 1, 8);
  rgrid->addWidget(new QLabel("...and my DIP switch setting is:", resolver), 1, 0, 1, 6);
  rgrid->addWidget(new QLabel("X = on", resolver), 1, 6, 1, 2);
  for (int i = 0; i < 8; ++i) {
    // Switch i is captioned i+1 and named SW1CButton_i, one per column of row 2.
    SW1CButton[static_cast<size_t>(i)] = new QCheckBox(QString::number(i + 1), resolver);
    SW1CButton[static_cast<size_t>(i)]->setObjectName(QString("SW1CButton_%1").arg(i));
    rgrid->addWidget(SW1CButton[static_cast<size_t>(i)], 2, i);
  }
  rgrid->addWidget(new QLabel("..also, I am using resolver channel:", resolver), 3, 0, 1, 5);
  ResChnCombo = new QComboBox(resolver);
  ResChnCombo->setObjectName("ResChnCombo");
  // Starts empty. renderControls() fills it from the engine the first time it finds it empty.
  rgrid->addWidget(ResChnCombo, 3, 5, 1, 3);
}

void WizardPanels::buildFeedback() {
  QWidget* p = addPanel(Panel::PosFBPanel, "PosFBPanel", tr("Feedback sensor"));
  auto* grid = new QGridLayout(p);
  zLabel = new QLabel(p);
  zLabel->setObjectName("zLabel");
  grid->addWidget(zLabel, 0, 0, 1, 3);
  feedbackSensor =
      addOptions(p, grid, "PosFBRButton",
                 {"&Incremental encoder", "&Resolver", tr("Interpolator board (IPX-4)")}, {0, 3, 4}, 1, 1);
}

void WizardPanels::buildDacOffset() {
  QWidget* p = addPanel(Panel::SSDac, "SSDac", tr("DAC offset"));
  auto* grid = new QGridLayout(p);
  ComDDir = new QPushButton("+", p);
  ComDDir->setObjectName("ComDDir");
  ComDDir->setMaximumWidth(40);
  grid->addWidget(ComDDir, 0, 0);
  TxtDac = new QLineEdit("0", p);
  TxtDac->setObjectName("TxtDac");
  TxtDac->setMaximumWidth(100);
  grid->addWidget(TxtDac, 0, 1);
  VSDac = new QScrollBar(Qt::Horizontal, p);
  VSDac->setObjectName("VSDac");
  // The range is symmetric about zero, so the middle of the bar is offset 0, and setValue clamps
  // anything beyond either end.
  VSDac->setRange(-10923, 10923);
  grid->addWidget(VSDac, 0, 2);
  LblDac = new QLabel(p);
  LblDac->setObjectName("LblDac");
  LblDacVol = new QLabel(p);
  LblDacVol->setObjectName("LblDacVol");
  grid->addWidget(LblDac, 1, 0, 1, 2);
  grid->addWidget(LblDacVol, 1, 2);
  // The position label lives on this panel, but renderStatus() writes it from the status monitor.
  LabelPos = new QLabel(p);
  LabelPos->setObjectName("LabelPos");
  grid->addWidget(new QLabel(tr("Motor position (cts):"), p), 2, 0, 1, 2);
  grid->addWidget(LabelPos, 2, 2);

  QWidget* cal = addPanel(Panel::SSPDac, "SSPDac", tr("Dac Bias Calibration"));
  auto* calGrid = new QGridLayout(cal);
  // Step size starts at 0.01 and the voltage limit at 1, and both stay in their entries until
  // edited.
  StepSzTxT = addEntry(cal, calGrid, 0, tr("Calibration step size (Volts)"), "StepSzTxT", "0.01");
  txtDACvolt = addEntry(cal, calGrid, 1, tr("Maximum DAC voltage limit (Volts)"), "txtDACvolt", "1");
  auto* buttons = new QHBoxLayout;
  calGrid->addLayout(buttons, 2, 0, 1, 2);
  addPendingButton(cal, buttons, "CalibrateButton", "Calibrate DAC");
  addPendingButton(cal, buttons, "CmdBiasTest", "Dac Bias Test");
}

void WizardPanels::buildTestsAndTuning() {
  QWidget* olm = addPanel(Panel::SSPOLM, "SSPOLM", tr("Open Loop Move"));
  auto* grid = new QGridLayout(olm);
  const QStringList caption{"x1", "x2", "x4"};
  for (int i = 0; i < 3; ++i) {
    auto* b = new QRadioButton(caption[i], olm);
    // These three take ids 0 to 2 in the group buildEncoders() created, so both panels share one
    // exclusive choice. Checking x2 here unchecks whichever of ids 3 to 5 was checked on the
    // quadrature panel.
    b->setObjectName(QString("QuadRButton_%1").arg(i));
    quadrature->addButton(b, i);
    grid->addWidget(b, 0, i);
  }
  lbli900 = new QLabel(olm);
  lbli900->setObjectName("lbli900");
  grid->addWidget(lbli900, 1, 0, 1, 3);
  auto* buttons = new QHBoxLayout;
  grid->addLayout(buttons, 2, 0, 1, 3);
  // Both open loop buttons are placeholders and stay disabled.
  addPendingButton(olm, buttons, "cmdOLM", "   Open Loop            Move");
  addPendingButton(olm, buttons, "cmdInvDir", "Invert Direction Decode");

  QWidget* tune = addPanel(Panel::PTunePanel, "PTunePanel", tr("Position loop tuning"));
  auto* row = new QHBoxLayout(tune);
  addPendingButton(tune, row, "InteractiveTuningButton", tr("Interactive Tuning"));
  addPendingButton(tune, row, "AutoTuningButton", tr("Auto-Tuning"));
}

void WizardPanels::buildHoming() {
  QWidget* capture = addPanel(Panel::CapturePanel, "CapturePanel", tr("Home capture"));
  auto* grid = new QGridLayout(capture);
  // Returns the caption label together with the combo, so a caller can keep the label when it must
  // be enabled alongside its combo.
  auto addCombo = [&](const char* name, const QString& caption, int row) {
    auto* label = new QLabel(caption, capture);
    grid->addWidget(label, row, 0);
    auto* combo = new QComboBox(capture);
    combo->setObjectName(name);
    grid->addWidget(combo, row, 1);
    return std::pair{label, combo};
  };
  FlagCombo_1 = addCombo("FlagCombo_1", tr("Flag channel:"), 0).second;
  CaptureCombo = addCombo("CaptureCombo", tr("Capture on:"), 1).second;
  // Only this combo's label is kept, because renderHoming() enables and disables it together with
  // FlagsCombo.
  std::tie(FlagsLabel, FlagsCombo) = addCombo("FlagsCombo", tr("Flag:"), 2);
  LabelFlag = new QLabel(capture);
  LabelFlag->setObjectName("LabelFlag");
  grid->addWidget(LabelFlag, 3, 0, 1, 2);

  QWidget* homing = addPanel(Panel::SSPHoming, "SSPHoming", tr("Homing"));
  auto* row = new QHBoxLayout(homing);
  // The + and "Home #1" captions are only starting texts; renderHoming() replaces them with the
  // engine's texts.
  ComDir = new QPushButton("+", homing);
  ComDir->setObjectName("ComDir");
  ComDir->setMaximumWidth(40);
  ComDir->setToolTip(tr("Homing direction"));
  row->addWidget(ComDir);
  row->addWidget(new QLabel(tr("Home Speed (cts/ms)"), homing));
  txtHome = new QLineEdit(homing);
  txtHome->setObjectName("txtHome");
  txtHome->setMaximumWidth(120);
  row->addWidget(txtHome);
  cmdHome = new QPushButton("Home #1", homing);
  cmdHome->setObjectName("cmdHome");
  row->addWidget(cmdHome);
  row->addStretch(1);
}

}  // namespace kelvane::app
