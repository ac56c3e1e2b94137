// The main window's menu bar. Items whose tool is not part of the program yet stay disabled until a tool
// binds them (MainMenu::bind), so no menu item ever looks usable and does nothing.
#pragma once

#include <QObject>
#include <array>
#include <functional>

class QAction;
class QMenu;
class QMenuBar;

namespace kelvane::app {

struct MainMenu {
  QMenu* file = nullptr;
  QAction* saveMotorSettings = nullptr;
  QAction* saveAllMotorSettings = nullptr;
  QAction* restoreMotorSettings = nullptr;
  QAction* compareWithController = nullptr;
  QAction* compareSettingsFiles = nullptr;
  QAction* commissioningReport = nullptr;
  QAction* exit = nullptr;

  QMenu* configure = nullptr;
  QAction* communications = nullptr;
  QAction* currentProtection = nullptr;
  QAction* phasing = nullptr;  // "Motor 'Rough' Phasing..."; the wizard re-captions it by motor type
  QAction* globalServoFrequency = nullptr;
  QAction* autoTuning = nullptr;
  QAction* interactiveTuning = nullptr;
  QAction* frequencyResponse = nullptr;

  QMenu* navigator = nullptr;
  QAction* startFromBeginning = nullptr;
  QAction* resumeSetup = nullptr;
  QMenu* goDirectlyTo = nullptr;

  QMenu* view = nullptr;
  std::array<QAction*, 8> motors{};
  QAction* terminal = nullptr;
  QAction* printIVariables = nullptr;
  QAction* showIVariables = nullptr;

  QMenu* help = nullptr;
  QAction* quickHelp = nullptr;
  QAction* fullManual = nullptr;
  QAction* about = nullptr;

  // Builds every menu and item in bar; every item starts disabled except those the window binds.
  static MainMenu build(QMenuBar* bar);
  // Connects item to handler and enables it.
  static void bind(QAction* item, QObject* context, std::function<void()> handler);
};

}  // namespace kelvane::app
