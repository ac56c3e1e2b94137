// The live flag display and homing in the real main window, on a simulated controller whose motor 1 has end
// switches, a home switch and an index pulse: the labels follow the controller through the window's own
// timers.
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <cmath>
#include <functional>

#include "app/main_window/page_frame.h"
#include "program_fixture.h"

namespace kelvane::app {
namespace {

using kelvane::testing::ModalAnswerer;
using kelvane::testing::press;
using kelvane::testing::saveShot;

class WizardStatusWindow : public kelvane::testing::ProgramFixture {
 protected:
  // Device 0 is the plant with switches (read once per process, before the library's first call).
  static void SetUpTestSuite() {
    loadDriverWithDevice(QStringLiteral("kelvane-wizard-status-devices.conf"),
                         QByteArray("0 sim plant=") + KELVANE_WIZARD_PLANTS + "/homing_flags.json");
  }

  template <typename T>
  T* child(const char* name) {
    T* found = window->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  // Lets the window's timers run until `done` holds (or the time is up: the bound only ends a stuck run).
  bool runUntil(const std::function<bool()>& done, int ms = 30000) {
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) QTest::qWait(20);
    return done();
  }
  bool isRed(QLabel* label) { return label->styleSheet().contains("#ff0000"); }
  bool isGreen(QLabel* label) { return label->styleSheet().contains("#00a000"); }

  void startSession() {
    ModalAnswerer answerer(startAnswers());
    window->resize(1100, 760);
    ASSERT_NO_FATAL_FAILURE(startWizard());
    QTest::mouseClick(window->pageFrame()->nextButton(), Qt::LeftButton);  // system description
    ASSERT_TRUE(answerer.allUsed());
  }
  void continueTo(int page) {
    for (int guard = 0; guard < 25 && window->wizard().currentPage() != page; ++guard)
      QTest::mouseClick(window->pageFrame()->nextButton(), Qt::LeftButton);
    ASSERT_EQ(window->wizard().currentPage(), page);
  }
};

TEST_F(WizardStatusWindow, FlagPageFollowsTheSwitchAndTheFaultInput) {
  startSession();
  continueTo(4);
  auto* posLim = child<QLabel>("PosLim");
  auto* fault = child<QLabel>("AmpFltChk");
  child<QRadioButton>("AFaultRButton_1")->click();  // low-true: the plant's line reads "no fault"
  ASSERT_TRUE(runUntil([&] { return fault->text() == "Amplifier Fault Not Triggered"; }));
  EXPECT_TRUE(isGreen(posLim));
  EXPECT_EQ(posLim->text(), "Positive End Limit (-Lim) is low ");

  child<QRadioButton>("PosLimRButton_1")->click();  // limits not used: the motor runs into the switch
  controllerLink.SendCommand("#1j/");
  controllerLink.SendCommand("#1j=9000");
  ASSERT_TRUE(runUntil([&] { return isRed(posLim); }));
  EXPECT_EQ(posLim->text(), "Positive End Limit (-Lim) is high ");
  child<QRadioButton>("AFaultRButton_0")->click();  // high-true: the controller now sees a fault
  ASSERT_TRUE(runUntil([&] { return fault->text() == "Amplifier Fault Triggered"; }));
  EXPECT_TRUE(isRed(fault));
  EXPECT_TRUE(child<QLabel>("lblIX25")->text().startsWith("    I125 = $"));
  saveShot(window.get(), "status-page04-flags");
  child<QRadioButton>("AFaultRButton_1")->click();
  ASSERT_TRUE(runUntil([&] { return isGreen(fault); }));
}

TEST_F(WizardStatusWindow, HomingPageHomesOnTheIndexAndKills) {
  startSession();
  continueTo(4);
  child<QRadioButton>("AFaultRButton_1")->click();
  setup.PageOfMotor(1) = 21;
  window->wizard().buildCurrentPage();
  ASSERT_EQ(window->pageFrame()->titleLabel()->text(), "Motor Homing Setup");
  auto* capture = child<QComboBox>("CaptureCombo");
  EXPECT_EQ(capture->count(), 8);
  EXPECT_EQ(capture->currentText(), "C-channel \"high\"");
  EXPECT_FALSE(child<QComboBox>("FlagsCombo")->isEnabled());
  ASSERT_TRUE(runUntil([&] { return child<QLabel>("LabelFlag")->text() == "   I902 = 1   I903 = 0"; }));

  QTest::keyClicks(child<QLineEdit>("txtHome"), "32");
  auto* home = child<QPushButton>("cmdHome");
  EXPECT_EQ(home->text(), "Home #1");
  QTest::mouseClick(home, Qt::LeftButton);
  EXPECT_EQ(home->text(), "Kill motor #1");
  EXPECT_TRUE(child<QWidget>("TestForFlag")->isVisible());
  EXPECT_FALSE(child<QWidget>("CapturePanel")->isVisible());
  auto* status = child<QLabel>("lblIX25");
  ASSERT_TRUE(runUntil([&] { return status->text() == "  #1Home Completed!"; }));
  saveShot(window.get(), "status-page21-homing");
  // "Home Completed!" comes as the motor reaches home; it then settles there, in its own time on a busy
  // machine.
  EXPECT_TRUE(runUntil([&] {
    controllerLink.SendCommand("#1p");
    return std::abs(controllerLink.replyValue()) <= 20;
  })) << "position "
      << controllerLink.replyValue();

  QTest::mouseClick(home, Qt::LeftButton);
  EXPECT_EQ(home->text(), "Home #1");
  EXPECT_TRUE(child<QWidget>("CapturePanel")->isVisible());
  EXPECT_FALSE(child<QWidget>("TestForFlag")->isVisible());
}

}  // namespace
}  // namespace kelvane::app
