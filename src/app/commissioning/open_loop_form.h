#pragma once
// "Open Loop Test for Motor #n": the three entries, the test button and, while the test waits for the
// controller, a Cancel button (Ctrl+K stops the wait too). The test itself is commissioning::OpenLoopTest.

#include <QDialog>
#include <functional>

#include "commissioning/open_loop_test.h"

class QLineEdit;
class QPushButton;
class QTimer;

namespace kelvane::link {
class ControllerLink;
}

namespace kelvane::history {
class HistoryStore;
}

namespace kelvane::app {

class GatheredDataPlots;

class OpenLoopForm : public QDialog {
  Q_OBJECT
 public:
  // motor: what the test needs to know of the motor, read when the test starts (the wizard page may move).
  OpenLoopForm(link::ControllerLink& link, GatheredDataPlots& plots,
               std::function<commissioning::OpenLoopMotor()> motor, QWidget* parent = nullptr);

  // OpenLoopButton: runs the test with the entries.
  commissioning::OpenLoopTest::Outcome runTest();
  commissioning::OpenLoopTest& test() { return m_test; }
  // The session's history each test that ran is kept in (none: not kept).
  history::HistoryStore* testHistory = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void watchKillAll();

  link::ControllerLink& m_link;
  GatheredDataPlots& m_plots;
  std::function<commissioning::OpenLoopMotor()> m_motor;
  commissioning::OpenLoopTest m_test;
  QLineEdit* m_reps = nullptr;
  QLineEdit* m_time = nullptr;
  QLineEdit* m_magnitude = nullptr;
  QPushButton* m_run = nullptr;
  QPushButton* m_cancel = nullptr;
  QPushButton* m_exit = nullptr;
  QTimer* m_killWatch = nullptr;
  int m_killsSeen = 0;
};

}  // namespace kelvane::app
