/*
 * Builds the menu bar as five menus and returns pointers to their actions in a MainMenu. Each
 * action gets an object name and is created disabled. bind is the only place an action is enabled,
 * at the moment its triggered signal is connected to a handler, so an item that is never bound
 * stays greyed out. The object names also let other code find entries that MainMenu does not keep,
 * such as the Go-directly-to steps.
 */
#include "app/main_window/main_menu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace kelvane::app {

namespace {
// Disabled from the start; the object name is the way to reach entries that MainMenu does not
// store.
QAction* item(QMenu* menu, const QString& caption, const char* name) {
  QAction* action = menu->addAction(caption);
  action->setObjectName(name);
  action->setEnabled(false);
  return action;
}

QMenu* menu(QMenuBar* bar, const QString& caption, const char* name) {
  QMenu* m = bar->addMenu(caption);
  // The object name makes the menu reachable through findChild, just like its items.
  m->setObjectName(name);
  return m;
}
}  // namespace

MainMenu MainMenu::build(QMenuBar* bar) {
  MainMenu mm;
  mm.file = menu(bar, "&File", "mnuFile");
  mm.saveMotorSettings = item(mm.file, "Save motor settings...", "mnuSaveMotor");
  mm.saveAllMotorSettings = item(mm.file, "Save ALL motor settings...", "mnuSaveAllMotors");
  mm.restoreMotorSettings = item(mm.file, "Restore motor settings...", "mnuRestoreMotor");
  mm.compareWithController =
      item(mm.file, "Compare motor settings with the controller...", "mnuCompareMotor");
  mm.compareSettingsFiles = item(mm.file, "Compare two motor settings files...", "mnuCompareFiles");
  mm.file->addSeparator();
  mm.commissioningReport = item(mm.file, "Commissioning report...", "mnuCommissioningReport");
  mm.file->addSeparator();
  mm.exit = item(mm.file, "E&xit", "mnuExit");

  mm.configure = menu(bar, "C&onfigure", "mnuConfigure");
  mm.communications = item(mm.configure, "&Communications...", "mnuCommunications");
  mm.currentProtection = item(mm.configure, "Current Protection", "mnuCurrentProtection");
  mm.phasing = item(mm.configure, "Motor 'Rough' Phasing...", "mnuPhasing");
  mm.globalServoFrequency = item(mm.configure, "Global Servo Frequency Selection", "mnuServoFrequency");
  mm.autoTuning = item(mm.configure, "Auto Position Loop Tuning...", "mnuAutoTuning");
  mm.interactiveTuning = item(mm.configure, "Interactive Position Loop Tuning...", "mnuInteractiveTuning");
  mm.frequencyResponse = item(mm.configure, "Frequency Response...", "mnuFrequencyResponse");

  mm.navigator = menu(bar, "&Navigator", "mnuNavigator");
  mm.startFromBeginning = item(mm.navigator, "Start from the beginning", "mnuStartOver");
  mm.resumeSetup = item(mm.navigator, "Resume Setup", "mnuResume");
  // The submenu's entries are not stored in MainMenu. They are reached only through their object
  // names, such as "mnuStep16" and "mnuStep20".
  mm.goDirectlyTo = mm.navigator->addMenu("Go directly to...");
  mm.goDirectlyTo->setObjectName("mnuGoTo");
  // This entry has no counterpart among the steps bound by name, so it stays disabled.
  item(mm.goDirectlyTo, "Step xxx", "mnuStepXxx");
  item(mm.goDirectlyTo, "Step 16", "mnuStep16");
  item(mm.goDirectlyTo, "Step 20", "mnuStep20");

  mm.view = menu(bar, "&View", "mnuView");
  // Motor m goes into motors[m - 1], so the array holds Motor 1 to 8 at indices 0 to 7. The "&%1"
  // makes the motor's digit its mnemonic.
  for (int m = 1; m <= 8; ++m) {
    const QByteArray name = "mnuMotor" + QByteArray::number(m);
    mm.motors[static_cast<std::size_t>(m - 1)] = item(mm.view, QString("Motor &%1").arg(m), name.constData());
  }
  mm.terminal = item(mm.view, "VEXA &Terminal", "mnuTerminal");
  mm.view->addSeparator();
  mm.printIVariables = item(mm.view, "&Print I-variables set", "mnuPrintIVariables");
  mm.showIVariables = item(mm.view, "Show &I-variables set", "mnuShowIVariables");

  mm.help = menu(bar, "&Help", "mnuHelp");
  mm.quickHelp = item(mm.help, "&Quick Help", "mnuQuickHelp");
  mm.fullManual = item(mm.help, "&Full Manual and Help Search", "mnuFullManual");
  mm.help->addSeparator();
  mm.about = item(mm.help, "&About...", "mnuAbout");
  return mm;
}

void MainMenu::bind(QAction* item, QObject* context, std::function<void()> handler) {
  // The handler is moved into the slot lambda, and the checked argument of triggered is ignored.
  // Tying the connection to context ends it when context is destroyed.
  QObject::connect(item, &QAction::triggered, context, [handler = std::move(handler)] { handler(); });
  // Enabled only once the connection exists, so an enabled item always has a handler behind it.
  item->setEnabled(true);
}

}  // namespace kelvane::app
