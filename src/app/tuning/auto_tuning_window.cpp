/*
 * Builds the auto-tuning dialog and its advanced-settings dialog around a tuning::AutoTuning core
 * that holds the fields and runs the tests. Before each run, readFields copies every visible
 * widget into the core's fields. While it runs, the core calls back into the window through the
 * callbacks the constructor installs: progress notes, one log line per finished run, focusing the
 * bandwidth field, opening a notch filter window, and showing results. render copies the core's
 * bandwidth, damping and auto-bandwidth choice back into the widgets and sets which buttons are
 * enabled. Each button press keeps exactly one test record in the history, with gains if results
 * were shown and without them otherwise.
 */
#include "app/tuning/auto_tuning_window.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/dialogs/window_placement.h"
#include "app/plot/gathered_data_plots.h"
#include "app/tuning/filter_window.h"
#include "app/tuning/tuning_widgets.h"
#include "handover/test_records.h"
#include "link/controller_link.h"
#include "link/dialogs.h"
#include "tuning/tuning_common.h"
#include "tuning/tuning_texts.h"

namespace kelvane::app {

namespace {

// The line edit is owned by parent and capped at 80 pixels wide, so the numeric fields stay narrow
// in every grid.
QLineEdit* field(QWidget* parent, const char* name, const QString& text) {
  auto* edit = new QLineEdit(text, parent);
  edit->setObjectName(name);
  edit->setMaximumWidth(80);
  return edit;
}

QCheckBox* box(QWidget* parent, const char* name, const QString& caption) {
  auto* b = new QCheckBox(caption, parent);
  b->setObjectName(name);
  return b;
}

// A label whose access key moves the focus to its field.
QLabel* buddyLabel(const QString& caption, QWidget* buddy) {
  // The label gets the buddy's parent, so the buddy must already have one; every caller passes a
  // field that was created with a parent.
  auto* label = new QLabel(caption, buddy->parentWidget());
  label->setBuddy(buddy);
  return label;
}

}  // namespace

// Edits the core's fields by reference, so the values reach the core only on OK; Cancel leaves the
// fields exactly as they were.
AdvancedTuningWindow::AdvancedTuningWindow(tuning::AutoTuneFields& fields, QWidget* parent)
    : QDialog(parent), m_fields(fields) {
  setObjectName("ASVaTuneForm");
  setWindowTitle("Advanced Settings for Auto-Tuning");
  auto* layout = new QGridLayout(this);
  layout->addWidget(new QLabel("Number of iterations:", this), 0, 0);
  auto* iterations = field(this, "IterationsText", qs(fields.iterations));
  layout->addWidget(iterations, 0, 1);
  auto* pause = box(this, "PauseCButton", "Pause between iterations");
  auto* jog = box(this, "JogCButton", "Do not jog motor back to start position after each iteration");
  auto* positive = box(this, "OneDirectionCButton", "Do test only in positive direction");
  auto* negative = box(this, "OneDirectionCButton", "Do test only in negative direction");
  pause->setChecked(fields.pauseBetween);
  jog->setChecked(fields.noJog);
  positive->setChecked(fields.positiveOnly);
  negative->setChecked(fields.negativeOnly);
  // The two direction boxes exclude each other.
  connect(positive, &QCheckBox::toggled, this, [negative](bool on) {
    if (on) negative->setChecked(false);
  });
  connect(negative, &QCheckBox::toggled, this, [positive](bool on) {
    if (on) positive->setChecked(false);
  });
  int row = 1;
  // The four boxes take rows 1 to 4, each spanning both columns, which leaves row at 5 for OK and
  // Cancel.
  for (QCheckBox* b : {pause, jog, positive, negative}) layout->addWidget(b, row++, 0, 1, 2);
  auto* ok = new QPushButton("OK", this);
  auto* cancel = new QPushButton("Cancel", this);
  layout->addWidget(ok, row, 0);
  layout->addWidget(cancel, row, 1);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // The widget pointers are captured by value; they are children of this dialog, so they live as
  // long as the lambda can run.
  connect(ok, &QPushButton::clicked, this, [=, this] {
    m_fields.iterations = ss(iterations->text());
    m_fields.pauseBetween = pause->isChecked();
    m_fields.noJog = jog->isChecked();
    m_fields.positiveOnly = positive->isChecked();
    m_fields.negativeOnly = negative->isChecked();
    accept();
  });
}

// m_reader is declared before m_core, so it is already constructed when the core is given a
// reference to it together with the plots' data.
AutoTuningWindow::AutoTuningWindow(link::ControllerLink& link, GatheredDataPlots& plots, QWidget* parent)
    : QDialog(parent), m_link(link), m_reader(link), m_core(link, m_reader, plots.data()) {
  setObjectName("ASVTuneForm");
  // Modal to the windows it was opened from, not to the whole program: the plot window beside it takes input.
  setWindowModality(Qt::WindowModal);
  setWindowTitle(qs(m_core.title()));
  auto* layout = new QGridLayout(this);

  auto* type = new QGroupBox("1. What type of amplifier do you have?", this);
  auto* typeGrid = new QGridLayout(type);
  m_loopType[0] = new QRadioButton("&Torque mode", type);
  m_loopType[1] = new QRadioButton("&Velocity mode", type);
  m_loopType[1]->setChecked(true);
  for (int i = 0; i < 2; ++i) {
    m_loopType[static_cast<size_t>(i)]->setObjectName("LoopTypeRButton");
    typeGrid->addWidget(m_loopType[static_cast<size_t>(i)], i, 0);
  }
  typeGrid->addWidget(new QLabel("(When you have NO tach feedback to amplifier)", type), 0, 1);
  typeGrid->addWidget(new QLabel("(When you have tach feedback to amplifier)", type), 1, 1);
  layout->addWidget(type, 0, 0, 1, 2);

  auto* goals = new QGroupBox("2.  My Design Performance Goals:", this);
  auto* goalsGrid = new QGridLayout(goals);
  // These texts are only initial values: the render() call at the end of the constructor
  // overwrites bandwidth and damping with the core's fields.
  m_bandwidth = field(goals, "BWText", "8");
  goalsGrid->addWidget(buddyLabel("Desired Bandwidth (H&z):", m_bandwidth), 0, 0);
  goalsGrid->addWidget(m_bandwidth, 0, 1);
  goalsGrid->addWidget(new QLabel("Damping ratio:", goals), 1, 0);
  m_damping = field(goals, "DampingText", "1");
  goalsGrid->addWidget(m_damping, 1, 1);
  m_autoBw = box(goals, "AutoBWCButton", "Choose an initial bandwidth for me");
  m_autoSample = box(goals, "AutoSampleCButton", "Auto-select sample period (Ix60) for me");
  m_autoLp = box(goals, "AutoLPCButton", "Include a low pass filter");
  m_vff = box(goals, "VFFCButton", "Auto-select V&elocity Feed Forward (Ix32)");
  m_aff = box(goals, "AFFCButton", "Auto-select &Accel Feed Forward (Ix35)");
  int row = 2;
  for (QCheckBox* b : {m_autoBw, m_autoSample, m_autoLp, m_vff, m_aff})
    goalsGrid->addWidget(b, row++, 0, 1, 2);
  layout->addWidget(goals, 1, 0);
  // clicked fires only on user action, so the setChecked in render() does not feed the value back
  // into the core.
  connect(m_autoBw, &QCheckBox::clicked, this, [this](bool on) { m_core.setAutoBandwidth(on); });

  auto* integral = new QGroupBox("3.  I want my integral action (Ix33) to be:", this);
  auto* integralRow = new QHBoxLayout(integral);
  const char* names[] = {"&None", "&Soft", "&Hard"};
  for (int i = 0; i < 3; ++i) {
    m_integral[static_cast<size_t>(i)] = new QRadioButton(names[i], integral);
    m_integral[static_cast<size_t>(i)]->setObjectName("IntegralRButton");
    integralRow->addWidget(m_integral[static_cast<size_t>(i)]);
  }
  // readFields maps the three buttons to Hard, Soft or None, checking Hard first and falling back
  // to None.
  m_integral[0]->setChecked(true);
  layout->addWidget(integral, 2, 0);

  auto* params = new QGroupBox("4.  During auto-tuning, use these parameters:", this);
  auto* paramsGrid = new QGridLayout(params);
  m_magnitude = field(params, "MagnitudeText", "5");
  paramsGrid->addWidget(buddyLabel("E&xcitation Magnitude (%):", m_magnitude), 0, 0);
  paramsGrid->addWidget(m_magnitude, 0, 1);
  paramsGrid->addWidget(new QLabel("** Exercise caution!- see manual **", params), 1, 0, 1, 2);
  m_dwell = field(params, "DwellTimeText", "50");
  paramsGrid->addWidget(buddyLabel("Excitation &Time (ms):", m_dwell), 2, 0);
  paramsGrid->addWidget(m_dwell, 2, 1);
  paramsGrid->addWidget(new QLabel("Min allowed motor travel (cts):", params), 3, 0);
  m_minTravel = field(params, "MinTravelText", "400");
  paramsGrid->addWidget(m_minTravel, 3, 1);
  paramsGrid->addWidget(new QLabel("Max allowed motor travel (cts):", params), 4, 0);
  m_maxTravel = field(params, "MaxTravelText", "4000");
  paramsGrid->addWidget(m_maxTravel, 4, 1);
  auto* advanced = new QPushButton("Advanced settings...", params);
  advanced->setObjectName("AdvancedButton");
  paramsGrid->addWidget(advanced, 5, 0, 1, 2);
  layout->addWidget(params, 1, 1);
  // The advanced dialog writes straight into the core's fields; readFields never touches those
  // fields, so they persist between runs.
  connect(advanced, &QPushButton::clicked, this, [this] {
    AdvancedTuningWindow window(m_core.fields(), this);
    window.exec();
  });

  auto* gantry = new QGroupBox("5. Is this motor a part of gantry motor pair?", this);
  auto* gantryGrid = new QGridLayout(gantry);
  m_gantry = box(gantry, "SSGantry", ", Yes. Do Gantry Tuning with  a second motor.");
  gantryGrid->addWidget(m_gantry, 0, 0, 1, 2);
  gantryGrid->addWidget(new QLabel("Second Motor #", gantry), 1, 0);
  m_gantryMotor = field(gantry, "txtGantry", "");
  gantryGrid->addWidget(m_gantryMotor, 1, 1);
  layout->addWidget(gantry, 2, 1);
  // textEdited fires only for user edits, so the setText below does not trigger it again. For
  // example, "2.5" becomes "25" and then the warning is shown.
  connect(m_gantryMotor, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (!text.contains(',') && !text.contains('.')) return;
    m_gantryMotor->setText(QString(text).remove(',').remove('.'));
    m_link.dialogs().ShowMessage(tuning::texts::kDecimalInGantry, tuning::texts::kWarning,
                                 link::style::kExclamation);
  });

  m_progress = new QPlainTextEdit(this);
  m_progress->setObjectName("ProgressText");
  m_progress->setReadOnly(true);
  m_progress->setMinimumHeight(150);
  m_progress->setPlaceholderText(
      "What the probe found, the excitation chosen, the identified plant of each run");
  layout->addWidget(m_progress, 3, 0, 1, 2);

  auto* buttons = new QHBoxLayout;
  m_begin = new QPushButton(this);
  m_begin->setObjectName("BeginButton");
  m_again = new QPushButton("Auto-Tune Again", this);
  m_again->setObjectName("ReAutoTuneButton");
  m_exit = new QPushButton("E&xit Tuning", this);
  m_exit->setObjectName("CancelButton");
  for (QPushButton* b : {m_begin, m_again, m_exit}) buttons->addWidget(b);
  layout->addLayout(buttons, 4, 0, 1, 2);
  connect(m_begin, &QPushButton::clicked, this, [this] { runButton(false); });
  connect(m_again, &QPushButton::clicked, this, [this] { runButton(true); });
  // The dialog closes only if the core reports that it is no longer running after exit();
  // otherwise it stays open with refreshed buttons.
  connect(m_exit, &QPushButton::clicked, this, [this] {
    m_core.exit();
    render();
    if (!m_core.running()) accept();
  });

  // Setting m_resultsRecorded stops runButton from keeping a second record without gains for the
  // same press.
  m_core.showResults = [this](const tuning::RecommendedGains& gains) {
    m_tuned = true;
    // Kept before the results window opens: the gains it implements come after it in the history.
    handover::keepTest(testHistory, m_link, m_link.CurrentMotor(),
                       handover::autoTuningRecord(m_core, gains, m_excited));
    m_resultsRecorded = true;
    if (showResults) showResults(gains);
  };
  m_core.focusBandwidth = [this] {
    m_bandwidth->setFocus();
    m_bandwidth->selectAll();
  };
  // Any finished run, including the probe (iteration 0), marks that an excitation happened; the
  // history record uses this flag.
  m_core.onRunFinished = [this](int iteration, const tuning::RunOutcome& outcome) {
    m_excited = true;
    logRun(iteration, outcome);
  };
  m_core.onNote = [this](const std::string& text) { m_progress->appendPlainText(qs(text)); };
  // The filter window runs nested inside the core's callback, preset to the frequency the core
  // passes.
  m_core.openNotchWindow = [this](double hz) {
    FilterWindow window(m_link, tuning::FilterKind::Notch, this);
    window.presetFrequency(hz);
    window.run();
  };
  render();
}

// Returns the QDialog result code from exec.
int AutoTuningWindow::run() {
  centerOnScreen(*this);
  return exec();
}

// The integral choice is tested from Hard down to None, so a state with no button checked still
// yields None.
void AutoTuningWindow::readFields() {
  auto& f = m_core.fields();
  f.mode = m_loopType[0]->isChecked() ? tuning::AmplifierMode::Torque : tuning::AmplifierMode::Velocity;
  f.bandwidth = ss(m_bandwidth->text());
  f.damping = ss(m_damping->text());
  f.autoBandwidth = m_autoBw->isChecked();
  f.autoSamplePeriod = m_autoSample->isChecked();
  f.lowPass = m_autoLp->isChecked();
  f.velocityFeedForward = m_vff->isChecked();
  f.accelFeedForward = m_aff->isChecked();
  f.integral = m_integral[2]->isChecked()   ? tuning::IntegralAction::Hard
               : m_integral[1]->isChecked() ? tuning::IntegralAction::Soft
                                            : tuning::IntegralAction::None;
  f.magnitude = ss(m_magnitude->text());
  f.dwellTime = ss(m_dwell->text());
  f.minTravel = ss(m_minTravel->text());
  f.maxTravel = ss(m_maxTravel->text());
  f.gantry = m_gantry->isChecked();
  f.gantryMotor = ss(m_gantryMotor->text());
}

// Example: iteration 0 with excitation 12.4 starts "Probe (12 output units): ". A velocity plant
// with time constant 0.0153 prints "15.3 ms", because the constant is multiplied by 1000. Torque
// gain is shown with one decimal and velocity gain with two.
void AutoTuningWindow::logRun(int iteration, const tuning::RunOutcome& outcome) {
  const bool torque = m_core.fields().mode == tuning::AmplifierMode::Torque;
  QString line =
      iteration == 0
          ? QString("Probe (%1 output units): ").arg(outcome.excitation, 0, 'f', 0)
          : QString("Iteration %1 (%2 output units): ").arg(iteration).arg(outcome.excitation, 0, 'f', 0);
  if (outcome.code == tuning::RunCode::Completed) {
    line += torque ? QString("gain %1 cts/s² per output unit").arg(outcome.plant.gain, 0, 'f', 1)
                   : QString("gain %1 cts/s per output unit, time constant %2 ms")
                         .arg(outcome.plant.gain, 0, 'f', 2)
                         .arg(outcome.plant.timeConstant * 1000, 0, 'f', 1);
    line += QString(", travel %1 / %2 cts")
                .arg(outcome.positiveTravel, 0, 'f', 0)
                .arg(outcome.negativeTravel, 0, 'f', 0);
  } else {
    // A failure shows the numeric value of the run code, not its name.
    line += QString("failed (code %1)").arg(static_cast<int>(outcome.code));
  }
  m_progress->appendPlainText(line);
}

// Both run buttons are disabled first; only the render() at the end enables them again, according
// to the link state and the core's caption.
void AutoTuningWindow::runButton(bool again) {
  readFields();
  m_begin->setEnabled(false);
  m_again->setEnabled(false);
  // Both flags are reset per press, so they describe only the run started here, which the
  // callbacks may set during it.
  m_excited = false;
  m_resultsRecorded = false;
  again ? m_core.autoTuneAgain() : m_core.begin();
  // Reached when no results were shown; the record then carries no gains, only whether an
  // excitation ran.
  if (!m_resultsRecorded)
    handover::keepTest(testHistory, m_link, m_link.CurrentMotor(),
                       handover::autoTuningRecord(m_core, std::nullopt, m_excited));
  render();
}

// The core may change bandwidth, damping and auto-bandwidth while it runs, so render pushes them
// back into the widgets.
void AutoTuningWindow::render() {
  const auto& f = m_core.fields();
  m_bandwidth->setText(qs(f.bandwidth));
  m_damping->setText(qs(f.damping));
  m_autoBw->setChecked(f.autoBandwidth);
  m_begin->setText(qs(m_core.beginCaption()));
  // Without a controller nothing can be measured; a recalculation of kept measurements still can.
  const bool measurable = m_link.isOpen();
  // Begin stays usable without a link only when its caption is the recalculate caption; Again
  // always requires an open link.
  m_begin->setEnabled(measurable || m_core.beginCaption() == tuning::texts::kRecalculateCaption);
  m_again->setEnabled(measurable);
  m_again->setToolTip(measurable ? QString() : QString("No controller is open"));
}

}  // namespace kelvane::app
