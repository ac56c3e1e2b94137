// A brushless rotary motor with a resolver walked from the system description to "Motor Setup Complete!" in
// the real main window on the simulated controller: the six-step test, the commutation size check, phasing
// and resolver power-on phasing run for real, answered by their buttons, and the controller ends up holding
// what they found.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "app/commissioning/commissioning_actions.h"
#include "app/main_window/page_frame.h"
#include "walk_fixture.h"

namespace kelvane::app {
namespace {

using kelvane::testing::ModalAnswerer;
using kelvane::testing::press;
using kelvane::testing::saveShot;

class BrushlessWalk : public kelvane::testing::WalkFixture {
 protected:
  // Device 0 runs the brushless plant ten times faster than real time (read once per process).
  static void SetUpTestSuite() {
    loadDriverWithDevice(QStringLiteral("kelvane-commissioning-walk-devices.conf"),
                         QByteArray("0 sim speed=10 plant=") + KELVANE_PLANTS + "/brushless_rotary.json");
  }
};

TEST_F(BrushlessWalk, SixStepSizePhasingAndResolverPagesRunOnTheController) {
  ModalAnswerer answerer(startAnswers(), 60000);
  window->resize(1100, 760);
  ASSERT_NO_FATAL_FAILURE(startWizard());
  next();  // system description
  ASSERT_EQ(page(), 1);
  next();
  ASSERT_EQ(page(), 2);
  child<QRadioButton>("MtrTypeRadioButton_2")->click();
  next();
  ASSERT_EQ(page(), 3);
  child<QRadioButton>("OpDACP_0")->click();
  next();
  ASSERT_EQ(page(), 4);
  next();
  ASSERT_EQ(page(), 5);
  next();
  ASSERT_EQ(page(), 6);

  // Six-step test at 10 %; commutation size: 8000 counts per revolution, 8 poles detected.
  ASSERT_NO_FATAL_FAILURE(sixStepAndSize(answerer, {171, 8000, 8, 4}));
  shot("walk-page08-before-phasing");

  // Phasing: 10 % for one second.
  window->commissioning().phaseMagnitude()->setText("10");
  window->commissioning().phaseTime()->setText("1");
  answerer.expect("Success", "Your motor is now Phased.", press("OK"));
  QTest::mouseClick(child<QPushButton>("PhaseButton"), Qt::LeftButton);
  EXPECT_TRUE(answerer.allUsed());
  shot("walk-page08-after-phasing");

  // Continue reaches the phase reference sensor page through the current protection step, skipped here.
  answerer.expect("Current Protection", "", press("Cancel"));
  next();
  ASSERT_EQ(page(), 9);
  child<QRadioButton>("CommFBSensorRButton_0")->click();
  next();
  ASSERT_EQ(page(), 10);
  for (int i = 1; i < 8; ++i) child<QCheckBox>(QString("SW1CButton_%1").arg(i))->setChecked(true);
  child<QComboBox>("ResChnCombo")->setCurrentIndex(0);
  answerer.expect("Notice", "have been set to $40100.", press("OK"))
      .expect("Notice", "Also, power-on phase position Ix75 has been set to", press("OK"))
      .expect("Congratulations", "successfully completed the commutation setup", press("OK"));
  next();
  ASSERT_EQ(page(), 11);
  controllerLink.SendCommand("I181");
  EXPECT_EQ(controllerLink.replyLine(), "$40100");
  // The I-variable window lists the power-on phasing the page set: Ix10 as an address, Ix81 as a number.
  QStringList listed;
  answerer.expect("I-Variables", "", [&listed](QWidget* list) {
    auto* lines = list->findChild<QListWidget*>("IVarList");
    for (int row = 0; row < lines->count(); ++row) listed << lines->item(row)->text();
    list->close();
  });
  window->menu().showIVariables->trigger();
  EXPECT_TRUE(answerer.allUsed());
  controllerLink.SendCommand("I110");
  EXPECT_TRUE(listed.contains("I110 = " + QString::fromStdString(controllerLink.replyLine())))
      << listed.join(" | ").toStdString();
  EXPECT_TRUE(listed.contains("I181 = 262400")) << listed.join(" | ").toStdString();  // $40100

  QStringList titles;
  for (int guard = 0; guard < 20 && window->pageFrame()->nextButton()->isVisible(); ++guard) {
    if (page() == 20) answerer.expect("Warning", "SKIP position loop tuning", press("Yes"));
    next();
    titles << window->pageFrame()->titleLabel()->text();
  }
  EXPECT_EQ(titles.last(), "Motor Setup Complete!");
  EXPECT_TRUE(answerer.allUsed());

  // The motor runs on what the pages found: the loop closed where it stands holds it.
  controllerLink.SendCommand("#1J/");
  const double start = ask("#1p");
  QTest::qWait(300);
  EXPECT_NEAR(ask("#1p"), start, 50);
  controllerLink.SendCommand("#1K");
  EXPECT_EQ(quits, 0);
}

}  // namespace
}  // namespace kelvane::app
