/*
 * Checks the trouble window, which offers three numbered choices, and the busy notice and mouse
 * cursor kept by the dialogs object. A table passes message and choice texts to the window and
 * lists what its labels must then hold: an empty text keeps the window's built-in text, and a
 * carriage return becomes a line break. AskTroubleChoice, answered by ModalAnswerer, must return
 * the number of the button pressed, and Escape must leave it open. The busy tests follow the
 * notice from ShowBusyNotice to HideBusyNotice, through its stepping aside for a question and the
 * override cursor it sets and clears.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QtTest/QTest>
#include <ostream>

#include "app/dialogs/qt_dialogs.h"
#include "app/dialogs/trouble_window.h"
#include "gui_application.h"
#include "modal_answerer.h"
#include "screenshots.h"

namespace kelvane::app {
namespace {

using kelvane::testing::ModalAnswerer;
using kelvane::testing::press;

// The texts given to the window (a message and three choices) and the texts its labels must then
// show.
struct TroubleCase {
  const char* message;
  const char* choices[3];
  const char* shownMessage;
  const char* shownChoices[3];
};

// Readable test names in the listing.
void PrintTo(const TroubleCase& c, std::ostream* out) {
  std::ostream& os = *out;
  // All four given texts go into the name, since rows 1 and 4 share an empty message.
  os << "message \"" << c.message << "\", choices \"" << c.choices[0] << "\" \"" << c.choices[1] << "\" \""
     << c.choices[2] << "\"";
}

class TroubleTexts : public ::testing::TestWithParam<TroubleCase> {};

TEST_P(TroubleTexts, EmptyTextsKeepTheDesignTexts) {
  kelvane::testing::guiApplication();
  const TroubleCase& c = GetParam();
  // Texts are set at construction, so the labels can be read before the window is shown.
  TroubleWindow window("Warning", c.message, c.choices[0], c.choices[1], c.choices[2]);
  EXPECT_EQ(window.windowTitle(), "Warning");
  EXPECT_EQ(window.findChild<QLabel*>("TroubleMessage")->text(), c.shownMessage);
  for (int n = 0; n < 3; ++n) {
    // Labels are named ChoiceText1 to ChoiceText3, hence n + 1; streaming n tells which one
    // failed.
    EXPECT_EQ(window.findChild<QLabel*>(QString("ChoiceText%1").arg(n + 1))->text(), c.shownChoices[n]) << n;
  }
  // Shown only now because the label heights checked next come from the layout, which runs on
  // show.
  window.show();
  for (QLabel* label : window.findChildren<QLabel*>()) {
    // Only wrapping labels can be too short for their text at a fixed width.
    if (label->wordWrap()) {
      EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->objectName().toStdString();
    }
  }
  // One picture per table row: the test's own name ends with the row number.
  kelvane::testing::saveShot(
      &window,
      QString("trouble_%1")
          .arg(QString(::testing::UnitTest::GetInstance()->current_test_info()->name()).section('/', -1)));
}

// The built-in message the label keeps when the message given is empty.
const char* const kDesignMessage =
    "Before you can proceed to the next step, one or more steps must be repeated.  You may either";

// Rows 1 and 4 show the fallbacks acting one by one: choices 1 and 2 fall back to Do nothing!,
// choice 3 to its longer text, and a given text replaces only its own.
INSTANTIATE_TEST_SUITE_P(
    Table, TroubleTexts,
    ::testing::Values(
        TroubleCase{"",
                    {"", "", ""},
                    kDesignMessage,
                    {"Do nothing!", "Do nothing!", "Ignore the problem and continue to the next step."}},
        TroubleCase{"I-variables differ.",
                    {"Re-send them.", "", "Ignore"},
                    "I-variables differ.",
                    {"Re-send them.", "Do nothing!", "Ignore"}},
        // A carriage return in a text breaks the line, as in the message window.
        TroubleCase{"The offset is large.\rRepeat the test?",
                    {"Repeat", "", "Ignore the problem and\rcontinue (NOT RECOMMENDED!)"},
                    "The offset is large.\nRepeat the test?",
                    {"Repeat", "Do nothing!", "Ignore the problem and\ncontinue (NOT RECOMMENDED!)"}},
        TroubleCase{"",
                    {"", "Start over.", ""},
                    kDesignMessage,
                    {"Do nothing!", "Start over.", "Ignore the problem and continue to the next step."}}));

class TroubleAnswers : public ::testing::TestWithParam<int> {};

TEST_P(TroubleAnswers, ChoiceButtonNGivesN) {
  kelvane::testing::guiApplication();
  QtDialogs dialogs;
  const int choice = GetParam();
  ModalAnswerer answerer(
      {{"Problem", "one or more steps must be repeated", press(QString("ChoiceButton%1").arg(choice))}});
  EXPECT_EQ(dialogs.AskTroubleChoice("Problem", "", "", "", ""), choice);
}

INSTANTIATE_TEST_SUITE_P(Table, TroubleAnswers, ::testing::Values(1, 2, 3));

TEST(TroubleWindow, EscapeDoesNotEndTheQuestion) {
  kelvane::testing::guiApplication();
  QtDialogs dialogs;
  bool stillOpen = false;
  ModalAnswerer answerer({{"Problem", "", [&](QWidget* window) {
                             QTest::keyClick(window, Qt::Key_Escape);
                             // Read right after Escape, while the window's own loop is still
                             // running; ChoiceButton3 then ends it, so the call returns 3.
                             stillOpen = window->isVisible();
                             QTest::mouseClick(window->findChild<QPushButton*>("ChoiceButton3"),
                                               Qt::LeftButton);
                           }}});
  EXPECT_EQ(dialogs.AskTroubleChoice("Problem", "", "", "", ""), 3);
  EXPECT_TRUE(stillOpen);
}

TEST(BusyNotice, IsUpOnTopWithTheHourglassUntilHidden) {
  kelvane::testing::guiApplication();
  QtDialogs dialogs;
  // The notice is not modal, so ShowBusyNotice returns with the window already up.
  dialogs.ShowBusyNotice("Please wait", "Downloading the M-variable definitions...");
  QWidget* notice = dialogs.busyNotice();
  ASSERT_NE(notice, nullptr);
  EXPECT_TRUE(notice->isVisible()) << "must be up before ShowBusyNotice returns";
  EXPECT_FALSE(notice->isModal());
  EXPECT_TRUE(notice->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(notice->windowTitle(), "Please wait");
  EXPECT_EQ(notice->findChild<QLabel*>("BusyText")->text(), "Downloading the M-variable definitions...");
  // The notice also sets an application-wide wait cursor, which HideBusyNotice must remove.
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);

  kelvane::testing::saveShot(notice, "busy_notice");
  dialogs.HideBusyNotice();
  // After hiding, the dialogs object no longer holds the notice and its own cursor state is back
  // to Default.
  EXPECT_EQ(dialogs.busyNotice(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(dialogs.cursor(), link::MouseCursor::Default);
}

TEST(BusyNotice, BreaksLinesAtCarriageReturns) {
  kelvane::testing::guiApplication();
  QtDialogs dialogs;
  // The same line-break rule as the message window: \r and \r\n each become one \n.
  dialogs.ShowBusyNotice("Please wait", "Moving motor #1.\rPress Ctrl+K to stop.\r\nDone soon.");
  EXPECT_EQ(dialogs.busyNotice()->findChild<QLabel*>("BusyText")->text(),
            "Moving motor #1.\nPress Ctrl+K to stop.\nDone soon.");
  dialogs.HideBusyNotice();
}

TEST(BusyNotice, StepsAsideForAQuestionAndComesBack) {
  kelvane::testing::guiApplication();
  QtDialogs dialogs;
  dialogs.ShowBusyNotice("Please wait", "Tuning...");
  bool noticeVisibleDuringQuestion = true;
  ModalAnswerer answerer({{"Notice", "Continue?", [&](QWidget* window) {
                             // Sampled while the question is open; after ShowMessage returns, the
                             // notice must be visible again.
                             noticeVisibleDuringQuestion = dialogs.busyNotice()->isVisible();
                             QTest::mouseClick(window->findChild<QPushButton*>("YesButton"), Qt::LeftButton);
                           }}});
  // 6 is the code the Yes button gives.
  EXPECT_EQ(dialogs.ShowMessage("Continue?", "Notice", 4), 6);
  EXPECT_FALSE(noticeVisibleDuringQuestion);
  EXPECT_TRUE(dialogs.busyNotice()->isVisible());
  dialogs.HideBusyNotice();
}

TEST(Cursor, ArrowAndBusyReplaceEachOtherAndDefaultRestores) {
  kelvane::testing::guiApplication();
  QtDialogs dialogs;
  // Busy and then Arrow are set before Default.
  dialogs.setCursor(link::MouseCursor::Busy);
  dialogs.setCursor(link::MouseCursor::Arrow);
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::ArrowCursor);
  dialogs.setCursor(link::MouseCursor::Default);
  // One Default leaves no override cursor at all, so the two settings replaced each other and were
  // not stacked two deep.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace kelvane::app
