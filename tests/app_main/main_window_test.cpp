/*
 * Drives the main window against a fake controller driver and scripted dialogs, with no hardware.
 * The fixture builds the controller link, device selector, connection and main window in that
 * order, each from the ones before, and preloads the driver with replies to the commands it
 * receives. Each test queues its dialog answers first, then loads, clicks, types or triggers menu
 * actions, and checks the widgets, the driver's recorded calls and the motor setup records.
 * Covered are the title and tabs, the menus, key filtering on motor tabs and the terminal, the
 * page timers, the check of stored variables on a tab switch, and starting, exiting and ending at
 * start-up.
 */
#include "app/main_window/main_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QVBoxLayout>
#include <tuple>

#include "app/main_window/page_frame.h"
#include "fake_driver.h"
#include "gui_application.h"
#include "manual_waiter.h"
#include "screenshots.h"
#include "scripted_dialogs.h"

namespace kelvane::app {
namespace {

using kelvane::testing::guiApplication;
using testing::QuestionKind;

class MainWindowTest : public ::testing::Test {
 protected:
  MainWindowTest() {
    guiApplication();
    // The version and file-date fields make up the start of the window title checked below.
    info.major = 1;
    info.minor = 0;
    info.revision = 0;
    info.fileDate = "12/12/2026";
    info.folder = "/opt/kelvane";
    link::ConnectionHooks hooks;
    // The connection resets a motor's setup record through this hook, which is how loading resets
    // every record.
    hooks.resetMotorSetup = [this](int motor, bool restart) { setup.ResetMotorSetup(motor, restart); };
    // A fixed value keeps whatever the connection draws from it the same on every run.
    hooks.random01 = [] { return 0.5; };
    connection = std::make_unique<link::Connection>(controllerLink, selector, info, hooks);
    window = std::make_unique<MainWindow>(controllerLink, *connection, setup);
    // Exit paths call this handler instead of ending the test process; quits counts the calls.
    window->setQuitHandler([this] { ++quits; });
    // Replies the fake driver returns for these commands, each ending in \r as the tests expect.
    driver.replies["date"] = "06/15/98\r";
    for (const int n : {900, 915, 930}) driver.iVariables[n] = 7;
    driver.replies["I182"] = "0\r";
    driver.replies["I9"] = "2\r";
    // Y:$7F0 keeps the reset stamp the program writes, as the controller's memory does.
    driver.onCommand = [this](const std::string& command) {
      const std::string write = "wy$7F0,";
      // rfind with start 0 only matches at position 0, so this is a prefix test.
      if (command.rfind(write, 0) == 0) driver.replies["ry$7F0"] = command.substr(write.size()) + "\r";
    };
  }

  void loadOnDevice0() {
    ASSERT_TRUE(window->load("0"));
    window->show();
    // Runs pending events so the shown window and its layout are in place before checks.
    QApplication::processEvents();
  }

  // Menu actions are looked up by object name, such as mnuExit.
  QAction* action(const char* name) const { return window->findChild<QAction*>(name); }

  testing::FakeDriver driver;
  testing::ScriptedDialogs dialogs;
  testing::ManualWaiter waiter;
  // Declared after driver, dialogs and waiter because members are built in declaration order and
  // this one is built from them.
  link::ControllerLink controllerLink{driver, dialogs, waiter};
  link::ListDeviceSelector selector{driver, dialogs};
  link::ProgramInfo info;
  wizard::MotorSetup setup;
  std::unique_ptr<link::Connection> connection;
  std::unique_ptr<MainWindow> window;
  int quits = 0;
};

TEST_F(MainWindowTest, TitleTabsAndWelcomeAfterLoading) {
  loadOnDevice0();
  EXPECT_EQ(window->windowTitle().toStdString(),
            "Kelvane Version 1.0.0 12/12/2026  -VEXA1 (0) Ethernet Communication");
  QTabBar* tabs = window->mainTab();
  ASSERT_EQ(tabs->count(), 9);
  // Tabs 0 to 7 are Motors 1 to 8, and tab 8 is the terminal.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(tabs->tabText(i), QString("Motor %1").arg(i + 1));
  EXPECT_EQ(tabs->tabText(8), "Terminal");
  EXPECT_EQ(tabs->currentIndex(), 0);
  // Tab 0 being current makes motor 1 the link's current motor.
  EXPECT_EQ(controllerLink.CurrentMotor(), 1);

  PageFrame* page = window->pageFrame();
  EXPECT_TRUE(
      page->instructionLabel()->text().startsWith("Welcome to Corvane's Interactive Motor Setup Program"));
  EXPECT_TRUE(page->startButton()->isVisible());
  for (QPushButton* hidden :
       {page->nextButton(), page->prevButton(), page->restartButton(), page->helpButton()})
    EXPECT_FALSE(hidden->isVisible()) << hidden->objectName().toStdString();
  EXPECT_EQ(page->nextButton()->text(), "Continue >>");
  EXPECT_EQ(page->prevButton()->text(), "< &Back");
  EXPECT_EQ(page->restartButton()->text(), "&Start over");
  // Every motor record was reset by the loading.
  for (int m = 1; m <= 8; ++m) EXPECT_EQ(setup.PageOfMotor(m), 0);
}

TEST_F(MainWindowTest, SimulationTitleWhenNoDeviceIsChosen) {
  // Choosing -1 answers the device choice with no device, which gives the simulation title.
  dialogs.answerChoose(-1);
  ASSERT_TRUE(window->load(""));
  EXPECT_EQ(window->windowTitle().toStdString(), "Kelvane Version 1.0.0 12/12/2026  - Simulation mode");
}

TEST_F(MainWindowTest, MenusCarryEveryItemAndOnlyTheBoundOnesAreEnabled) {
  loadOnDevice0();
  struct MenuItems {
    const char* menu;
    std::vector<std::pair<const char*, bool>> items;  // caption, enabled
  };
  const std::vector<MenuItems> expected = {
      {"&File",
       {{"Save motor settings...", true},
        {"Save ALL motor settings...", true},
        {"Restore motor settings...", true},
        {"Compare motor settings with the controller...", true},
        {"Compare two motor settings files...", true},
        {"Commissioning report...", true},
        {"E&xit", true}}},
      {"C&onfigure",
       {{"&Communications...", true},
        {"Current Protection", true},
        {"Motor 'Rough' Phasing...", false},
        {"Global Servo Frequency Selection", true},
        {"Auto Position Loop Tuning...", true},
        {"Interactive Position Loop Tuning...", true},
        {"Frequency Response...", true}}},
      {"&Navigator",
       {{"Start from the beginning", true}, {"Resume Setup", true}, {"Go directly to...", true}}},
      {"&View",
       {{"Motor &1", true},
        {"Motor &2", true},
        {"Motor &3", true},
        {"Motor &4", true},
        {"Motor &5", true},
        {"Motor &6", true},
        {"Motor &7", true},
        {"Motor &8", true},
        {"VEXA &Terminal", true},
        {"&Print I-variables set", true},
        {"Show &I-variables set", true}}},
      {"&Help", {{"&Quick Help", true}, {"&Full Manual and Help Search", true}, {"&About...", true}}}};
  const QList<QAction*> menus = window->menuBar()->actions();
  ASSERT_EQ(menus.size(), static_cast<qsizetype>(expected.size()));
  for (std::size_t i = 0; i < expected.size(); ++i) {
    QMenu* menu = menus[static_cast<qsizetype>(i)]->menu();
    EXPECT_EQ(menu->title().toStdString(), expected[i].menu);
    // Separators are skipped, so the expected lists leave them out; captions and enabled states
    // must match in order.
    std::vector<std::pair<std::string, bool>> items;
    for (QAction* item : menu->actions())
      if (!item->isSeparator()) items.emplace_back(item->text().toStdString(), item->isEnabled());
    std::vector<std::pair<std::string, bool>> wanted;
    for (const auto& [caption, enabled] : expected[i].items) wanted.emplace_back(caption, enabled);
    EXPECT_EQ(items, wanted) << expected[i].menu;
  }
  QStringList steps;
  for (QAction* item : window->findChild<QMenu*>("mnuGoTo")->actions()) {
    steps << item->text();
    // "Step xxx" names no step: it has nothing to go to.
    EXPECT_EQ(item->isEnabled(), item->text() != "Step xxx") << item->text().toStdString();
  }
  EXPECT_EQ(steps, (QStringList{"Step xxx", "Step 16", "Step 20"}));
}

TEST_F(MainWindowTest, OnAMotorTabOnlyDigitsCommaPointAndBackspaceReachTheControls) {
  loadOnDevice0();
  // Being a child of the page area puts the entry under the key rule of motor tabs.
  auto* entry = new QLineEdit(window->pageFrame()->panelHost());
  window->pageFrame()->panelHost()->layout()->addWidget(entry);
  entry->show();
  entry->setFocus();
  QTest::keyClicks(entry, "a1b-2.5 x,7");
  // From "a1b-2.5 x,7" the letters, minus sign and blank are dropped, leaving "12.5,7".
  EXPECT_EQ(entry->text(), "12.5,7");
  QTest::keyClick(entry, Qt::Key_Backspace);
  EXPECT_EQ(entry->text(), "12.5,");
}

TEST_F(MainWindowTest, APasteObeysTheKeyRuleOfTyping) {
  loadOnDevice0();
  auto* entry = new QLineEdit(window->pageFrame()->panelHost());
  window->pageFrame()->panelHost()->layout()->addWidget(entry);
  entry->show();
  entry->setFocus();
  struct Paste {
    QKeySequence::StandardKey key;
    Qt::Key orKey;
    Qt::KeyboardModifiers modifiers;
  };
  // Both the standard paste shortcut and Shift+Insert are tried; UnknownKey marks the row that
  // uses a plain key.
  for (const Paste& paste : {Paste{QKeySequence::Paste, Qt::Key_unknown, {}},
                             Paste{QKeySequence::UnknownKey, Qt::Key_Insert, Qt::ShiftModifier}}) {
    entry->clear();
    QGuiApplication::clipboard()->setText("I130=1e5\n-2,5 kHz");
    if (paste.key != QKeySequence::UnknownKey) {
      QTest::keySequence(entry, QKeySequence(paste.key));
    } else {
      QTest::keyClick(entry, paste.orKey, paste.modifiers);
    }
    // "I130=1e5\n-2,5 kHz" keeps 1, 3, 0, 1, 5, 2, the comma and 5; letters, =, the line break,
    // minus and blanks are dropped.
    EXPECT_EQ(entry->text(), "130152,5");
  }
  // On the Terminal tab everything is typing.
  window->selectTab(MainWindow::kTerminalTab);
  QApplication::processEvents();
  QGuiApplication::clipboard()->setText("#1j/");
  window->terminalText()->setFocus();
  QTest::keySequence(window->terminalText(), QKeySequence(QKeySequence::Paste));
  // The terminal already holds text, so only the end is compared.
  EXPECT_TRUE(window->terminalText()->toPlainText().endsWith("#1j/"));
}

TEST_F(MainWindowTest, TerminalTabTakesLettersAndHidesThePageArea) {
  loadOnDevice0();
  // With no device the terminal shows its prompt to open communications.
  controllerLink.SetDeviceNumber(link::kNoDevice);
  window->selectTab(MainWindow::kTerminalTab);
  QApplication::processEvents();
  EXPECT_FALSE(window->pageFrame()->isVisible());
  EXPECT_FALSE(window->backgroundPicture()->isVisible());
  QPlainTextEdit* terminal = window->terminalText();
  EXPECT_EQ(terminal->toPlainText(), "\nSelect 'Communications' to talk to VEXA...");
  terminal->moveCursor(QTextCursor::End);
  QTest::keyClicks(terminal, "ver");
  EXPECT_TRUE(terminal->toPlainText().endsWith("ver"));

  window->selectTab(0);
  QApplication::processEvents();
  EXPECT_TRUE(window->pageFrame()->isVisible());
  EXPECT_TRUE(window->backgroundPicture()->isVisible());
}

TEST_F(MainWindowTest, ThePagePollsStopWhileTheTerminalIsShown) {
  loadOnDevice0();
  int16_t page = 4;  // the flag page polls the end switches, the fault and the home flag
  window->wizard().BuildPage(page);
  QApplication::processEvents();
  // Building page 4 starts its timers.
  ASSERT_TRUE(window->pageTimersRunning());
  window->selectTab(MainWindow::kTerminalTab);
  // Selecting the terminal stops them, and returning to a motor tab starts them again.
  EXPECT_FALSE(window->pageTimersRunning());
  window->selectTab(0);
  EXPECT_TRUE(window->pageTimersRunning());
}

TEST_F(MainWindowTest, BackFromTheTerminalToTheSameMotorRunsNoCheck) {
  loadOnDevice0();
  setup[1].SetupBegun = wizard::kTrue;
  setup[1].DacAddress = 0xC002;  // differs from the controller (which holds nothing)
  // Clearing the records leaves only calls made by the two tab switches.
  driver.clearRecords();
  window->selectTab(MainWindow::kTerminalTab);
  window->selectTab(0);
  // Returning to the motor already current runs no comparison and asks no question.
  EXPECT_TRUE(driver.callsTo("compare_Ivar").empty());
  EXPECT_TRUE(dialogs.questions().empty());
}

TEST_F(MainWindowTest, SwitchingToABegunMotorChecksItsStoredVariables) {
  loadOnDevice0();
  setup[3].SetupBegun = wizard::kTrue;
  setup[3].DacAddress = 0xC008;
  // The controller's value differs from the stored 0xC008, so the check finds a difference; the
  // queued answer picks choice 3 on the Warning window.
  driver.iVariables[302] = 0xC00A;
  dialogs.answerTrouble(3, "Warning");
  window->selectTab(2);
  EXPECT_EQ(controllerLink.CurrentMotor(), 3);
  // 49160 is 0xC008, the stored DacAddress, compared with variable 302 on device 0.
  EXPECT_EQ(driver.callsTo("compare_Ivar"), std::vector<std::string>{"compare_Ivar 0 302  49160"});
  // A motor whose setup has not begun is not checked.
  driver.clearRecords();
  // Tab 4 is motor 5, whose setup has not begun.
  window->selectTab(4);
  EXPECT_TRUE(driver.callsTo("compare_Ivar").empty());
}

TEST_F(MainWindowTest, StartRunsTheSessionAndShowsTheSystemDescription) {
  loadOnDevice0();
  // Two answers are queued in the order the start asks: the Warning first, then System
  // Description.
  dialogs.answerMessage(link::answer::kYes, "Warning")
      .answerMessage(link::answer::kYes, "System Description");
  QTest::mouseClick(window->pageFrame()->startButton(), Qt::LeftButton);
  PageFrame* page = window->pageFrame();
  EXPECT_EQ(page->titleLabel()->text(), "System Description");
  EXPECT_TRUE(page->instructionLabel()->text().contains("You have a VEXA with Channels 1 through 8."));
  EXPECT_TRUE(page->nextButton()->isVisible());
  EXPECT_FALSE(page->startButton()->isVisible());
  EXPECT_EQ(driver.callsTo("VexaSetCommandLogging"),
            std::vector<std::string>{"VexaSetCommandLogging 0 -1 vexac.log"});
  EXPECT_EQ(quits, 0);
}

TEST_F(MainWindowTest, NoToThePlcWarningEndsTheProgram) {
  loadOnDevice0();
  // No to the first Warning ends the program: the quit handler runs once and device 0 is closed.
  dialogs.answerMessage(link::answer::kNo, "Warning");
  QTest::mouseClick(window->pageFrame()->startButton(), Qt::LeftButton);
  EXPECT_EQ(quits, 1);
  EXPECT_TRUE(window->ended());
  EXPECT_EQ(driver.callsTo("CloseVexaDevice"), std::vector<std::string>{"CloseVexaDevice 0"});
}

TEST_F(MainWindowTest, ExitClosesTheDeviceAfterSwitchingLoggingOff) {
  loadOnDevice0();
  driver.clearRecords();
  action("mnuExit")->trigger();
  // Exactly these two calls in this order: logging is switched off before the device closes.
  EXPECT_EQ(driver.calls,
            (std::vector<std::string>{"VexaSetCommandLogging 0 0 vexac.log", "CloseVexaDevice 0"}));
  EXPECT_EQ(quits, 1);
  EXPECT_FALSE(window->isVisible());
}

TEST_F(MainWindowTest, GoDirectlyToOpensThatStepOfTheCurrentMotor) {
  loadOnDevice0();
  window->selectTab(2);
  for (const auto& [item, page, title] : {std::tuple{"mnuStep16", 16, "Velocity Loop Feedback Sensor Setup"},
                                          std::tuple{"mnuStep20", 20, "Position Loop Tuning"}}) {
    // Each item opens its step for motor 3, the motor of tab 2.
    action(item)->trigger();
    EXPECT_EQ(window->wizard().currentPage(), page);
    // The motor's setup record also stores the page reached.
    EXPECT_EQ(setup.PageOfMotor(3), page);
    EXPECT_EQ(window->pageFrame()->titleLabel()->text(), title);
  }
}

TEST_F(MainWindowTest, ViewMenuSelectsTabs) {
  loadOnDevice0();
  action("mnuTerminal")->trigger();
  EXPECT_EQ(window->mainTab()->currentIndex(), MainWindow::kTerminalTab);
  action("mnuMotor2")->trigger();
  EXPECT_EQ(window->mainTab()->currentIndex(), 1);
  EXPECT_EQ(controllerLink.CurrentMotor(), 2);
}

TEST_F(MainWindowTest, CommandLineNoAtStartUpEndsBeforeTheWindowIsUsed) {
  driver.vexaType = 2;
  // The scripted No to the start-up question makes the program end.
  dialogs.answerStandard(QuestionKind::YesNoCancel, link::StandardAnswer::No, "Is this VEXA?");
  // loadAndShow returns false, and the window is never shown.
  EXPECT_FALSE(window->loadAndShow("0"));
  EXPECT_TRUE(window->ended());
  EXPECT_FALSE(window->isVisible()) << "an empty main window must not show for a program that ends";
}

}  // namespace
}  // namespace kelvane::app
