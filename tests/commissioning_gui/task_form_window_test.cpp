// The progress window drawn offscreen: its percentage follows the controller, Cancel, Escape and "KILL ALL"
// end it, and the program goes on with its events while it is up.

#include "app/commissioning/task_form_window.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "fake_driver.h"
#include "gui_application.h"
#include "link/controller_link.h"
#include "manual_waiter.h"
#include "screenshots.h"
#include "scripted_dialogs.h"

namespace kelvane::testing {
namespace {

using commissioning::TaskForm;
namespace task = commissioning::task;

struct TaskFormWindowTest : ::testing::Test {
  TaskFormWindowTest() {
    guiApplication();
    // Binds the link to device 0, the device the fake driver's replies stand for.
    link.SetDeviceNumber(0);
  }
  FakeDriver driver;
  ScriptedDialogs dialogs;
  ManualWaiter waiter;
  // Declared after driver, dialogs and waiter so those are constructed before the link that holds
  // them; moving it above them would pass it unconstructed objects.
  link::ControllerLink link{driver, dialogs, waiter};
  commissioning::TaskSession session;
};

TEST_F(TaskFormWindowTest, PercentageFollowsTheControllerAndTheWindowClosesItselfAtTheEnd) {
  session.TaskCode = task::kDefault;
  TaskForm form(link, session);
  form.setMessage("Six Step Test in progress, please wait.");
  app::TaskFormWindow window(form);
  // The window polls P998 and shows ten times its value as a percentage: "5" shows 50, and "10"
  // ends the task and closes the window.
  driver.replies["P998"] = "0";
  std::vector<int> seen;
  // A zero-delay shot runs once runModal's event loop has started, so the window is already up;
  // the qWait calls keep events flowing so the polls read each new reply.
  QTimer::singleShot(0, [&] {
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.percentPanel()->isVisible()) << "hidden until the first poll";
    QTest::qWait(250);
    seen.push_back(window.percentPanel()->value());
    saveShot(&window, "task-form-000");
    driver.replies["P998"] = "5";
    QTest::qWait(250);
    seen.push_back(window.percentPanel()->value());
    saveShot(&window, "task-form-050");
    driver.replies["P998"] = "10";
  });
  // Blocks until the window closes itself after the reply of 10.
  window.runModal();
  EXPECT_EQ(seen, (std::vector<int>{0, 50}));
  EXPECT_TRUE(form.closed());
  EXPECT_FALSE(window.isVisible());
  EXPECT_FALSE(session.Cancelled);
}

TEST_F(TaskFormWindowTest, ALongMessageIsShownWhole) {
  session.TaskCode = task::kDefault;
  TaskForm form(link, session);
  form.setMessage(
      "The DAC is now being calibrated, please wait.  Select Cancel or press the Escape key to abort the "
      "test...");
  app::TaskFormWindow window(form);
  driver.replies["P998"] = "3";
  int shownHeight = 0, neededHeight = 0;
  QTimer::singleShot(100, [&] {
    auto* message = window.findChild<QLabel*>("MessageLabel");
    shownHeight = message->height();
    // heightForWidth gives the height the wrapped text needs at the label's current width.
    neededHeight = message->heightForWidth(message->width());
    saveShot(&window, "task-form-long-message");
    // Cancel ends the modal loop so runModal returns.
    window.cancelButton()->click();
  });
  window.runModal();
  EXPECT_GE(shownHeight, neededHeight);
  EXPECT_GT(neededHeight, 0);
}

TEST_F(TaskFormWindowTest, CancelEscapeAndKillAllEachEndTheTask) {
  struct Case {
    const char* name;
    std::function<void(app::TaskFormWindow&)> press;
    std::vector<std::string> sent;
  };
  const std::vector<Case> cases = {
      {"Cancel", [](app::TaskFormWindow& w) { w.cancelButton()->click(); }, {"P996=999"}},
      {"Escape", [](app::TaskFormWindow& w) { QTest::keyClick(&w, Qt::Key_Escape); }, {"P996=999"}},
      {"KILL ALL", [](app::TaskFormWindow& w) { w.killAllPanel()->click(); }, {"<11>", "P996=999"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Reset for every case, since the previous case leaves Cancelled true and TaskCode at kClosed.
    session = {task::kDefault, false};
    TaskForm form(link, session);
    app::TaskFormWindow window(form);
    driver.replies["P998"] = "3";
    // Only KILL ALL raises a message box, answered here before it opens.
    if (std::string(c.name) == "KILL ALL") dialogs.answerMessage(1, "Success", "Motor killed.");
    QTimer::singleShot(150, [&] {
      // Drops what was sent before the press, such as the first polls, so only the press's own
      // commands are compared.
      driver.clearRecords();
      c.press(window);
    });
    window.runModal();
    dialogs.expectAllAnswered();
    // Cancel and Escape send only P996=999; KILL ALL sends <11> first, then P996=999.
    EXPECT_EQ(driver.commands, c.sent);
    EXPECT_TRUE(session.Cancelled);
    EXPECT_EQ(session.TaskCode, task::kClosed);
    EXPECT_FALSE(window.isVisible());
  }
}

}  // namespace
}  // namespace kelvane::testing
