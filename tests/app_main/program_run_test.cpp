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

using gui::ModalAnswerer;
using gui::saveShot;

class ProgramRunTest : public gui::ProgramFixture {};

TEST_F(ProgramRunTest, StartOnTheSimulatedControllerReachesTheSystemDescription) {
  ModalAnswerer answerer({"OK", "Yes", "Yes"});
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
  ModalAnswerer answerer({"Cancel", "Yes", "Yes", "No", "OK"});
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
