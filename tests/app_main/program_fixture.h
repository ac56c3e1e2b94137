// The program's real windows on the driver library's built-in simulated controller, for tests that drive them
// as a technician would: every modal window is answered by pressing its button. With KELVANE_SHOTS=<folder>
// each window is also saved there as a PNG to look at.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QTimer>
#include <deque>
#include <memory>

#include "app/device_selection/device_selection_dialog.h"
#include "app/dialogs/qt_dialogs.h"
#include "app/dialogs/qt_waiter.h"
#include "app/main_window/main_window.h"
#include "gui_application.h"
#include "link/driver_binding.h"

namespace kelvane::app::gui {

inline void saveShot(QWidget* window, const QString& name) {
  const QString folder = qEnvironmentVariable("KELVANE_SHOTS");
  if (folder.isEmpty()) return;
  QDir().mkpath(folder);
  window->grab().save(QDir(folder).filePath(name + ".png"));
}

// Presses the named button ("Yes", "No", "OK", "Cancel") of each modal window in turn and notes its title.
class ModalAnswerer {
 public:
  explicit ModalAnswerer(std::deque<QString> answers) : m_answers(std::move(answers)) {
    QObject::connect(&m_timer, &QTimer::timeout, [this] { answer(); });
    m_timer.start(20);
  }
  const QStringList& titles() const { return m_titles; }
  bool allUsed() const { return m_answers.empty(); }
  void add(const QString& answer) { m_answers.push_back(answer); }

 private:
  void answer() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible() || modal == m_last) return;
    m_last = modal;
    m_titles << modal->windowTitle();
    saveShot(modal, QString("%1-%2").arg(m_titles.size(), 2, 10, QChar('0')).arg(modal->objectName()));
    if (m_answers.empty()) {
      ADD_FAILURE() << "unexpected window " << modal->windowTitle().toStdString();
      modal->close();
      return;
    }
    const QString wanted = m_answers.front();
    m_answers.pop_front();
    for (QAbstractButton* button : modal->findChildren<QAbstractButton*>()) {
      if (button->isVisible() && button->text().remove('&') == wanted) {
        button->click();
        return;
      }
    }
    ADD_FAILURE() << "no button " << wanted.toStdString() << " on " << modal->windowTitle().toStdString();
    modal->close();
  }

  std::deque<QString> m_answers;
  QStringList m_titles;
  QTimer m_timer;
  QPointer<QWidget> m_last;
};

// The main window on the library's built-in simulated controller (no device file: device 0).
class ProgramFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    qputenv("VEXALINK_DEVICES", "");
    qputenv("HOME", QDir::tempPath().toUtf8() + "/kelvane-no-home");
    auto loaded = link::DriverBinding::loadDefault();
    ASSERT_TRUE(loaded.driver) << loaded.error;
    s_driver = loaded.driver.release();
  }
  static void TearDownTestSuite() {
    delete s_driver;
    s_driver = nullptr;
  }

  ProgramFixture() {
    application();
    link::ProgramInfo info;
    info.fileDate = "12/12/2026";
    info.folder = KELVANE_RESOURCES;
    link::ConnectionHooks hooks;
    hooks.resetMotorSetup = [this](int motor, bool restart) { setup.ResetMotorSetup(motor, restart); };
    connection = std::make_unique<link::Connection>(controllerLink, selector, info, hooks);
    window = std::make_unique<MainWindow>(controllerLink, *connection, setup);
    window->setQuitHandler([this] { ++quits; });
    selector.setParentWindow(window.get());
    dialogs.setParentWindow(window.get());
  }
  ~ProgramFixture() override { window->endProgram(); }

  static inline link::DriverBinding* s_driver = nullptr;
  QtDialogs dialogs;
  QtWaiter waiter;
  link::ControllerLink controllerLink{*s_driver, dialogs, waiter};
  DeviceSelectionWindow selector{*s_driver};
  wizard::MotorSetup setup;
  std::unique_ptr<link::Connection> connection;
  std::unique_ptr<MainWindow> window;
  int quits = 0;
};

}  // namespace kelvane::app::gui
