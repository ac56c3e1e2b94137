/*
 * Builds the modal frequency-response dialog for the current motor. A side column holds the plant
 * or closed-loop choice, four sweep fields prefilled from tuning::SweepFields defaults, Measure,
 * Stop and kill buttons, a peak list with its notch button, a read-out label and the save buttons;
 * a BodeView fills the rest. measure validates the fields, runs the sweep synchronously under a
 * busy cursor, keeps the run in the history and, on completion, builds the BodeModel that
 * showModel draws and lists peaks from. setRunning gates the buttons, and the notch action goes
 * through the replaceable openNotchWindow callback.
 */
#include "app/tuning/frequency_response_window.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <string>

#include "app/dialogs/window_placement.h"
#include "app/tuning/bode_view.h"
#include "app/tuning/filter_window.h"
#include "app/tuning/tuning_widgets.h"
#include "handover/test_records.h"
#include "link/controller_link.h"
#include "link/dialogs.h"
#include "tuning/tuning_texts.h"

namespace kelvane::app {

namespace {

QLineEdit* field(QWidget* parent, const char* name, const std::string& text) {
  auto* edit = new QLineEdit(qs(text), parent);
  edit->setObjectName(name);
  edit->setMaximumWidth(90);
  return edit;
}

QPushButton* button(QWidget* parent, const char* caption, const char* name) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  return b;
}

}  // namespace

FrequencyResponseWindow::FrequencyResponseWindow(link::ControllerLink& link, QWidget* parent)
    : QDialog(parent), m_link(link), m_reader(link), m_run(link, m_reader), m_kill(link.CurrentMotor()) {
  setObjectName("FrequencyResponseForm");
  setModal(true);
  setWindowTitle(qs("Frequency Response of Motor #" + std::to_string(link.CurrentMotor())));
  auto* layout = new QHBoxLayout(this);
  auto* side = new QVBoxLayout;
  layout->addLayout(side);

  // A default-constructed SweepFields supplies the initial texts, so the defaults are defined in
  // one place for both the window and the settings check.
  const tuning::SweepFields defaults;
  auto* settings = new QGroupBox("Measurement", this);
  auto* form = new QGridLayout(settings);
  m_plant = new QRadioButton("&Plant (output -> position)", settings);
  m_plant->setObjectName("PlantRButton");
  m_plant->setChecked(true);
  m_closedLoop = new QRadioButton("&Closed loop (command -> position)", settings);
  m_closedLoop->setObjectName("ClosedLoopRButton");
  form->addWidget(m_plant, 0, 0, 1, 2);
  form->addWidget(m_closedLoop, 1, 0, 1, 2);
  m_start = field(settings, "StartFrequencyText", defaults.startHz);
  m_end = field(settings, "EndFrequencyText", defaults.endHz);
  m_travel = field(settings, "TravelText", defaults.travelCts);
  m_excitation = field(settings, "ExcitationText", defaults.outputPercent);
  const std::pair<const char*, QLineEdit*> rows[] = {{"&Start frequency (Hz):", m_start},
                                                     {"&End frequency (Hz):", m_end},
                                                     {"&Travel either way (cts):", m_travel},
                                                     {"E&xcitation, plant (% output):", m_excitation}};
  // The fields start at row 2, below the two radio buttons that fill rows 0 and 1.
  int row = 2;
  for (const auto& [caption, edit] : rows) {
    auto* label = new QLabel(caption, settings);
    label->setBuddy(edit);
    form->addWidget(label, row, 0);
    form->addWidget(edit, row++, 1);
  }
  side->addWidget(settings);

  m_measure = button(this, "&Measure", "MeasureButton");
  m_stop = button(this, "St&op", "StopButton");
  m_killButton = makeKillButton(this, link, m_kill);
  for (QPushButton* b : {m_measure, m_stop, m_killButton}) side->addWidget(b);

  auto* peaks = new QGroupBox("Marked peaks", this);
  auto* peakLayout = new QVBoxLayout(peaks);
  m_peaks = new QComboBox(peaks);
  m_peaks->setObjectName("PeakList");
  m_notch = button(peaks, "Set a &notch here", "SetNotchButton");
  peakLayout->addWidget(m_peaks);
  peakLayout->addWidget(m_notch);
  side->addWidget(peaks);

  m_readout = new QLabel(this);
  m_readout->setObjectName("ReadoutLabel");
  m_readout->setWordWrap(true);
  side->addWidget(m_readout);
  m_savePng = button(this, "Save &Picture (PNG)...", "SavePngButton");
  m_saveCsv = button(this, "Save &Data (CSV)...", "SaveCsvButton");
  auto* close = button(this, "C&lose", "CloseButton");
  for (QPushButton* b : {m_savePng, m_saveCsv, close}) side->addWidget(b);
  side->addStretch();

  m_view = new BodeView(this);
  layout->addWidget(m_view, 1);

  connect(m_measure, &QPushButton::clicked, this, [this] { measure(); });
  // Stop only calls requestStop on the run; ending the sweep and reporting its outcome are left to
  // the run itself.
  connect(m_stop, &QPushButton::clicked, this, [this] { m_run.requestStop(); });
  connect(m_notch, &QPushButton::clicked, this, [this] { setNotch(); });
  connect(m_savePng, &QPushButton::clicked, this, [this] { save(true); });
  connect(m_saveCsv, &QPushButton::clicked, this, [this] { save(false); });
  connect(close, &QPushButton::clicked, this, [this] { hide(); });
  // The default action opens a modal notch FilterWindow on the stack, preset to the peak's
  // frequency. The text is parsed with std::stod, which throws unless the text begins with a
  // number.
  openNotchWindow = [this](const std::string& resonanceHz) {
    FilterWindow notch(m_link, tuning::FilterKind::Notch, this);
    notch.presetFrequency(std::stod(resonanceHz));
    notch.run();
  };
  // With no model yet, only Measure and the kill button start enabled; saving, the peak list and
  // the notch button wait for a completed sweep.
  setRunning(false);
  resize(1250, 820);
}

int FrequencyResponseWindow::run() {
  centerOnScreen(*this);
  return exec();
}

// Example: while a sweep runs, only Stop of these buttons is enabled. When idle with a model but
// no marked peaks, both save buttons are on while the list and the notch button are off.
void FrequencyResponseWindow::setRunning(bool running) {
  m_measure->setEnabled(!running);
  m_stop->setEnabled(running);
  const bool shown = !running && m_model.has_value();
  m_savePng->setEnabled(shown);
  m_saveCsv->setEnabled(shown);
  m_notch->setEnabled(shown && m_peaks->count() > 0);
  m_peaks->setEnabled(shown && m_peaks->count() > 0);
}

void FrequencyResponseWindow::measure() {
  tuning::SweepFields fields;
  fields.closedLoop = m_closedLoop->isChecked();
  fields.startHz = ss(m_start->text());
  fields.endHz = ss(m_end->text());
  fields.travelCts = ss(m_travel->text());
  fields.outputPercent = ss(m_excitation->text());
  std::string problem;
  const int motor = m_link.CurrentMotor();
  // On bad input settingsFromFields returns nothing and fills problem; the message is shown and no
  // sweep starts.
  const auto settings = tuning::settingsFromFields(fields, motor, problem);
  if (!settings) {
    m_link.dialogs().ShowMessage(problem, tuning::texts::kBadValue, link::style::kExclamation);
    return;
  }
  setRunning(true);
  m_readout->setText("Measuring...");
  // The previous cursor is saved and restored around the blocking run, so the busy cursor does not
  // outlast it.
  const auto cursor = m_link.dialogs().cursor();
  m_link.dialogs().setCursor(link::MouseCursor::Busy);
  const tuning::SweepOutcome outcome = m_run.run(*settings);
  m_link.dialogs().setCursor(cursor);
  // Every outcome from run is kept here, failures included. Settings refused by settingsFromFields
  // never reach this point.
  handover::keepTest(testHistory, m_link, motor, handover::frequencyResponseRecord(*settings, outcome));
  showKillState(m_killButton, m_kill);
  // The model is replaced only after a completed sweep; after a failure the last good plot, peaks
  // and model stay in place, and only the read-out shows the message.
  if (outcome.code == tuning::SweepCode::Completed) {
    m_model = tuning::buildBodeModel(outcome, settings->kind, motor);
    showModel();
  } else {
    m_readout->setText(qs(outcome.message));
    // BadSettings and Refused are reported only in the read-out; every other failure also raises a
    // message box.
    if (outcome.code != tuning::SweepCode::BadSettings && outcome.code != tuning::SweepCode::Refused)
      m_link.dialogs().ShowMessage(outcome.message, tuning::texts::kFailure, link::style::kExclamation);
  }
  setRunning(false);
}

void FrequencyResponseWindow::showModel() {
  m_view->show(*m_model);
  m_readout->setText(qs(m_model->readout));
  m_peaks->clear();
  // Each item's data holds the peak's frequency, and items follow m_model->resonances in order,
  // which setNotch relies on when it indexes by the combo box's current index.
  for (const auto& r : m_model->resonances) m_peaks->addItem(qs(r.label), r.hz);
}

void FrequencyResponseWindow::setNotch() {
  // Does nothing without a model, without a selected peak, or when the callback has been cleared.
  if (!m_model || m_peaks->currentIndex() < 0 || !openNotchWindow) return;
  const double hz = m_model->resonances.at(static_cast<std::size_t>(m_peaks->currentIndex())).hz;
  // The frequency goes to the callback as text from notchResonanceText; the default callback
  // parses it back with std::stod.
  openNotchWindow(tuning::notchResonanceText(hz));
}

// picture picks a PNG render at a fixed 1000 by 800 pixels, otherwise a CSV of the model. A
// cancelled file dialog returns nothing and ends the call quietly, and a failed write is reported
// with the path.
void FrequencyResponseWindow::save(bool picture) {
  if (!m_model) return;
  auto& dialogs = m_link.dialogs();
  const auto path = picture
                        ? dialogs.askSaveFileName("Save the Bode plot", "PNG pictures (*.png)", "bode.png")
                        : dialogs.askSaveFileName("Save the measurement", "CSV files (*.csv)", "bode.csv");
  if (!path) return;
  const bool ok = picture ? m_view->savePng(qs(*path), 1000, 800) : tuning::saveBodeCsv(*path, *m_model);
  if (!ok)
    dialogs.ShowMessage("Cannot write " + *path + ".", tuning::texts::kError, link::style::kExclamation);
}

}  // namespace kelvane::app
