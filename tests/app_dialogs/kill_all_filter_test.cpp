#include "app/dialogs/kill_all_filter.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include "app/dialogs/qt_dialogs.h"
#include "fake_driver.h"
#include "gui_application.h"
#include "link/controller_link.h"
#include "manual_waiter.h"
#include "modal_answerer.h"

namespace kelvane::app {
namespace {

using kelvane::testing::ModalAnswerer;

// The filter is installed once per program; the tests share it and switch the link's device.
class KillAllKey : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    kelvane::testing::guiApplication();
    s_driver = new kelvane::testing::FakeDriver;
    s_waiter = new kelvane::testing::ManualWaiter;
    s_dialogs = new QtDialogs;
    s_link = new link::ControllerLink(*s_driver, *s_dialogs, *s_waiter);
    KillAllFilter::install(*s_link);
  }
  void SetUp() override {
    s_driver->clearRecords();
    s_link->SetDeviceNumber(0);
  }
  std::vector<std::string> kills() const { return s_driver->callsTo("VexaSendCharA"); }

  // Kept for the program's life: the installed filter holds the link.
  static inline kelvane::testing::FakeDriver* s_driver = nullptr;
  static inline kelvane::testing::ManualWaiter* s_waiter = nullptr;
  static inline QtDialogs* s_dialogs = nullptr;
  static inline link::ControllerLink* s_link = nullptr;
};

TEST_F(KillAllKey, InstalledOnceForTheWholeProgram) {
  KillAllFilter* first = KillAllFilter::installed();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(KillAllFilter::install(*s_link), first);
}

TEST_F(KillAllKey, CtrlKInATextBoxSendsOneKillAndLeavesTheText) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* edit = new QLineEdit("I130=2000", &window);
  layout->addWidget(edit);
  window.show();
  edit->setFocus();
  edit->setCursorPosition(2);

  QTest::keyClick(edit, Qt::Key_K, Qt::ControlModifier);

  EXPECT_EQ(kills(), (std::vector<std::string>{"VexaSendCharA 0 11"}));
  EXPECT_EQ(edit->text(), "I130=2000") << "the text box's own Ctrl+K (delete to the end) must not run";
  QTest::keyClick(edit, Qt::Key_K);  // a plain K still types
  EXPECT_EQ(edit->text(), "I1k30=2000");
  EXPECT_EQ(kills().size(), 1u);
}

TEST_F(KillAllKey, WorksWhileAMessageWindowIsOpen) {
  ModalAnswerer answerer({{"Notice", "Moving...", [](QWidget* window) {
                             QTest::keyClick(window, Qt::Key_K, Qt::ControlModifier);
                             QTest::keyClick(window->findChild<QPushButton*>("OKButton"), Qt::Key_Space);
                           }}});
  EXPECT_EQ(s_dialogs->ShowMessage("Moving...", "Notice", 64), 1);
  EXPECT_EQ(kills(), (std::vector<std::string>{"VexaSendCharA 0 11"}));
}

TEST_F(KillAllKey, NothingIsSentInSimulationMode) {
  s_link->SetDeviceNumber(link::kNoDevice);
  QWidget window;
  window.show();
  QTest::keyClick(&window, Qt::Key_K, Qt::ControlModifier);
  EXPECT_TRUE(s_driver->calls.empty());
}

// Counts the Ctrl+K presses that reach a control.
class CtrlKCounter : public QObject {
 public:
  int count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_K && key->modifiers() == Qt::ControlModifier) ++count;
    }
    return false;
  }
};

// The platform hands a typed key to the window first and the window to its focused control (keys sent to the
// window here, as a keyboard does): a control that takes Ctrl+K itself (the terminal) gets it and no kill
// goes out for it; any other control's Ctrl+K still kills.
TEST_F(KillAllKey, AControlThatTakesCtrlKItselfGetsItThroughItsWindow) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* terminal = new QLineEdit(&window);
  terminal->setProperty(KillAllFilter::kHandlesKillAllItself, true);
  CtrlKCounter reached;
  terminal->installEventFilter(&reached);
  auto* other = new QLineEdit("abc", &window);
  layout->addWidget(terminal);
  layout->addWidget(other);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  terminal->setFocus();

  QTest::keyClick(window.windowHandle(), Qt::Key_K, Qt::ControlModifier);
  EXPECT_EQ(reached.count, 1);
  EXPECT_TRUE(kills().empty());

  other->setFocus();
  QTest::keyClick(window.windowHandle(), Qt::Key_K, Qt::ControlModifier);
  EXPECT_EQ(kills(), (std::vector<std::string>{"VexaSendCharA 0 11"}));
  EXPECT_EQ(reached.count, 1);
  EXPECT_EQ(other->text(), "abc");
}

TEST_F(KillAllKey, OtherControlKeysPassThrough) {
  QLineEdit edit("abc");
  edit.show();
  edit.setCursorPosition(0);
  QTest::keyClick(&edit, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
  QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);  // select all
  EXPECT_EQ(edit.selectedText(), "abc");
  EXPECT_TRUE(kills().empty());
}

}  // namespace
}  // namespace kelvane::app
