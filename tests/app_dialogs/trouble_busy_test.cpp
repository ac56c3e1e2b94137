#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QtTest/QTest>
#include <ostream>

#include "app/dialogs/qt_dialogs.h"
#include "app/dialogs/trouble_window.h"
#include "gui_fixture.h"

namespace kelvane::app {
namespace {

using testing::application;
using testing::whenModalShows;

struct TroubleCase {
  const char* message;
  const char* choices[3];
  const char* shownMessage;
  const char* shownChoices[3];
};

// Readable test names in the listing.
void PrintTo(const TroubleCase& c, std::ostream* out) {
  std::ostream& os = *out;
  os << "message \"" << c.message << "\", choices \"" << c.choices[0] << "\" \"" << c.choices[1] << "\" \""
     << c.choices[2] << "\"";
}

class TroubleTexts : public ::testing::TestWithParam<TroubleCase> {};

TEST_P(TroubleTexts, EmptyTextsKeepTheDesignTexts) {
  application();
  const TroubleCase& c = GetParam();
  TroubleWindow window("Warning", c.message, c.choices[0], c.choices[1], c.choices[2]);
  EXPECT_EQ(window.windowTitle(), "Warning");
  EXPECT_EQ(window.findChild<QLabel*>("TroubleMessage")->text(), c.shownMessage);
  for (int n = 0; n < 3; ++n) {
    EXPECT_EQ(window.findChild<QLabel*>(QString("ChoiceText%1").arg(n + 1))->text(), c.shownChoices[n]) << n;
  }
  window.show();
  for (QLabel* label : window.findChildren<QLabel*>()) {
    if (label->wordWrap()) {
      EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->objectName().toStdString();
    }
  }
  if (const QByteArray folder = qgetenv("KELVANE_SCREENSHOT_DIR"); !folder.isEmpty()) {
    // One picture per table row: the test's own name ends with the row number.
    const QString name =
        QString("trouble_%1.png")
            .arg(QString(::testing::UnitTest::GetInstance()->current_test_info()->name()).section('/', -1));
    window.grab().save(QDir(QString::fromUtf8(folder)).filePath(name));
  }
}

const char* const kDesignMessage =
    "Before you can proceed to the next step, one or more steps must be repeated.  You may either";

INSTANTIATE_TEST_SUITE_P(Table, TroubleTexts,
                         ::testing::Values(TroubleCase{"",
                                                       {"", "", ""},
                                                       kDesignMessage,
                                                       {"Do nothing!", "Do nothing!",
                                                        "Ignore the problem and continue to the next step."}},
                                           TroubleCase{"I-variables differ.",
                                                       {"Re-send them.", "", "Ignore"},
                                                       "I-variables differ.",
                                                       {"Re-send them.", "Do nothing!", "Ignore"}},
                                           TroubleCase{
                                               "",
                                               {"", "Start over.", ""},
                                               kDesignMessage,
                                               {"Do nothing!", "Start over.",
                                                "Ignore the problem and continue to the next step."}}));

class TroubleAnswers : public ::testing::TestWithParam<int> {};

TEST_P(TroubleAnswers, ChoiceButtonNGivesN) {
  application();
  QtDialogs dialogs;
  const int choice = GetParam();
  whenModalShows([choice](QWidget* window) {
    QTest::mouseClick(window->findChild<QPushButton*>(QString("ChoiceButton%1").arg(choice)), Qt::LeftButton);
  });
  EXPECT_EQ(dialogs.AskTroubleChoice("Problem", "", "", "", ""), choice);
}

INSTANTIATE_TEST_SUITE_P(Table, TroubleAnswers, ::testing::Values(1, 2, 3));

TEST(TroubleWindow, EscapeDoesNotEndTheQuestion) {
  application();
  QtDialogs dialogs;
  bool stillOpen = false;
  whenModalShows([&](QWidget* window) {
    QTest::keyClick(window, Qt::Key_Escape);
    stillOpen = window->isVisible();
    QTest::mouseClick(window->findChild<QPushButton*>("ChoiceButton3"), Qt::LeftButton);
  });
  EXPECT_EQ(dialogs.AskTroubleChoice("Problem", "", "", "", ""), 3);
  EXPECT_TRUE(stillOpen);
}

TEST(BusyNotice, IsUpOnTopWithTheHourglassUntilHidden) {
  application();
  QtDialogs dialogs;
  dialogs.ShowBusyNotice("Please wait", "Downloading the M-variable definitions...");
  QWidget* notice = dialogs.busyNotice();
  ASSERT_NE(notice, nullptr);
  EXPECT_TRUE(notice->isVisible()) << "must be up before ShowBusyNotice returns";
  EXPECT_FALSE(notice->isModal());
  EXPECT_TRUE(notice->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(notice->windowTitle(), "Please wait");
  EXPECT_EQ(notice->findChild<QLabel*>("BusyText")->text(), "Downloading the M-variable definitions...");
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);

  if (const QByteArray folder = qgetenv("KELVANE_SCREENSHOT_DIR"); !folder.isEmpty()) {
    notice->grab().save(QDir(QString::fromUtf8(folder)).filePath("busy_notice.png"));
  }
  dialogs.HideBusyNotice();
  EXPECT_EQ(dialogs.busyNotice(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(dialogs.cursor(), link::MouseCursor::Default);
}

TEST(BusyNotice, StepsAsideForAQuestionAndComesBack) {
  application();
  QtDialogs dialogs;
  dialogs.ShowBusyNotice("Please wait", "Tuning...");
  bool noticeVisibleDuringQuestion = true;
  whenModalShows([&](QWidget* window) {
    noticeVisibleDuringQuestion = dialogs.busyNotice()->isVisible();
    QTest::mouseClick(window->findChild<QPushButton*>("YesButton"), Qt::LeftButton);
  });
  EXPECT_EQ(dialogs.ShowMessage("Continue?", "Notice", 4), 6);
  EXPECT_FALSE(noticeVisibleDuringQuestion);
  EXPECT_TRUE(dialogs.busyNotice()->isVisible());
  dialogs.HideBusyNotice();
}

TEST(Cursor, ArrowAndBusyReplaceEachOtherAndDefaultRestores) {
  application();
  QtDialogs dialogs;
  dialogs.setCursor(link::MouseCursor::Busy);
  dialogs.setCursor(link::MouseCursor::Arrow);
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::ArrowCursor);
  dialogs.setCursor(link::MouseCursor::Default);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace kelvane::app
