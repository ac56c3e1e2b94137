// Kelvane: the splash window refuses a second copy, then the main window loads and runs the start-up
// connection on the device given on the command line (or chosen in the selection window).
#include <QApplication>
#include <QMessageBox>
#include <memory>

#include "app/device_selection/device_selection_dialog.h"
#include "app/dialogs/kill_all_filter.h"
#include "app/dialogs/qt_dialogs.h"
#include "app/dialogs/qt_waiter.h"
#include "app/main_window/main_window.h"
#include "app/main_window/program_info.h"
#include "app/splash/single_instance.h"
#include "app/splash/splash_window.h"
#include "link/connection.h"
#include "link/driver_binding.h"
#include "wizard/motor_setup.h"

int main(int argc, char* argv[]) {
  using namespace kelvane;
  // Every object below lives on main's stack until exec returns, and they are destroyed in reverse
  // order; the splash callback relies on this when it captures them by reference.
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Kelvane"));

  app::QtDialogs dialogs;
  app::SingleInstance instance;
  // A second copy shows the standard message and exits with code 0, before the driver is loaded.
  if (!instance.acquire()) {
    dialogs.showStandardMessage("Kelvane", app::kPreviousInstance);
    return 0;
  }

  auto loaded = link::DriverBinding::loadDefault();
  // The loader's error text is shown on its own, and the program ends with code 1.
  if (!loaded.driver) {
    QMessageBox::critical(nullptr, QStringLiteral("Kelvane"), QString::fromStdString(loaded.error));
    return 1;
  }
  link::DriverApi& driver = *loaded.driver;
  app::QtWaiter waiter;
  link::ControllerLink controllerLink(driver, dialogs, waiter);
  wizard::MotorSetup setup;
  app::DeviceSelectionWindow selector(driver);
  link::ConnectionHooks hooks;
  // Through this hook the connection can reset a motor's setup without depending on the wizard's
  // types.
  hooks.resetMotorSetup = [&setup](int motor, bool restart) { setup.ResetMotorSetup(motor, restart); };
  link::Connection connection(controllerLink, selector, app::currentProgramInfo(), hooks);
  app::KillAllFilter::install(controllerLink);

  app::MainWindow window(controllerLink, connection, setup);
  // Parent windows are set only here, because the main window is built after the selector and the
  // dialogs.
  selector.setParentWindow(&window);
  dialogs.setParentWindow(&window);
  const QStringList arguments = QApplication::arguments();
  // Only the first argument is used; when there is none, an empty string is passed on.
  const std::string commandLine = arguments.size() > 1 ? arguments.at(1).toStdString() : std::string();

  auto splash = std::make_unique<app::SplashWindow>(connection.program(), [&] {
    // When loading fails, for example when start-up chose Exit, the event loop is asked to end
    // with code 0.
    if (!window.loadAndShow(commandLine)) QCoreApplication::exit(0);
  });
  splash->show();
  return application.exec();
}
