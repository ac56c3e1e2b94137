// The program's own windows (message windows, standard boxes, the device selection) on the driver library's
// built-in simulated controller. Every modal window is answered by pressing its button, as a technician
// would. With KELVANE_SHOTS=<folder> each window is also saved there as a PNG to look at.
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "app/main_window/page_frame.h"
#include "program_fixture.h"

namespace kelvane::app {
namespace {

using kelvane::testing::ModalAnswerer;
using kelvane::testing::press;
using kelvane::testing::saveShot;

class ProgramRunTest : public kelvane::testing::ProgramFixture {};

// The Start button's questions: the PLC warning, then the system found on the controller.
constexpr const char* kPlcWarning = "Your PLC 30, 31, motion program 999";

TEST_F(ProgramRunTest, TheMainWindowAppearsOnlyOnceTheConnectionIsSettled) {
  bool visibleDuringSelection = true;
  ModalAnswerer answerer({{"Select VEXA Device", "Choose the VEXA device", [&](QWidget* dialog) {
                             visibleDuringSelection = window->isVisible();
                             press("OK")(dialog);
                           }}});
  ASSERT_TRUE(window->loadAndShow(""));
  EXPECT_FALSE(visibleDuringSelection);
  EXPECT_TRUE(window->isVisible());
}

TEST_F(ProgramRunTest, StartOnTheSimulatedControllerReachesTheSystemDescription) {
  ModalAnswerer answerer({{"Select VEXA Device", "", press("OK")},
                          {"Warning", kPlcWarning, press("Yes")},
                          {"System Description", "Is this correct?", press("Yes")}});
  ASSERT_TRUE(window->load(""));
  window->show();
  EXPECT_EQ(controllerLink.DeviceNumber(), 0);
  EXPECT_TRUE(window->windowTitle().contains(" -VEXA1 (0)")) << window->windowTitle().toStdString();
  saveShot(window.get(), "main-welcome");
  QTest::mouseClick(window->pageFrame()->startButton(), Qt::LeftButton);
  EXPECT_EQ(answerer.titles(), (QStringList{"Select VEXA Device", "Warning", "System Description"}));
  EXPECT_TRUE(answerer.allUsed());
  EXPECT_EQ(window->pageFrame()->titleLabel()->text(), "System Description");
  saveShot(window.get(), "main-system-description");
  // The stamp the session wrote is on the controller.
  controllerLink.SendCommand("ry$7F0");
  EXPECT_EQ(static_cast<long>(controllerLink.replyValue()), connection->ResetStamp());
  EXPECT_EQ(quits, 0);
}

TEST_F(ProgramRunTest, DryRunWhenNoDeviceIsChosen) {
  ModalAnswerer answerer({{"Select VEXA Device", "", press("Cancel")},
                          {"Warning", kPlcWarning, press("Yes")},
                          {"Simulated mode !", "Kelvane will simulate 8-axis", press("Yes")},
                          {"Notice", "Communications with VEXA1 has not been established", press("No")},
                          {"Notice", "dry-run", press("OK")}});
  ASSERT_TRUE(window->load(""));
  window->show();
  EXPECT_EQ(controllerLink.DeviceNumber(), link::kNoDevice);
  EXPECT_TRUE(window->windowTitle().endsWith(" - Simulation mode"));
  QTest::mouseClick(window->pageFrame()->startButton(), Qt::LeftButton);
  EXPECT_EQ(answerer.titles(),
            (QStringList{"Select VEXA Device", "Warning", "Simulated mode !", "Notice", "Notice"}));
  EXPECT_EQ(window->pageFrame()->titleLabel()->text(), "System Description");
  EXPECT_EQ(window->pageFrame()->instructionLabel()->text(), "Kelvane will simulate 8-axis enabled VEXA-PC.");
  saveShot(window.get(), "main-dry-run");
}

}  // namespace
}  // namespace kelvane::app
