/*
 * Tests the startup windows one at a time: the single-instance lock file, the splash window's ways
 * of ending, the About box, and the device selection list with its device-file problems. Each test
 * first makes sure the shared QApplication exists. Modal windows are answered from inside their
 * own event loop, either by a zero-delay timer queued before exec() or by the ModalAnswerer. The
 * fake driver supplies the device-file problems, so no controller is needed.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "app/about/about_window.h"
#include "app/device_selection/device_selection_dialog.h"
#include "app/splash/single_instance.h"
#include "app/splash/splash_window.h"
#include "fake_driver.h"
#include "gui_application.h"
#include "modal_answerer.h"
#include "screenshots.h"

namespace kelvane::app {
namespace {

using kelvane::testing::guiApplication;
using kelvane::testing::ModalAnswerer;
using kelvane::testing::press;

// Fixed program details, so the version line can be checked exactly: fileDate, two spaces, then
// major.minor.revision gives "7/4/2026  Version 3.1.4".
link::ProgramInfo program() {
  link::ProgramInfo info;
  info.major = 3;
  info.minor = 1;
  info.revision = 4;
  info.fileDate = "7/4/2026";
  return info;
}

TEST(SingleInstance, SecondCopyIsRefusedUntilTheFirstEnds) {
  guiApplication();
  QTemporaryDir folder;
  const QString path = folder.filePath("kelvane.lock");
  // Held in a unique_ptr so that reset() ends the first holder mid-test, letting the third one
  // take the lock that the second was refused.
  auto first = std::make_unique<SingleInstance>(path);
  ASSERT_TRUE(first->acquire());
  SingleInstance second(path);
  EXPECT_FALSE(second.acquire());
  first.reset();
  SingleInstance third(path);
  EXPECT_TRUE(third.acquire());
}

TEST(SingleInstance, TheLockLivesInTheUsersRuntimeFolder) {
  guiApplication();
  EXPECT_TRUE(SingleInstance::defaultLockPath().endsWith("/kelvane.lock"));
}

// Each way of ending the splash shows the main window once.
TEST(SplashWindow, EndsOnStartKeyClickAndTimer) {
  guiApplication();
  // Each ending is paired with its name for the failure messages; the timer ending waits up to
  // 5000 ms for the splash to finish by itself.
  const std::vector<std::pair<const char*, std::function<void(SplashWindow&)>>> endings = {
      {"start", [](SplashWindow& s) { QTest::mouseClick(s.startButton(), Qt::LeftButton); }},
      {"key", [](SplashWindow& s) { QTest::keyClick(&s, Qt::Key_Space); }},
      {"click",
       [](SplashWindow& s) { QTest::mouseClick(s.findChild<QLabel*>("SplashPicture"), Qt::LeftButton); }},
      {"timer", [](SplashWindow& s) { EXPECT_TRUE(QTest::qWaitFor([&] { return s.finished(); }, 5000)); }}};
  for (const auto& [name, end] : endings) {
    int shown = 0;
    SplashWindow splash(program(), [&] { ++shown; });
    // Only the timer case gets a 10 ms interval and a start, so its wait ends quickly instead of
    // running out.
    if (std::string(name) == "timer") splash.timer()->setInterval(10), splash.timer()->start();
    splash.show();
    end(splash);
    splash.finish();  // a second ending does nothing
    EXPECT_EQ(shown, 1) << name;
    EXPECT_FALSE(splash.isVisible()) << name;
    EXPECT_FALSE(splash.timer()->isActive()) << name;
  }
}

TEST(SplashWindow, VersionLine) {
  guiApplication();
  SplashWindow splash(program(), [] {});
  EXPECT_EQ(splash.findChild<QLabel*>("VersionLabel")->text(), "7/4/2026  Version 3.1.4");
  splash.finish();
}

TEST(AboutWindow, ShowsPictureAndVersionAndOkCloses) {
  guiApplication();
  AboutWindow about(program());
  EXPECT_EQ(about.findChild<QLabel*>("VersionLabel")->text(), "7/4/2026  Version 3.1.4");
  EXPECT_FALSE(about.findChild<QLabel*>("AboutPicture")->pixmap().isNull());
  // The zero-delay timer fires only once exec() spins its event loop, so the click lands inside
  // the modal run; without it exec() would block forever.
  QTimer::singleShot(0, &about, [&] { about.findChild<QPushButton*>("OKButton")->click(); });
  EXPECT_EQ(about.exec(), QDialog::Accepted);
}

TEST(DeviceSelection, ListsNumbersWithDescriptionsAndReturnsTheChosenNumber) {
  guiApplication();
  DeviceSelectionDialog dialog({{0, "built-in simulated VEXA1"}, {4, "tcp 127.0.0.1:7531"}});
  QTreeWidget* list = dialog.list();
  ASSERT_EQ(list->topLevelItemCount(), 2);
  EXPECT_EQ(list->topLevelItem(1)->text(0), "4");
  EXPECT_EQ(list->topLevelItem(1)->text(1), "tcp 127.0.0.1:7531");
  // With no row chosen yet, the dialog reports the first listed number, 0.
  EXPECT_EQ(dialog.selectedDevice(), 0);
  list->setCurrentItem(list->topLevelItem(1));
  EXPECT_EQ(dialog.selectedDevice(), 4);
  QTimer::singleShot(0, &dialog, [&] { dialog.findChild<QPushButton*>("CancelButton")->click(); });
  EXPECT_EQ(dialog.exec(), QDialog::Rejected);
  // Given a plain list and no problems text, the dialog has no problems label.
  EXPECT_EQ(dialog.problems(), nullptr);
}

TEST(DeviceSelection, ShowsWhatWasWrongInTheDeviceFile) {
  guiApplication();
  kelvane::testing::FakeDriver driver;
  driver.configurationProblems = "devices.conf:2: unknown kind \"usb\"\ndevices.conf:3: no port\n";
  DeviceSelectionWindow selector(driver);
  ModalAnswerer answerer(
      {{"Select VEXA Device", "devices.conf:2: unknown kind \"usb\"\ndevices.conf:3: no port",
        [](QWidget* dialog) {
          auto* problems = dialog->findChild<QLabel*>("ConfigurationProblems");
          ASSERT_NE(problems, nullptr);
          EXPECT_TRUE(problems->text().startsWith("Problems in the device file:\n"));
          kelvane::testing::saveShot(dialog, "device-selection-problems");
          press("OK")(dialog);
        }}});
  // OK is pressed with the default row, so the selection returns device 0.
  EXPECT_EQ(selector.VexaSelect(), 0);
}

}  // namespace
}  // namespace kelvane::app
