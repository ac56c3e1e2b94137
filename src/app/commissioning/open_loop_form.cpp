/*
 * Runs the open loop test dialog: the run button calls commissioning::OpenLoopTest::run with the
 * three entries while the other buttons are locked. The motor details come from the supplied
 * function at each run. Each run gives the plot window an invert-direction action for that motor's
 * decode channel. After each run, the entries, the outcome and any plot shown are kept through
 * handover::keepTest. While a run is in progress, a 20 ms timer watches the kill-all filter's
 * count of kills and requests a stop when it changes. Cancel, Escape and closing the window
 * likewise only request a stop while a test runs.
 */
#include "app/commissioning/open_loop_form.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/dialogs/kill_all_filter.h"
#include "app/dialogs/window_placement.h"
#include "app/plot/gathered_data_plots.h"
#include "commissioning/invert_decode.h"
#include "commissioning/open_loop_texts.h"
#include "handover/test_records.h"
#include "link/controller_link.h"

namespace kelvane::app {

namespace texts = commissioning::texts;

namespace {

QLineEdit* entry(const char* name, const QString& text, QWidget* parent) {
  auto* edit = new QLineEdit(text, parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setMaximumWidth(120);
  return edit;
}

QPushButton* button(const QString& text, const char* name, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QString::fromLatin1(name));
  return b;
}

}  // namespace

OpenLoopForm::OpenLoopForm(link::ControllerLink& link, GatheredDataPlots& plots,
                           std::function<commissioning::OpenLoopMotor()> motor, QWidget* parent)
    : QDialog(parent), m_link(link), m_plots(plots), m_motor(std::move(motor)), m_test(link, plots) {
  setObjectName(QStringLiteral("OpenLoopForm"));
  setModal(true);
  // The title is read from m_motor() here and read again at each run, since the motor may differ
  // by then.
  setWindowTitle(QString::fromStdString(texts::openLoopCaption(m_motor().motor)));

  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  m_reps = entry("RepsText", QStringLiteral("2"), this);
  m_time = entry("TimeText", QStringLiteral("100"), this);
  m_magnitude = entry("MagnitudeText", QStringLiteral("10"), this);
  // Setting the buddy lets a mnemonic in a caption move focus to its field.
  auto addRow = [&](const char* caption, QLineEdit* edit) {
    auto* label = new QLabel(QString::fromLatin1(caption), this);
    label->setBuddy(edit);
    form->addRow(label, edit);
  };
  addRow(texts::kRepsCaption, m_reps);
  addRow(texts::kTimeCaption, m_time);
  addRow(texts::kMagnitudeCaption, m_magnitude);
  layout->addLayout(form);

  auto* buttons = new QHBoxLayout;
  m_run = button(QString::fromLatin1(texts::kOpenLoopButton), "OpenLoopButton", this);
  m_cancel = button(QString::fromLatin1(texts::kCancelWait), "CancelButton", this);
  m_cancel->setEnabled(false);  // only while a test waits for the controller
  m_exit = button(QStringLiteral("&Close"), "ExitButton", this);
  buttons->addWidget(m_run);
  buttons->addWidget(m_cancel);
  buttons->addWidget(m_exit);
  layout->addLayout(buttons);
  m_run->setDefault(true);

  connect(m_run, &QPushButton::clicked, this, [this] { runTest(); });
  // This only asks the test to stop; run() returns once the test itself acts on the request.
  connect(m_cancel, &QPushButton::clicked, this, [this] { m_test.requestStop(); });
  connect(m_exit, &QPushButton::clicked, this, &QDialog::close);

  // Ctrl+K is sent by the program-wide kill-all key; while the test waits, it also ends the wait.
  m_killWatch = new QTimer(this);
  m_killWatch->setInterval(20);
  connect(m_killWatch, &QTimer::timeout, this, &OpenLoopForm::watchKillAll);

  // The plot opens over this modal window and carries the user's verdict.
  m_plots.window().setWindowModality(Qt::ApplicationModal);
  centerOnScreen(*this);
}

// m_killsSeen is refreshed on every tick, so each new kill stops a running test once, and a kill
// while no test runs is only recorded; with no filter installed, nothing happens.
void OpenLoopForm::watchKillAll() {
  const KillAllFilter* filter = KillAllFilter::installed();
  if (filter == nullptr) return;
  if (filter->killsSent() != m_killsSeen && m_test.running()) m_test.requestStop();
  m_killsSeen = filter->killsSent();
}

commissioning::OpenLoopTest::Outcome OpenLoopForm::runTest() {
  const commissioning::OpenLoopMotor motor = m_motor();
  setWindowTitle(QString::fromStdString(texts::openLoopCaption(motor.motor)));
  // The channel is captured by value, so each run replaces the invert action with one for the
  // current motor's channel.
  const int channel =
      commissioning::plotDecodeChannel(motor.page, motor.plot.positionChannel, motor.plot.velocityChannel);
  m_plots.window().setInvertDirectionAction(
      [this, channel] { commissioning::invertDecodeFromPlot(m_link, channel); });

  // Taking the count before the run means kills sent earlier do not stop this test.
  if (const KillAllFilter* filter = KillAllFilter::installed()) m_killsSeen = filter->killsSent();
  m_run->setEnabled(false);
  m_exit->setEnabled(false);
  m_cancel->setEnabled(true);
  m_killWatch->start();
  // Clearing the shown plot first makes shown() below refer only to a plot shown during this run;
  // when there is none, the record gets a null pointer.
  m_plots.forgetShown();
  const commissioning::OpenLoopEntries entries{m_reps->text().toStdString(), m_time->text().toStdString(),
                                               m_magnitude->text().toStdString()};
  const auto outcome = m_test.run(motor, entries);
  m_killWatch->stop();
  const auto& shown = m_plots.shown();
  // testHistory is passed as is, including when it is null.
  handover::keepTest(
      testHistory, m_link, motor.motor,
      handover::openLoopRecord(entries, outcome, shown ? &*shown : nullptr, m_plots.data().samplePeriodMs()));
  m_cancel->setEnabled(false);
  m_run->setEnabled(true);
  m_exit->setEnabled(true);
  return outcome;
}

// An ignored close event leaves the window open, so after the stop the user must close it again.
void OpenLoopForm::closeEvent(QCloseEvent* event) {
  // A test that is waiting for the controller is stopped (motor killed) rather than left behind.
  if (m_test.running()) {
    m_test.requestStop();
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

// While a test runs, Escape only requests a stop and the dialog stays open.
void OpenLoopForm::reject() {
  if (m_test.running()) {
    m_test.requestStop();
    return;
  }
  QDialog::reject();
}

}  // namespace kelvane::app
