/*
 * Checks the message window, both built directly and shown through the dialogs object's
 * ShowMessage. One table builds a window per style number and compares the visible buttons, the
 * check box, the picture and the layout against its row. A second table pairs a style and a
 * pressed button with the code ShowMessage returns. In those tests a ModalAnswerer is built first,
 * holding a title, a text fragment and an action, so the blocking modal call gets answered.
 * Further tests cover line breaks at carriage returns, the answer Escape gives, and the don't-show
 * box together with modality and centring.
 */
#include "app/dialogs/message_window.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QtTest/QTest>
#include <ostream>

#include "app/dialogs/qt_dialogs.h"
#include "gui_application.h"
#include "modal_answerer.h"
#include "screenshots.h"

namespace kelvane::app {
namespace {

using kelvane::testing::ModalAnswerer;
using kelvane::testing::press;

// Long enough to wrap over several lines, so the layout checks catch a text panel that is too
// short or controls pushed outside the window.
const char* const kLongText =
    "The amplifier fault signal (as seen by VEXA) is true, and you may not proceed until the fault condition "
    "is "
    "removed.  Please check your amplifier and make sure this signal is wired correctly and that you have "
    "properly "
    "specified HIGH-true or LOW-true iterpretation.";

// One row of the style table: the style passed to the window, the resource its picture must equal,
// whether Yes and No replace OK, and whether the don't-show box appears.
struct StyleCase {
  int style;
  const char* iconResource;  // "" = no picture
  bool yesNo;
  bool dontShowBox;
};

// Readable test names in the listing.
void PrintTo(const StyleCase& c, std::ostream* out) {
  std::ostream& os = *out;
  // Only the style goes into the name; that is enough because no two rows share a style.
  os << "style " << c.style;
}

class MessageWindowStyles : public ::testing::TestWithParam<StyleCase> {
 protected:
  // Every case needs the shared application before any widget exists, and the icon resources
  // before a window loads its picture.
  void SetUp() override {
    kelvane::testing::guiApplication();
    QtDialogs loadIcons;  // the icon resources are initialised with the first dialogs object
  }
};

TEST_P(MessageWindowStyles, ShowsTheIconButtonsAndBoxOfItsStyle) {
  const StyleCase& c = GetParam();
  MessageWindow window(kLongText, "Warning", c.style);
  // Showing the window is required, since isVisible is false for every child of a hidden window
  // and the visibility checks would all fail.
  window.show();
  EXPECT_EQ(window.windowTitle(), "Warning");
  // Either the single OK button or the Yes and No pair is visible, never both, as the row's yesNo
  // says.
  EXPECT_EQ(window.findChild<QPushButton*>("OKButton")->isVisible(), !c.yesNo);
  EXPECT_EQ(window.findChild<QPushButton*>("YesButton")->isVisible(), c.yesNo);
  EXPECT_EQ(window.findChild<QPushButton*>("NoButton")->isVisible(), c.yesNo);
  auto* box = window.findChild<QCheckBox*>("DontShowCheck");
  EXPECT_EQ(box->isVisible(), c.dontShowBox);
  // The caption is checked even where the box is hidden, so every style builds the same box.
  EXPECT_EQ(box->text(), "Do not show this message again");

  const QPixmap shown = window.findChild<QLabel*>("IconLabel")->pixmap();
  if (std::string(c.iconResource).empty()) {
    EXPECT_TRUE(shown.isNull());
  } else {
    // Pictures are compared as QImage, whose equality compares pixels.
    const QImage expected = QPixmap(c.iconResource).toImage();
    // ASSERT ends the case when the resource itself is absent, so a missing file is not reported
    // as a wrong picture.
    ASSERT_FALSE(expected.isNull()) << c.iconResource << " is missing from the resources";
    EXPECT_TRUE(shown.toImage() == expected) << "not the picture " << c.iconResource;
  }

  // Nothing clipped: the whole text fits in its panel, and every control lies inside the window.
  auto* text = window.findChild<QLabel*>("MessageText");
  EXPECT_EQ(text->text(), kLongText);
  // heightForWidth gives the height the wrapped text needs at the label's present width; a smaller
  // height would cut lines off.
  EXPECT_GE(text->height(), text->heightForWidth(text->width()));
  for (QWidget* child : window.findChildren<QWidget*>()) {
    // Hidden widgets are skipped because they are not part of what the user sees.
    if (child->isVisible()) {
      EXPECT_TRUE(window.rect().contains(child->geometry())) << child->objectName().toStdString();
    }
  }
  // One screenshot per row, named by its style number.
  kelvane::testing::saveShot(&window, QString("message_style_%1").arg(c.style));
}

// Per the rows, styles 4 and 20 both show the question picture with Yes and No, 32 shows it with
// OK alone, 320 adds the don't-show box to the information picture, and 0 shows no picture.
INSTANTIATE_TEST_SUITE_P(Table, MessageWindowStyles,
                         ::testing::Values(StyleCase{4, ":/icons/question.png", true, false},
                                           StyleCase{16, ":/icons/stop.png", false, false},
                                           StyleCase{20, ":/icons/question.png", true, false},
                                           StyleCase{32, ":/icons/question.png", false, false},
                                           StyleCase{48, ":/icons/exclamation.png", false, false},
                                           StyleCase{64, ":/icons/information.png", false, false},
                                           StyleCase{128, ":/icons/happy.png", false, false},
                                           StyleCase{320, ":/icons/information.png", false, true},
                                           StyleCase{0, "", false, false}));

// A style, the object name of the button to press, and the code ShowMessage must return.
struct AnswerCase {
  int style;
  const char* button;
  int code;
};

// Readable test names in the listing.
void PrintTo(const AnswerCase& c, std::ostream* out) {
  std::ostream& os = *out;
  os << "style " << c.style << " " << c.button;
}

class MessageAnswers : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(MessageAnswers, EachButtonGivesItsCode) {
  kelvane::testing::guiApplication();
  QtDialogs dialogs;
  // The answerer waits for a modal window titled Notice whose text contains the fragment and
  // presses the named button; it must exist before ShowMessage, which blocks until answered.
  ModalAnswerer answerer({{"Notice", "Proceed?", press(GetParam().button)}});
  EXPECT_EQ(dialogs.ShowMessage("Proceed?", "Notice", GetParam().style), GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(Table, MessageAnswers,
                         ::testing::Values(AnswerCase{64, "OKButton", 1}, AnswerCase{4, "YesButton", 6},
                                           AnswerCase{4, "NoButton", 7}, AnswerCase{20, "YesButton", 6}));

TEST(MessageWindow, BreaksLinesAtCarriageReturns) {
  kelvane::testing::guiApplication();
  MessageWindow window(
      "This program will remain in 'dry-run' mode until\rcommunications have been "
      "successfully established.\r\nDone.",
      "Notice", 64);
  // A lone \r and a \r\n pair each become one \n; the pair does not give two breaks.
  EXPECT_EQ(window.findChild<QLabel*>("MessageText")->text(),
            "This program will remain in 'dry-run' mode until\ncommunications have been successfully "
            "established.\nDone.");
}

TEST(MessageWindow, EscapeGivesTheHarmlessAnswer) {
  kelvane::testing::guiApplication();
  QtDialogs dialogs;
  const auto escape = [](QWidget* window) { QTest::keyClick(window, Qt::Key_Escape); };
  // Entries are matched by title and text, so one answerer serves both windows in turn.
  ModalAnswerer answerer({{"Warning", "Erase everything?", escape}, {"Notice", "Done.", escape}});
  // Escape on the Yes/No style gives 7, the code of the No button in the answer table, and on the
  // OK-only style 1, the OK code.
  EXPECT_EQ(dialogs.ShowMessage("Erase everything?", "Warning", 4), 7);
  EXPECT_EQ(dialogs.ShowMessage("Done.", "Notice", 64), 1);
}

TEST(MessageWindow, DontShowBoxSetsTheFlagAtOnceAndIsModalAndCentred) {
  kelvane::testing::guiApplication();
  QtDialogs dialogs;
  bool flagWhileOpen = false;
  bool modal = false;
  QPoint offCentre;
  // Everything is recorded inside the action because the window exists only while ShowMessage is
  // running.
  ModalAnswerer answerer(
      {{"Notice", "will be killed", [&](QWidget* window) {
          modal = window->isModal();
          offCentre = window->frameGeometry().center() - window->screen()->availableGeometry().center();
          QTest::mouseClick(window->findChild<QCheckBox*>("DontShowCheck"), Qt::LeftButton);
          // Read before OK is pressed, proving the flag changes at the click and not when the
          // window closes.
          flagWhileOpen = dialogs.dontShowAgain();
          QTest::mouseClick(window->findChild<QPushButton*>("OKButton"), Qt::LeftButton);
        }}});
  // 320 is the style whose row in the style table shows the don't-show box.
  EXPECT_EQ(dialogs.ShowMessage("One or more active motors will be killed.", "Notice", 320), 1);
  EXPECT_TRUE(flagWhileOpen);
  EXPECT_TRUE(dialogs.dontShowAgain());
  EXPECT_TRUE(modal);
  EXPECT_LE(offCentre.manhattanLength(), 8);  // a frame's width either way
}

}  // namespace
}  // namespace kelvane::app
