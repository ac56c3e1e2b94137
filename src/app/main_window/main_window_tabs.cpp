// Tab switching and the main window's key rule.
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabBar>

#include "app/help/help_manual.h"
#include "app/main_window/key_policy.h"
#include "app/main_window/main_window.h"
#include "app/main_window/page_frame.h"
#include "app/main_window/paste_filter.h"
#include "app/terminal/terminal_page.h"
#include "app/wizard/wizard_page_binder.h"
#include "wizard/motor_setup_check.h"

namespace kelvane::app {

void MainWindow::selectTab(int index) {
  m_tabs->setCurrentIndex(index);
}

void MainWindow::setTabSilently(int index) {
  const QSignalBlocker blocker(m_tabs);
  const int previous = m_previousTab;
  m_tabs->setCurrentIndex(index);
  m_previousTab = index;
  if (previous == kTerminalTab && index != kTerminalTab) leaveTerminal();
}

void MainWindow::tabChanged(int index) {
  const int previous = m_previousTab;
  m_previousTab = index;
  if (index == kTerminalTab) {
    enterTerminal();
    return;
  }
  if (previous == kTerminalTab) leaveTerminal();
  // Coming back from the Terminal to the same motor is no change of motor: no rebuild, no check.
  if (index == m_link.CurrentMotor() - 1) return;
  m_engine->selectMotorTab(index);
  const int motor = m_link.CurrentMotor();
  if (m_setup[motor].SetupBegun != wizard::kFalse &&
      wizard::CheckGlobalIVariables(m_link, m_setup, motor) == wizard::MismatchChoice::StartOver)
    m_engine->buildCurrentPage();
}

bool MainWindow::pageTimersRunning() const {
  return m_binder != nullptr && m_binder->timersRunning();
}

void MainWindow::enterTerminal() {
  if (m_binder) m_binder->setCovered(true);
  m_body->setCurrentWidget(m_terminalArea);
  m_picture->hide();
  m_terminal->entered();
}

void MainWindow::leaveTerminal() {
  m_terminal->left();
  m_body->setCurrentWidget(m_wizardArea);
  m_picture->show();
  if (m_binder) m_binder->setCovered(false);
}

void MainWindow::limitMotorTabs(int motors) {
  for (int tab = 0; tab < 8; ++tab) {
    const bool enabled = tab < motors;
    m_tabs->setTabEnabled(tab, enabled);
    m_menu.motors[static_cast<std::size_t>(tab)]->setEnabled(enabled);
  }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
    // F1 opens the manual at the topic of the window it was pressed in.
    if (auto* widget = qobject_cast<QWidget*>(watched); widget != nullptr) {
      const int topic = windowHelpTopic(widget->window()->objectName());
      if (topic != 0) {
        showWindowHelp(topic, QApplication::activeModalWidget() != nullptr);
        return true;
      }
    }
  }
  const bool keyEvent = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
  if (!keyEvent && event->type() != QEvent::ContextMenu) return QMainWindow::eventFilter(watched, event);
  auto* widget = qobject_cast<QWidget*>(watched);
  // Only this window's controls follow its rule; dialogs and tool windows have their own.
  if (widget == nullptr || widget->window() != this) return QMainWindow::eventFilter(watched, event);
  const bool terminal = m_tabs->currentIndex() == kTerminalTab;
  // A paste is typing: the entries get only what the key rule lets through.
  if (auto* edit = qobject_cast<QLineEdit*>(watched); edit != nullptr && !terminal) {
    if (event->type() == QEvent::ContextMenu) {
      contextMenuObeyingKeyRule(*edit, *static_cast<QContextMenuEvent*>(event));
      return true;
    }
    if (event->type() == QEvent::KeyPress && pasteKeyObeyingKeyRule(*edit, *static_cast<QKeyEvent*>(event)))
      return true;
  }
  if (!keyEvent) return QMainWindow::eventFilter(watched, event);
  const auto* key = static_cast<QKeyEvent*>(event);
  // Ctrl and Alt combinations are commands (kill all, menu keys), not typing.
  if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
    return QMainWindow::eventFilter(watched, event);
  const QString text = key->text();
  const char32_t character = text.isEmpty() ? 0 : text.toUcs4().value(0);
  if (!keyReachesControls(character, terminal)) return true;
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace kelvane::app
