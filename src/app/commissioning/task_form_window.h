// The progress window "Please Wait": the message, the percentage panel, the Cancel picture button (also the
// Escape key) and the "KILL ALL" panel, bound to a TaskForm. Its timer drives the form's polling while the
// window runs its own event loop, so the program never blocks while a test runs on the controller.
#pragma once

#include <QDialog>
#include <QTimer>

#include "commissioning/task_form.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace kelvane::app {

class TaskFormWindow : public QDialog, public commissioning::TaskTimer {
  Q_OBJECT

 public:
  TaskFormWindow(commissioning::TaskForm& form, QWidget* parent = nullptr);

  // TaskTimer
  void start(int intervalMs) override;
  void stop() override;

  // Loads the form and runs the window until the form closes.
  void runModal();

  QProgressBar* percentPanel() const { return m_percent; }
  QPushButton* cancelButton() const { return m_cancel; }
  QPushButton* killAllPanel() const { return m_killAll; }

 protected:
  void reject() override;  // Escape and the title bar's close button
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void tick();
  void render();

  commissioning::TaskForm& m_form;
  QTimer m_timer;
  QLabel* m_message = nullptr;
  QProgressBar* m_percent = nullptr;
  QPushButton* m_cancel = nullptr;
  QPushButton* m_killAll = nullptr;
};

// Shows the progress window of every test the program runs.
class QtProgressWindow : public commissioning::ProgressWindow {
 public:
  explicit QtProgressWindow(QWidget* parent = nullptr) : m_parent(parent) {}
  void setParentWindow(QWidget* parent) { m_parent = parent; }
  void run(commissioning::TaskForm& form) override;

 private:
  QWidget* m_parent;
};

}  // namespace kelvane::app
