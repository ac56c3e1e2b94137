// A whole wizard walk in the real main window on the built-in simulated controller: every page is reached by
// pressing Continue, shows its own panels, and the controller holds what the pages chose.
#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <deque>
#include <functional>

#include "app/main_window/page_frame.h"
#include "program_fixture.h"

namespace kelvane::app {
namespace {

using kelvane::testing::ModalAnswerer;
using kelvane::testing::press;
using kelvane::testing::saveShot;

class WizardProgramWalk : public kelvane::testing::ProgramFixture {
 protected:
  // Continue until the DC motor's walk reaches page (page 3 chooses the DAC); after() follows each step.
  void continueTo(int page, const std::function<void()>& after = {}) {
    auto* next = window->pageFrame()->nextButton();
    for (int guard = 0; guard < 30 && window->wizard().currentPage() != page; ++guard) {
      if (window->wizard().currentPage() == 3) window->findChild<QRadioButton*>("DACRButton_1")->click();
      QTest::mouseClick(next, Qt::LeftButton);
      if (after) after();
    }
  }
};

TEST_F(WizardProgramWalk, DcBrushMotorFromSystemDescriptionToSetupComplete) {
  ModalAnswerer answerer(startAnswers());
  window->resize(1100, 760);
  ASSERT_NO_FATAL_FAILURE(startWizard());
  ASSERT_EQ(window->pageFrame()->titleLabel()->text(), "System Description");

  QStringList titles;
  auto* next = window->pageFrame()->nextButton();
  for (int guard = 0; guard < 30 && next->isVisible(); ++guard) {
    if (window->wizard().currentPage() == 3) window->findChild<QRadioButton*>("DACRButton_1")->click();
    if (window->wizard().currentPage() == 20)
      answerer.expect("Warning", "SKIP position loop tuning", press("Yes"));
    QTest::mouseClick(next, Qt::LeftButton);
    titles << window->pageFrame()->titleLabel()->text();
    saveShot(window.get(), QString("walk-%1").arg(window->wizard().currentPage(), 2, 10, QChar('0')));
  }
  EXPECT_EQ(titles, (QStringList{"Global Servo Frequency Selection ", "Motor Type Selection",
                                 "DAC Channel Selection", "Amp Fault and Position Limit Selection",
                                 "Position Loop Feedback Sensor Setup", "Position Encoder Channel Selection",
                                 "DAC Offset Removal", "Position Encoder Direction Decode Test",
                                 "Velocity Loop Feedback Sensor Setup", "Velocity Encoder Channel Selection",
                                 "Position Loop Tuning", "Motor Homing Setup", "Motor Setup Complete!"}));
  EXPECT_TRUE(answerer.allUsed());
  controllerLink.SendCommand("I102");
  EXPECT_EQ(controllerLink.replyLine(), "$C002");
  EXPECT_EQ(quits, 0);
}

// Continue and Back keep the window's size: the page frame is as tall as the motor's tallest page from the
// start (page 4's flag and limit panels grew the window from 640 to 756 pixels on the way).
TEST_F(WizardProgramWalk, EveryPageKeepsTheWindowsSize) {
  ModalAnswerer answerer(startAnswers());
  ASSERT_NO_FATAL_FAILURE(startWizard());
  QCoreApplication::processEvents();
  const int height = window->height();
  continueTo(20, [&] {
    QCoreApplication::processEvents();
    EXPECT_EQ(window->height(), height) << "page " << window->wizard().currentPage();
    // Nothing on the page is squeezed below what it needs.
    EXPECT_GE(window->pageFrame()->height(), window->pageFrame()->layout()->totalMinimumSize().height())
        << "page " << window->wizard().currentPage();
  });
  EXPECT_TRUE(answerer.allUsed());
}

// Tuning done from the tuning page's own button: Continue then goes on without asking to skip it.
TEST_F(WizardProgramWalk, TuningDoneOnItsPageIsNotOfferedForSkipping) {
  ModalAnswerer answerer(startAnswers());
  ASSERT_NO_FATAL_FAILURE(startWizard());
  continueTo(20);
  ASSERT_EQ(window->wizard().currentPage(), 20);
  answerer.expect("Interactive Position Loop Tuning for Motor #1", "", [](QWidget* tuning) {
    tuning->findChild<QPushButton*>("StepButton")->click();
    tuning->findChild<QPushButton*>("CancelButton")->click();
  });
  QTest::mouseClick(window->findChild<QPushButton*>("InteractiveTuningButton"), Qt::LeftButton);
  EXPECT_TRUE(answerer.allUsed());
  QTest::mouseClick(window->pageFrame()->nextButton(), Qt::LeftButton);
  EXPECT_EQ(window->wizard().currentPage(), 21);
  EXPECT_EQ(quits, 0);
}

}  // namespace
}  // namespace kelvane::app
