// The program's own windows (message windows, standard boxes, the device selection) on the driver library's
// built-in simulated controller. Every modal window is answered by pressing its button, as a technician
// would. With KELVANE_SHOTS=<folder> each window is also saved there as a PNG to look at.
#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <array>
#include <cstdio>
#include <memory>

#include "app/main_window/page_frame.h"
#include "program_fixture.h"

namespace kelvane::app {
namespace {

using kelvane::testing::ModalAnswerer;
using kelvane::testing::press;
using kelvane::testing::saveShot;

class ProgramRunTest : public kelvane::testing::ProgramFixture {};

// The text of a PDF, as poppler reads it.
std::string pdfText(const QString& path) {
  std::string out;
  const std::string command = "pdftotext '" + path.toStdString() + "' -";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  std::array<char, 4096> buffer{};
  while (pipe && !std::feof(pipe.get()))
    if (const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe.get()))
      out.append(buffer.data(), n);
  return out;
}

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

// A test run from its window is kept in the session, and "Commissioning report..." writes it: the entry
// window with the tested motor ticked, the file chosen, the PDF holding the test and the cover's entry.
TEST_F(ProgramRunTest, TheCommissioningReportHoldsATestRunFromItsWindow) {
  ModalAnswerer answerer({{"Select VEXA Device", "", press("OK")}});
  ASSERT_TRUE(window->load(""));
  window->show();
  answerer.expect("Frequency Response of Motor #1", "", [](QWidget* form) {
    press("MeasureButton")(form);  // the sweep runs within the click
    saveShot(form, "frequency-response");
    press("CloseButton")(form);
  });
  window->findChild<QAction*>("mnuFrequencyResponse")->trigger();
  ASSERT_EQ(window->history().motor(1).tests.size(), 1u);
  EXPECT_EQ(window->history().motor(1).tests[0].kind, "frequency response");
  EXPECT_TRUE(window->history().motor(1).tests[0].passed) << window->history().motor(1).tests[0].verdict;

  QTemporaryDir dir;
  const QString pdf = dir.filePath("machine.pdf");
  answerer.expect("Commissioning Report", "", [](QWidget* entry) {
    EXPECT_TRUE(entry->findChild<QCheckBox*>("ReportMotor1")->isChecked());
    EXPECT_FALSE(entry->findChild<QCheckBox*>("ReportMotor2")->isChecked());
    entry->findChild<QLineEdit*>("txtMachine")->setText("Press 4");
    entry->findChild<QLineEdit*>("txtPreparedBy")->setText("A. Tech");
    saveShot(entry, "report-entry");
    press("OKButton")(entry);
  });
  answerer.expect("Commissioning Report", "", [&pdf](QWidget* chooser) {
    auto* files = qobject_cast<QFileDialog*>(chooser);
    ASSERT_NE(files, nullptr);
    files->findChild<QLineEdit*>("fileNameEdit")->setText(pdf);  // typed, as a person does
    QMetaObject::invokeMethod(files, "accept");
  });
  answerer.expect("Success", "machine.pdf", press("OK"));
  window->findChild<QAction*>("mnuCommissioningReport")->trigger();
  EXPECT_TRUE(answerer.allUsed());
  const std::string text = pdfText(pdf);
  for (const char* expected :
       {"Commissioning Report", "Press 4", "A. Tech", "Motor #1", "Frequency response"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text.substr(0, 400);
}

}  // namespace
}  // namespace kelvane::app
