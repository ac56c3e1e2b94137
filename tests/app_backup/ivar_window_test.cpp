// The "I-Variables" window: the list of what the wizard set for the chosen motor, and its print.
#include "app/backup/ivar_window.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QListWidget>
#include <QPrinter>
#include <QTemporaryDir>

#include "app/backup/ivar_listing.h"
#include "fake_driver.h"
#include "gui_application.h"
#include "manual_waiter.h"
#include "screenshots.h"
#include "scripted_dialogs.h"

namespace kelvane::app {
namespace {

class IVariableListTest : public ::testing::Test {
 protected:
  IVariableListTest() {
    setup.ResetMotorSetup(0, false);
    setup.globals().I10 = 3713707;
    setup[2].DacAddress = 0xC00A;
    setup[2].FlagWord = 0xC004;
    setup[2].CommCycles = 1;
    setup[2].CommCycleSize = 4096;
    setup[2].CommPhaseAngle = 1536;
    setup[2].CommAddress = 0x720;
    setup[2].PowerOnPositionAddress = 0x40100;
    setup[2].OutputLimit = 32767;
    setup[2].I2TLimit = 16384;
    setup[2].I2TTime = 3388;
    driver.iVariables[277] = 300;
    driver.iVariables[278] = 2500;
  }
  testing::FakeDriver driver;
  testing::ScriptedDialogs dialogs;
  testing::ManualWaiter waiter;
  // Declared after the driver, dialogs and waiter it refers to, so those members are already
  // constructed when the link is built.
  link::ControllerLink link{driver, dialogs, waiter};
  wizard::MotorSetup setup;
};

// Lines come in ascending I-number order, with each stored address shown in hex behind a `$`.
// Unset I276 and I281 still get a line with nothing after ` = `, while I277 and I278 take the 300
// and 2500 the fake controller holds.
TEST_F(IVariableListTest, ListsTheStoredValuesAddressesInHexAndIx77Ix78FromTheController) {
  // With a device number set, the listing asks the controller for I277 and I278. The next test
  // leaves it unset and expects no driver calls.
  link.SetDeviceNumber(0);
  EXPECT_EQ(iVariableListLines(setup, 2, link),
            (std::vector<std::string>{"I10 = 3713707", "I202 = $C00A", "I210 = $40100", "I225 = $C004",
                                      "I257 = 16384", "I258 = 3388", "I269 = 32767", "I270 = 1",
                                      "I271 = 4096", "I272 = 1536", "I276 = ", "I277 = 300", "I278 = 2500",
                                      "I281 = ", "I283 = $720"}));
}

TEST_F(IVariableListTest, AMotorWithNothingSetListsNoValues) {
  // Clearing I10 drops its line entirely, so the 15 lines of a set-up motor become 14 here.
  setup.globals().I10 = wizard::kNotSetReal;
  const std::vector<std::string> lines = iVariableListLines(setup, 7, link);
  ASSERT_EQ(lines.size(), 14U) << "no I10 line when it is not set";
  EXPECT_EQ(lines.front(), "I702 = ");
  // Motor 7 was never filled in by the fixture, so every line ends at ` = `.
  for (const std::string& line : lines) EXPECT_TRUE(line.ends_with(" = ")) << line;
  EXPECT_TRUE(driver.calls.empty()) << "nothing asked without a controller";
}

TEST(StoredValueText, PlainDecimalWithoutExponent) {
  EXPECT_EQ(storedValueText(200000), "200000");
  EXPECT_EQ(storedValueText(-200000), "-200000");
  EXPECT_EQ(storedValueText(0.5), "0.5");
  EXPECT_EQ(storedValueText(8388607), "8388607");
  // The not-set marker prints as an empty string, which is why unset I-variables show nothing
  // after ` = `.
  EXPECT_EQ(storedValueText(wizard::kNotSetReal), "");
}

TEST_F(IVariableListTest, TheWindowFollowsItsMotorChoiceAndPrintsToPdf) {
  kelvane::testing::guiApplication();
  link.SetDeviceNumber(0);
  IVariableWindow window(link, setup);
  window.selectMotor(2);
  EXPECT_EQ(window.motorCombo()->currentText(), "Motor 2");
  EXPECT_EQ(window.list()->count(), 15);
  EXPECT_EQ(window.list()->item(1)->text(), "I202 = $C00A");
  // Combo index 4 shows motor 5's variables (I502), so index i stands for motor i+1; index 1 below
  // switches back to motor 2.
  window.motorCombo()->setCurrentIndex(4);
  EXPECT_EQ(window.list()->item(1)->text(), "I502 = ");
  window.motorCombo()->setCurrentIndex(1);
  window.show();
  kelvane::testing::saveShot(&window, "ivariables-window");

  QTemporaryDir folder;
  // The PDF goes to the screenshot folder when one is configured, and otherwise to a temporary
  // directory that is removed after the test.
  const QString pdf = kelvane::testing::shotFolder().isEmpty()
                          ? folder.filePath("ivariables.pdf")
                          : kelvane::testing::shotFolder() + "/ivariables.pdf";
  QPrinter printer;
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(pdf);
  ASSERT_TRUE(window.printTo(printer));
  QFile file(pdf);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The `%PDF-` header and a size above 1000 bytes show that a real PDF was written, not an empty
  // file.
  EXPECT_TRUE(file.read(5) == "%PDF-");
  EXPECT_GT(file.size(), 1000);
}

}  // namespace
}  // namespace kelvane::app
