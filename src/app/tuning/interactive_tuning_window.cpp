/*
 * Builds the interactive tuning dialog around m_core, which is made from the link, a gather reader
 * and the plot window's data. The dialog holds a grid of gain fields, step and parabolic move
 * settings, gantry settings and a column of action buttons. Gain fields are committed to the core
 * one at a time as each edit finishes. Moves and button actions call the core and then render,
 * which copies grid values, colour, captions, move times, button enablement and kill state back.
 * activate runs when the window is built, each time it is shown and after a filter window closes,
 * refreshing the title and grid labels. m_tuned is set by successful commits, both implement
 * buttons and every move.
 */
#include "app/tuning/interactive_tuning_window.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "app/dialogs/window_placement.h"
#include "app/plot/gathered_data_plots.h"
#include "app/tuning/filter_window.h"
#include "app/tuning/tuning_widgets.h"
#include "link/controller_link.h"
#include "tuning/gain_ranges.h"

namespace kelvane::app {

namespace {

QLineEdit* field(QWidget* parent, const char* name, const QString& text = {}) {
  auto* edit = new QLineEdit(text, parent);
  edit->setObjectName(name);
  edit->setMaximumWidth(90);
  return edit;
}

QCheckBox* box(QWidget* parent, const char* name, const QString& caption) {
  auto* b = new QCheckBox(caption, parent);
  b->setObjectName(name);
  return b;
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  return b;
}

}  // namespace

InteractiveTuningWindow::InteractiveTuningWindow(link::ControllerLink& link, GatheredDataPlots& plots,
                                                 QWidget* parent)
    : QDialog(parent), m_link(link), m_reader(link), m_core(link, m_reader, plots.data()) {
  setObjectName("ISVTuneForm");
  // Modal to the windows it was opened from, not to the whole program: the plot window beside it takes input.
  setWindowModality(Qt::WindowModal);
  // The core's plot callback captures plots by reference, so the plot window must outlive this
  // window and its core.
  m_core.plot = [&plots](int32_t kind) { plots.plot(kind); };
  auto* outer = new QVBoxLayout(this);
  auto* layout = new QHBoxLayout;
  outer->addLayout(layout);

  // The gains grid: digits only; each field is written when its edit is committed (Enter or leaving it),
  // never per keystroke, so a gain on its way to 2000 never runs the axis at 2, 20 or 200.
  m_gainFrame = new QGroupBox("Original Gains", this);
  auto* grid = new QGridLayout(m_gainFrame);
  const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  for (int i = 0; i < tuning::kGridFields; ++i) {
    const auto index = static_cast<size_t>(i);
    m_labels[index] = new QLabel(m_gainFrame);
    // All grid fields share the object name "IvarText"; the "index" and "tag" properties are what
    // tell them apart.
    m_grid[index] = field(m_gainFrame, "IvarText");
    m_grid[index]->setProperty("index", i);
    m_grid[index]->setProperty("tag", tuning::kGridSuffixes[index]);
    m_grid[index]->setFont(fixed);
    m_grid[index]->setMinimumWidth(100);
    // Digits only, and a leading minus in the fields the controller takes signed (the range says why a value
    // is refused when it is committed).
    const QString pattern =
        tuning::gainRange(tuning::kGridSuffixes[index])->signedValue() ? "-?[0-9]*" : "[0-9]*";
    m_grid[index]->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), m_grid[index]));
    grid->addWidget(m_labels[index], i, 0);
    grid->addWidget(m_grid[index], i, 1);
    connect(m_grid[index], &QLineEdit::editingFinished, this, [this, i] {
      const auto idx = static_cast<size_t>(i);
      // An untouched field reports no modification, so tabbing through it writes nothing. Clearing
      // the flag before committing keeps a second editingFinished, such as Enter followed by
      // leaving the field, from committing the same value again.
      if (!m_grid[idx]->isModified()) return;
      m_grid[idx]->setModified(false);
      // On refusal the field reverts to the core's current value instead of keeping the rejected
      // text.
      if (m_core.commitGridField(i, ss(m_grid[idx]->text())))
        m_tuned = true;
      else
        m_grid[idx]->setText(qs(m_core.grid()[idx]));
    });
  }
  layout->addWidget(m_gainFrame);

  auto* right = new QVBoxLayout;
  auto* stepFrame = new QGroupBox("Step Move", this);
  auto* stepGrid = new QGridLayout(stepFrame);
  stepGrid->addWidget(new QLabel("Step size (cts):", stepFrame), 0, 0);
  m_stepSize = field(stepFrame, "StepSizeText", "1000");
  stepGrid->addWidget(m_stepSize, 0, 1);
  stepGrid->addWidget(new QLabel("Step time (ms):", stepFrame), 1, 0);
  m_stepTime = field(stepFrame, "StepTimeText", "500");
  stepGrid->addWidget(m_stepTime, 1, 1);
  m_stepOneWay = box(stepFrame, "Step1DirCButton", "Move in only one direction");
  m_showDac = box(stepFrame, "ShowDACCButton", "Show control effort (DAC)");
  m_step = button(stepFrame, "StepButton", "Do A &Step");
  stepGrid->addWidget(m_stepOneWay, 2, 0, 1, 2);
  stepGrid->addWidget(m_showDac, 3, 0, 1, 2);
  stepGrid->addWidget(m_step, 4, 0, 1, 2);
  right->addWidget(stepFrame);

  auto* paraFrame = new QGroupBox("Parabolic Move", this);
  auto* paraGrid = new QGridLayout(paraFrame);
  paraGrid->addWidget(new QLabel("Move size (cts):", paraFrame), 0, 0);
  m_moveSize = field(paraFrame, "MoveSizeText", "4000");
  paraGrid->addWidget(m_moveSize, 0, 1);
  paraGrid->addWidget(new QLabel("Move time (ms):", paraFrame), 1, 0);
  m_moveTime = field(paraFrame, "MoveTimeText", "500");
  paraGrid->addWidget(m_moveTime, 1, 1);
  m_paraOneWay = box(paraFrame, "Para1DirCButton", "Move in only one direction");
  paraGrid->addWidget(m_paraOneWay, 2, 0, 1, 2);
  // "&&" shows a single ampersand, because a lone "&" would mark an access key.
  const char* plots3[] = {"Show Position && FE", "Show Velocity && FE", "Show Acceleration && FE"};
  for (int i = 0; i < 3; ++i) {
    m_paraPlot[static_cast<size_t>(i)] = new QRadioButton(plots3[i], paraFrame);
    m_paraPlot[static_cast<size_t>(i)]->setObjectName("ParaPlotRButton");
    paraGrid->addWidget(m_paraPlot[static_cast<size_t>(i)], 3 + i, 0, 1, 2);
  }
  // Position is the default plot; readFields turns the checked button into a ParabolicPlot.
  m_paraPlot[0]->setChecked(true);
  m_parabolic = button(paraFrame, "ParabolicButton", "Do A &Parabolic");
  paraGrid->addWidget(m_parabolic, 6, 0, 1, 2);
  right->addWidget(paraFrame);

  auto* gantryFrame = new QGroupBox("Gantry motors tuning", this);
  auto* gantryGrid = new QGridLayout(gantryFrame);
  m_gantry =
      box(gantryFrame, "chkGantry",
          "Is this motor a part of a gantry system? Click the box if this is a part of a gantry system.");
  gantryGrid->addWidget(m_gantry, 0, 0, 1, 2);
  gantryGrid->addWidget(new QLabel("My second motor is motor #", gantryFrame), 1, 0);
  m_gantryMotor = field(gantryFrame, "txtGantry");
  gantryGrid->addWidget(m_gantryMotor, 1, 1);
  layout->addLayout(right);

  auto* buttons = new QVBoxLayout;
  m_toggle = button(this, "ToggleButton", "Implement A&uto Tune Gains");
  m_original = button(this, "ImplementOriginalButton", "Implement O&riginal Gains");
  auto* lowPass = button(this, "LPassButton", "&Low Pass filter setup");
  auto* notch = button(this, "NotchButton", "&Notch filter       setup");
  m_kill = makeKillButton(this, link, m_core.killToggle());
  m_exit = button(this, "CancelButton", "E&xit Tuning");
  // The kept runs of the session; without a history behind the window the buttons stay disabled.
  m_compare = button(this, "CompareRunsButton", "&Compare Runs...");
  m_compareBefore = button(this, "CompareBeforeButton", "Compare with &before tuning");
  for (QPushButton* b : {m_toggle, m_original, lowPass, notch, m_compare, m_compareBefore, m_kill, m_exit})
    buttons->addWidget(b);
  buttons->addStretch();
  layout->addLayout(buttons);
  outer->addWidget(gantryFrame);

  connect(m_step, &QPushButton::clicked, this, [this] { move(false); });
  connect(m_parabolic, &QPushButton::clicked, this, [this] { move(true); });
  connect(m_toggle, &QPushButton::clicked, this, [this] {
    m_core.implementAutoTuneGains();
    m_tuned = true;
    render();
  });
  connect(m_original, &QPushButton::clicked, this, [this] {
    m_core.implementOriginalGains();
    m_tuned = true;
    render();
  });
  connect(lowPass, &QPushButton::clicked, this, [this] {
    // Each filter window is a temporary modal dialog on the same link. activate afterwards
    // re-reads the title, labels and grid, so changes made there are shown.
    FilterWindow(m_link, tuning::FilterKind::LowPass, this).run();
    activate();
  });
  connect(notch, &QPushButton::clicked, this, [this] {
    FilterWindow(m_link, tuning::FilterKind::Notch, this).run();
    activate();
  });
  // The flag picks the comparison: false compares kept runs, true compares with the state before
  // tuning.
  connect(m_compare, &QPushButton::clicked, this, [this] {
    if (compareRuns) compareRuns(false);
  });
  connect(m_compareBefore, &QPushButton::clicked, this, [this] {
    if (compareRuns) compareRuns(true);
  });
  // The core's exit runs and is rendered before accept closes the dialog.
  connect(m_exit, &QPushButton::clicked, this, [this] {
    m_core.exit();
    render();
    accept();
  });
  // Activating here gives the window the core's state before it is first shown; showEvent
  // activates it again.
  activate();
}

// Callers pass the recommended and before-tuning gain columns; render then enables the buttons the
// core now allows.
void InteractiveTuningWindow::enableResultButtons(const tuning::GainColumn& recommended,
                                                  const tuning::GainColumn& before) {
  m_core.enableResultButtons(recommended, before);
  render();
}

void InteractiveTuningWindow::enableOriginalGains(const tuning::GainColumn& before) {
  m_core.enableOriginalGains(before);
  render();
}

int InteractiveTuningWindow::run() {
  centerOnScreen(*this);
  return exec();
}

void InteractiveTuningWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  activate();
}

void InteractiveTuningWindow::activate() {
  setWindowTitle(qs(m_core.title()));
  const auto labels = m_core.gridLabels();
  for (size_t i = 0; i < labels.size(); ++i) m_labels[i]->setText(qs(labels[i]));
  m_core.activate();
  render();
}

// The radio buttons share one parent and are mutually exclusive, so the chain tests Acceleration
// first, then Velocity, and treats anything else as Position.
void InteractiveTuningWindow::readFields() {
  m_core.step() = {ss(m_stepSize->text()), ss(m_stepTime->text()), m_stepOneWay->isChecked()};
  m_core.parabolic() = {ss(m_moveSize->text()), ss(m_moveTime->text()), m_paraOneWay->isChecked()};
  m_core.showControlEffort() = m_showDac->isChecked();
  m_core.parabolicPlot() = m_paraPlot[2]->isChecked()   ? tuning::ParabolicPlot::Acceleration
                           : m_paraPlot[1]->isChecked() ? tuning::ParabolicPlot::Velocity
                                                        : tuning::ParabolicPlot::Position;
  m_core.gantry() = m_gantry->isChecked();
  m_core.gantryMotor() = ss(m_gantryMotor->text());
}

// Fields are read first so the move uses what is typed. Both move buttons are disabled while the
// core's call runs and re-enabled afterwards.
void InteractiveTuningWindow::move(bool parabolic) {
  readFields();
  m_tuned = true;
  m_step->setEnabled(false);
  m_parabolic->setEnabled(false);
  parabolic ? m_core.doParabolic() : m_core.doStep();
  m_step->setEnabled(true);
  m_parabolic->setEnabled(true);
  render();
}

void InteractiveTuningWindow::render() {
  for (size_t i = 0; i < m_grid.size(); ++i) {
    // A field that has focus and unsaved typing keeps its text, so a render in the middle of an
    // edit does not wipe what the user is entering.
    if (!m_grid[i]->hasFocus() || !m_grid[i]->isModified()) m_grid[i]->setText(qs(m_core.grid()[i]));
  }
  const QString colour = colourStyle(m_core.gridColour());
  m_gainFrame->setTitle(qs(m_core.frameCaption()));
  // The core's colour applies to the frame's title, its labels and its fields through one style
  // sheet.
  m_gainFrame->setStyleSheet("QGroupBox, QLabel, QLineEdit { " + colour + " }");
  // The step and move times are written back from the core, so any value the core set for them
  // replaces the typed text.
  m_stepTime->setText(qs(m_core.step().time));
  m_moveTime->setText(qs(m_core.parabolic().time));
  m_toggle->setEnabled(m_core.resultButtonsEnabled());
  m_original->setEnabled(m_core.originalButtonEnabled());
  m_exit->setText(qs(m_core.exitCaption()));
  // The compare buttons are enabled only while a compareRuns callback is set.
  m_compare->setEnabled(static_cast<bool>(compareRuns));
  m_compareBefore->setEnabled(static_cast<bool>(compareRuns));
  showKillState(m_kill, m_core.killToggle());
}

}  // namespace kelvane::app
