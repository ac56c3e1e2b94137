/*
 * Shows a TaskForm in a modal window and drives it. The form is loaded with this window as its
 * TaskTimer, so the form starts and stops the QTimer whose ticks call TaskForm::tick and then
 * render. render copies the message, percent and percent visibility from the form's state and
 * finishes the dialog once the state is closed. Cancel and KILL ALL go to the form and redraw at
 * once. Escape and the title bar cancel a form that is still open.
 */
#include "app/commissioning/task_form_window.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "app/dialogs/kill_all_filter.h"
#include "app/dialogs/window_placement.h"

namespace kelvane::app {

TaskFormWindow::TaskFormWindow(commissioning::TaskForm& form, QWidget* parent)
    : QDialog(parent), m_form(form) {
  setObjectName("TaskForm");
  setWindowTitle(QStringLiteral("Please Wait"));
  setModal(true);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);

  m_message = new QLabel(this);
  m_message->setObjectName("MessageLabel");
  m_message->setWordWrap(true);
  m_message->setMinimumWidth(380);

  m_percent = new QProgressBar(this);
  m_percent->setObjectName("PercentPanel");
  m_percent->setRange(0, 100);
  m_percent->setFormat(QStringLiteral("%p %"));

  m_cancel =
      new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Cancel"), this);
  m_cancel->setObjectName("CancelButton");
  m_cancel->setAutoDefault(false);
  m_killAll = new QPushButton(QStringLiteral("KILL ALL"), this);
  m_killAll->setObjectName("KILLPanel");
  m_killAll->setAutoDefault(false);
  m_killAll->setStyleSheet(
      QStringLiteral("#KILLPanel { background: #c01010; color: white; font-weight: bold; "
                     "padding: 6px 18px; }"));

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(m_cancel);
  buttons->addStretch(1);
  buttons->addWidget(m_killAll);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_message);
  layout->addWidget(m_percent);
  layout->addLayout(buttons);

  connect(&m_timer, &QTimer::timeout, this, &TaskFormWindow::tick);
  connect(m_cancel, &QPushButton::clicked, this, [this] {
    m_form.cancel();
    render();
  });
  connect(m_killAll, &QPushButton::clicked, this, [this] {
    m_form.killAll();
    render();
  });
}

void TaskFormWindow::start(int intervalMs) {
  m_timer.start(intervalMs);
}

void TaskFormWindow::stop() {
  m_timer.stop();
}

// load() may already leave the form closed, in which case exec() is skipped; a form still open
// after exec() returns is closed here, and the timer is stopped either way.
void TaskFormWindow::runModal() {
  m_form.load(*this);
  render();
  centerOnScreen(*this);
  if (!m_form.closed()) exec();
  if (!m_form.closed()) m_form.close();
  m_timer.stop();
}

void TaskFormWindow::tick() {
  m_form.tick();
  render();
}

// The message label is only reset and resized when its text changed, so a tick with the same
// message does not relayout the window.
void TaskFormWindow::render() {
  const commissioning::TaskFormState& state = m_form.state();
  const QString message = QString::fromStdString(state.message);
  if (m_message->text() != message) {
    m_message->setText(message);
    // A wrapped message needs the height of all its lines: the window grows to show it whole.
    m_message->setMinimumHeight(
        m_message->heightForWidth(std::max(m_message->width(), m_message->minimumWidth())));
    if (isVisible()) adjustSize();
  }
  m_percent->setVisible(state.percentVisible);
  m_percent->setValue(state.percent);
  // Only a visible window is finished; a form already closed before exec() is caught by the checks
  // in runModal.
  if (state.closed && isVisible()) done(QDialog::Accepted);
}

// Cancelling a form that is already closed is skipped; QDialog::reject runs only while the window
// is shown.
void TaskFormWindow::reject() {
  // Escape is the Cancel button; a window closed by the title bar ends the task as well.
  if (!m_form.closed()) m_form.cancel();
  render();
  if (isVisible()) QDialog::reject();
}

// When the program-wide filter is installed, the key goes on to QDialog's handling and killAllKey
// is not called here.
void TaskFormWindow::keyPressEvent(QKeyEvent* event) {
  // Ctrl+K kills all motors; the program-wide filter does it when installed.
  if (event->key() == Qt::Key_K && event->modifiers() == Qt::ControlModifier && !KillAllFilter::installed()) {
    m_form.killAllKey();
    return;
  }
  QDialog::keyPressEvent(event);
}

// The window is a local parented to m_parent, which may be null, and runModal returns only after
// the form has closed.
void QtProgressWindow::run(commissioning::TaskForm& form) {
  TaskFormWindow window(form, m_parent);
  window.runModal();
}

}  // namespace kelvane::app
