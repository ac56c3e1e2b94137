// The Terminal tab against vexa-sim, the simulated controller as its own process, over loopback TCP and over
// its pseudo-terminal paced like a serial line: typed lines get their replies, Ctrl+K kills, SAVE and $$$
// take their library paths. The core (TerminalSession) and the real tab of the offscreen main window.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <thread>

#include "app/dialogs/kill_all_filter.h"
#include "app/terminal/terminal_page.h"
#include "app/terminal/terminal_session.h"
#include "link/driver_binding.h"
#include "manual_waiter.h"
#include "program_fixture.h"
#include "scripted_dialogs.h"
#include "suite_driver.h"
#include "support/sim_process.h"

namespace kelvane::app {
namespace {

constexpr int kTcp = 1;
constexpr int kPseudoTerminal = 2;

// One vexa-sim for the whole program, serving both devices; its save file in a folder of the test's own.
class VexaSimDevices : public ::testing::Environment {
 public:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("kelvane-terminal-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    sim = std::make_unique<driver::testing::SimProcess>(std::vector<std::string>{
        "--tcp", "127.0.0.1:0", "--pty", "--baud", "115200", "--save", (dir / "saved.txt").string()});
    // Time-outs far above a reply's time (a few milliseconds) for a slow, loaded machine.
    std::ofstream(dir / "devices.conf")
        << kTcp << " tcp 127.0.0.1:" << sim->tcpPort() << " timeout_ms=5000\n"
        << kPseudoTerminal << " serial " << sim->ptyPath() << " baud=115200 timeout_ms=5000\n";
  }
  void TearDown() override {
    sim.reset();
    std::filesystem::remove_all(dir);
  }
  static inline std::filesystem::path dir;
  static inline std::unique_ptr<driver::testing::SimProcess> sim;
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new VexaSimDevices);

std::string deviceName(const ::testing::TestParamInfo<int>& info) {
  return info.param == kTcp ? "Tcp" : "PseudoTerminal";
}

// Whether the controller comes to answer query with value. Status bits follow a command at the next servo
// cycle (under a millisecond); the bound of tries holds on a machine many times slower and loaded.
bool comesToAnswer(link::ControllerLink& link, const char* query, double value) {
  for (int tries = 0; tries < 1000; ++tries) {
    if (link.SendCommand(query) < 1) return false;  // no answer at all: nothing to wait for
    if (link.replyValue() == value) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// The box's text with its line ends as the tab shows them.
std::string shown(const std::string& text) {
  return std::regex_replace(text, std::regex("\r\n"), "\n");
}

class TerminalOnVexaSim : public ::testing::TestWithParam<int> {
 protected:
  static void SetUpTestSuite() {
    ::setenv("VEXALINK_DEVICES", (VexaSimDevices::dir / "devices.conf").c_str(), 1);
    kelvane::testing::loadSuiteDriver(s_driver);
  }
  static void TearDownTestSuite() { kelvane::testing::unloadSuiteDriver(s_driver); }
  void SetUp() override {
    ASSERT_NE(s_driver->OpenVexaDevice(GetParam()), 0);
    link.SetDeviceNumber(GetParam());
  }
  void TearDown() override { s_driver->CloseVexaDevice(GetParam()); }

  // Types the characters and returns what the box shows afterwards.
  std::string type(const std::string& keys) {
    for (const char c : keys) terminal.key(c);
    return shown(terminal.text());
  }

  static inline link::DriverBinding* s_driver = nullptr;
  kelvane::testing::ScriptedDialogs dialogs;
  kelvane::testing::ManualWaiter waiter;
  link::ControllerLink link{*s_driver, dialogs, waiter};
  TerminalSession terminal{link};
};

TEST_P(TerminalOnVexaSim, TypedLinesShowTheirReplies) {
  struct Case {
    const char* typed;
    const char* endsWith;  // a regular expression for the end of the box
  };
  const Case cases[] = {
      {"I130=2345\r", "I130=2345\n"},
      {"I130\r", "I130\n\n2345"},
      {"I130 I131\r", "I130 I131\n\n2345\n-?[0-9]+"},       // two commands on a line, a reply each
      {"I13O\bO\b0\r", "I130\n\n2345"},                     // Backspace takes the typed characters back
      {"I9=3\rI130\rI9=2\r", "I130\n\nI130=2345\nI9=2\n"},  // the listing form of a reply
      {"#1p\r", "#1p\n\n-?[0-9.]+"},
  };
  for (const Case& c : cases) {
    const std::string text = type(c.typed);
    EXPECT_TRUE(std::regex_search(text, std::regex(std::string(c.endsWith) + "$"))) << c.typed << " shows:\n"
                                                                                    << text;
    EXPECT_EQ(terminal.line(), "") << c.typed;
  }
  // The controller has what was typed.
  ASSERT_GE(link.SendCommand("I130"), 1);
  EXPECT_EQ(link.replyLine(), "2345");
  EXPECT_EQ(link.SendCommand("I130=2000"), 0);
}

TEST_P(TerminalOnVexaSim, ARefusedLineShowsTheControllersErrorAndTheNextLineIsAnswered) {
  const std::string refused = type("I130=\r");
  EXPECT_TRUE(std::regex_search(refused, std::regex("I130=\n\n.*ERR[0-9]{3}$"))) << refused;
  const std::string next = type("I131\r");
  EXPECT_TRUE(std::regex_search(next, std::regex("I131\n\n-?[0-9]+$"))) << next;
}

TEST_P(TerminalOnVexaSim, CtrlKShowsItselfAndKillsEveryMotor) {
  // Bit 6 of each motor's status word: its amplifier is enabled.
  type("M901->X:$5D,6\rM902->X:$99,6\r#1j/#2j/\r");
  ASSERT_TRUE(comesToAnswer(link, "M901", 1) && comesToAnswer(link, "M902", 1));
  EXPECT_TRUE(std::regex_search(type("M901 M902\r"), std::regex("M901 M902\n\n1\n1$"))) << terminal.text();
  const std::string killed = type(std::string(1, '\x0b'));
  EXPECT_TRUE(killed.ends_with("M901 M902\n\n1\n1\n\n^K\n")) << killed;
  EXPECT_TRUE(comesToAnswer(link, "M901", 0));
  EXPECT_TRUE(comesToAnswer(link, "M902", 0));
  EXPECT_TRUE(std::regex_search(type("M901 M902\r"), std::regex("M901 M902\n\n0\n0$"))) << terminal.text();
}

TEST_P(TerminalOnVexaSim, SaveAndResetTakeTheLibrarysPaths) {
  struct Case {
    const char* typed;
    const char* endsWith;
    int i130After;  // what the controller holds afterwards
  };
  const Case cases[] = {
      {"I130=777\rsave\r", "save\n\nPlease wait while VEXA saves your information.\nSave Completed", 777},
      {"I130=5\r$$$\r", "$$$\n\nPlease wait while VEXA reset.\nReset Completed", 777},  // back to the saved
      {"I130=6\rSAVE $$$\r", "SAVE $$$\n\nPlease wait while VEXA saves your information.\nSave Completed", 6},
      {"$$$\r", "$$$\n\nPlease wait while VEXA reset.\nReset Completed", 6},
  };
  for (const Case& c : cases) {
    const std::string text = type(c.typed);
    EXPECT_TRUE(text.ends_with(c.endsWith)) << c.typed << " shows:\n" << text;
    ASSERT_GE(link.SendCommand("I130"), 1) << c.typed;
    EXPECT_EQ(link.replyValue(), c.i130After) << c.typed;
  }
  // The busy cursor while the library saved or reset, every time.
  EXPECT_EQ(dialogs.events().size(), 8u);
  link.SendCommand("I130=2000");
  EXPECT_NE(s_driver->VexaSave(GetParam(), "SAVE"), 0);
}

INSTANTIATE_TEST_SUITE_P(Devices, TerminalOnVexaSim, ::testing::Values(kTcp, kPseudoTerminal), deviceName);

// The real tab of the main window with the program's Ctrl+K filter, typed into through the window as a
// keyboard types (the window gets each key before its focused control).
class TerminalTabOnVexaSim : public kelvane::testing::ProgramFixture,
                             public ::testing::WithParamInterface<int> {
 protected:
  static void SetUpTestSuite() {
    loadDriver(QByteArray::fromStdString((VexaSimDevices::dir / "devices.conf").string()));
  }
  TerminalTabOnVexaSim() { KillAllFilter::install(controllerLink); }
  ~TerminalTabOnVexaSim() override { delete KillAllFilter::installed(); }  // it holds this test's link

  void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(window->windowHandle(), key, modifiers);
  }
  QString typeLine(const QString& line) {
    for (const QChar c : line) QTest::keyClick(window->windowHandle(), c.toLatin1());
    key(Qt::Key_Return);
    return window->terminalText()->toPlainText();
  }
};

TEST_P(TerminalTabOnVexaSim, ASessionTypedIntoTheTab) {
  kelvane::testing::ModalAnswerer answerer;
  ASSERT_TRUE(window->load(std::to_string(GetParam())));
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  ASSERT_EQ(controllerLink.DeviceNumber(), GetParam());
  window->selectTab(MainWindow::kTerminalTab);
  QPlainTextEdit* box = window->terminalText();
  ASSERT_TRUE(box->isVisible());
  ASSERT_TRUE(box->hasFocus());
  EXPECT_TRUE(window->terminal()->pollTimer()->isActive());

  typeLine("I130=1234");
  EXPECT_TRUE(typeLine("I130").endsWith("I130\n\n1234")) << box->toPlainText().toStdString();
  typeLine("M901->X:$5D,6");
  typeLine("#1j/");
  ASSERT_TRUE(comesToAnswer(controllerLink, "M901", 1));
  EXPECT_TRUE(typeLine("M901").endsWith("M901\n\n1")) << box->toPlainText().toStdString();
  key(Qt::Key_K, Qt::ControlModifier);
  EXPECT_EQ(KillAllFilter::installed()->killsSent(), 0) << "the terminal sends and echoes Ctrl+K itself";
  EXPECT_TRUE(box->toPlainText().endsWith("M901\n\n1\n\n^K\n")) << box->toPlainText().toStdString();
  EXPECT_TRUE(comesToAnswer(controllerLink, "M901", 0));
  EXPECT_TRUE(typeLine("M901").endsWith("M901\n\n0")) << box->toPlainText().toStdString();
  EXPECT_TRUE(typeLine("save").endsWith("Please wait while VEXA saves your information.\nSave Completed"));
  EXPECT_TRUE(typeLine("$$$").endsWith("Please wait while VEXA reset.\nReset Completed"));
  EXPECT_TRUE(typeLine("I130").endsWith("I130\n\n1234")) << box->toPlainText().toStdString();

  // The position frame: motor 1 moved to a position of its own (the factory gains let it ring about it), the
  // others where $$$ left them.
  typeLine("#1j/#1j=777");
  // The frame's own poll, looked at until the ringing motor is near its target when the frame reads it (one
  // look at a ringing motor can land on a swing).
  auto shown = [&] { return window->findChild<QLabel*>("PositionLabel1")->text().toDouble(); };
  for (int tries = 0; tries < 1000; ++tries) {
    window->terminal()->pollPositions();
    if (std::abs(shown() - 777) < 50) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_NEAR(shown(), 777, 50);
  EXPECT_EQ(window->findChild<QLabel*>("PositionLabel2")->text(), "0");
  kelvane::testing::saveShot(window.get(), GetParam() == kTcp ? "terminal-tcp" : "terminal-pty");
  typeLine("I130=2000");
  typeLine("save");
  window->selectTab(0);
  EXPECT_FALSE(window->terminal()->pollTimer()->isActive());
}

INSTANTIATE_TEST_SUITE_P(Devices, TerminalTabOnVexaSim, ::testing::Values(kTcp, kPseudoTerminal), deviceName);

}  // namespace
}  // namespace kelvane::app
