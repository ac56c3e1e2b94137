// The program's real windows on the driver library's built-in simulated controller, for tests that drive them
// as a technician would: every modal window is answered (modal_answerer.h) by pressing its button. With
// KELVANE_SHOTS=<folder> each window is also saved there as a PNG to look at.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <deque>
#include <memory>

#include "app/device_selection/device_selection_dialog.h"
#include "app/dialogs/qt_dialogs.h"
#include "app/dialogs/qt_waiter.h"
#include "app/main_window/main_window.h"
#include "app/main_window/page_frame.h"
#include "gui_application.h"
#include "link/driver_binding.h"
#include "modal_answerer.h"
#include "screenshots.h"
#include "suite_driver.h"

namespace kelvane::testing {

// The main window on the library's built-in simulated controller (no device file: device 0).
class ProgramFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { loadDriver(""); }
  // Loads the driver library once for the suite, with VEXALINK_DEVICES naming devicesFile ("" for none: the
  // built-in simulated controller). The library reads its device list once per process, at its first call.
  static void loadDriver(const QByteArray& devicesFile) {
    qputenv("VEXALINK_DEVICES", devicesFile);
    qputenv("HOME", QDir::tempPath().toUtf8() + "/kelvane-no-home");
    kelvane::testing::loadSuiteDriver(s_driver);
  }
  // Writes a device file of one line into the temporary folder and loads the driver on it. The file is one
  // per process: ctest runs the cases of one binary side by side, and one must not read it while another
  // rewrites it.
  static void loadDriverWithDevice(const QString& fileName, const QByteArray& deviceLine) {
    const QString devices =
        QDir::temp().filePath(QString::number(QCoreApplication::applicationPid()) + "-" + fileName);
    QFile file(devices);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(deviceLine + "\n");
    file.close();
    loadDriver(devices.toUtf8());
  }
  static void TearDownTestSuite() { kelvane::testing::unloadSuiteDriver(s_driver); }

  ProgramFixture() {
    guiApplication();
    link::ProgramInfo info;
    info.fileDate = "12/12/2026";
    info.folder = KELVANE_RESOURCES;
    link::ConnectionHooks hooks;
    hooks.resetMotorSetup = [this](int motor, bool restart) { setup.ResetMotorSetup(motor, restart); };
    connection = std::make_unique<link::Connection>(controllerLink, selector, info, hooks);
    window = std::make_unique<app::MainWindow>(controllerLink, *connection, setup);
    window->setQuitHandler([this] { ++quits; });
    selector.setParentWindow(window.get());
    dialogs.setParentWindow(window.get());
  }
  ~ProgramFixture() override { window->endProgram(); }

  // The questions of a session's start, answered: the device, the PLCs the program uses, the system
  // description.
  static std::deque<ExpectedModal> startAnswers() {
    return {{"Select VEXA Device", "", press("OK")},
            {"Warning", "Your PLC 30, 31", press("Yes")},
            {"System Description", "", press("Yes")}};
  }
  // Opens the session and presses Start: the wizard shows the system description (its questions answered by
  // an answerer made with startAnswers()).
  void startWizard() {
    ASSERT_TRUE(window->load(""));
    window->show();
    window->pageFrame()->startButton()->click();
  }

  static inline link::DriverBinding* s_driver = nullptr;
  app::QtDialogs dialogs;
  app::QtWaiter waiter;
  link::ControllerLink controllerLink{*s_driver, dialogs, waiter};
  app::DeviceSelectionWindow selector{*s_driver};
  wizard::MotorSetup setup;
  std::unique_ptr<link::Connection> connection;
  std::unique_ptr<app::MainWindow> window;
  int quits = 0;
};

}  // namespace kelvane::testing
