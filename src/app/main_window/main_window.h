// The main window: menu bar, the tab strip of eight motor tabs and the Terminal tab, the wizard's page frame
// and the program picture. It binds widgets to the connection and the wizard engine; the rules live there.
#pragma once

#include <QMainWindow>
#include <functional>
#include <memory>
#include <string>

#include "app/main_window/main_menu.h"
#include "history/history_store.h"
#include "link/connection.h"
#include "wizard/motor_setup.h"
#include "wizard/wizard_engine.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;

namespace kelvane::handover {
class SettingsFlows;
class ReportFlow;
}  // namespace kelvane::handover

namespace kelvane::app {

class HelpWindow;
class MotorBackup;
class SettingsDiffWindow;
class CommissioningActions;
class CommissioningWindows;
class PageFrame;
class TerminalPage;
class WizardPanels;
class WizardPageBinder;

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  static constexpr int kTerminalTab = 8;

  MainWindow(link::ControllerLink& link, link::Connection& connection, wizard::MotorSetup& setup,
             QWidget* parent = nullptr);
  ~MainWindow() override;

  // Loading: the start-up connection, the motors' records, the title, the welcome text. False when the user
  // chose to end the program.
  bool load(const std::string& commandLine);
  // Loading, then the window: the selection dialog and the connection questions come up alone, and the
  // window shows only once the connection is settled (never, when the user chose to end the program).
  bool loadAndShow(const std::string& commandLine);

  // The welcome page's Start: the session start, then the system description screen.
  void startSession();

  // The program ends (a question answered with "exit", or the window closed): logging off, device closed.
  void endProgram();
  bool ended() const { return m_ended; }
  // What ends the program once the window is gone (QCoreApplication::quit by default; tests replace it).
  void setQuitHandler(std::function<void()> quit) { m_quit = std::move(quit); }

  QTabBar* mainTab() const { return m_tabs; }
  PageFrame* pageFrame() const { return m_page; }
  const MainMenu& menu() const { return m_menu; }
  wizard::WizardEngine& wizard() { return *m_engine; }
  // The page's polls of the controller (the flag and status timers) are running.
  bool pageTimersRunning() const;
  history::HistoryStore& history() { return m_history; }
  CommissioningActions& commissioning() { return *m_commissioning; }
  QPlainTextEdit* terminalText() const { return m_terminalText; }
  TerminalPage* terminal() const { return m_terminal; }
  HelpWindow* helpWindow() const { return m_help; }
  QLabel* backgroundPicture() const { return m_picture; }

  // Selects a tab as a click on it does (0..7 motors, 8 Terminal).
  void selectTab(int index);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  class Host;

  void buildMenus();
  QWidget* buildTerminalPage();
  void bindPageButtons();
  void tabChanged(int index);
  void enterTerminal();
  void leaveTerminal();
  void drawPage();
  void limitMotorTabs(int motors);
  void setTabSilently(int index);
  void handle(link::Outcome outcome);
  void showAbout();
  // The manual's viewer at the topic of what is shown (the wizard's page, or the Terminal).
  void showQuickHelp();
  // F1 in a window of the program: the manual at that window's topic.
  void showWindowHelp(int topic, bool overModalWindow);
  void showManual();
  void keepRoomForTallestPage();

  link::ControllerLink& m_link;
  link::Connection& m_connection;
  wizard::MotorSetup& m_setup;
  std::unique_ptr<Host> m_host;
  std::unique_ptr<wizard::WizardEngine> m_engine;
  MainMenu m_menu;
  QTabBar* m_tabs = nullptr;
  QStackedWidget* m_body = nullptr;
  PageFrame* m_page = nullptr;
  WizardPanels* m_panels = nullptr;
  WizardPageBinder* m_binder = nullptr;
  std::vector<wizard::WizardEngine::PageLook> m_measuredLooks;  // what the page frame's room was measured for
  int m_measuredWidth = -1;
  // The open loop test and its plot, the invert button, current protection, the induction motor windows.
  CommissioningWindows* m_commissioningWindows = nullptr;
  CommissioningActions* m_commissioning = nullptr;  // the commissioning tests of the wizard's pages
  QLabel* m_picture = nullptr;
  QWidget* m_wizardArea = nullptr;
  QWidget* m_terminalArea = nullptr;
  QPlainTextEdit* m_terminalText = nullptr;
  TerminalPage* m_terminal = nullptr;
  std::unique_ptr<MotorBackup> m_backup;
  std::unique_ptr<handover::SettingsFlows> m_settingsFlows;
  // The session's record of what was run on each motor, which the commissioning report lists.
  history::HistoryStore m_history;
  std::unique_ptr<handover::ReportFlow> m_reportFlow;
  HelpWindow* m_help = nullptr;
  int m_previousTab = 0;
  bool m_started = false;  // the session was started from the welcome page
  bool m_ended = false;
  std::function<void()> m_quit;
};

}  // namespace kelvane::app
