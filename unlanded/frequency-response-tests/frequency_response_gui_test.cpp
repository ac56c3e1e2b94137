// The frequency-response window offscreen on a simulated two-mass plant with a notch in its loop: the
// measurement, the marked resonance, the filter overlay, "Set a notch here" and the saved files. With
// KELVANE_SHOTS=<folder> the window is saved there as a PNG to look at.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <fstream>

#include "../tuning/sim_driver_fixture.h"
#include "app/tuning/frequency_response_window.h"
#include "tuning/filter_setup.h"

namespace kelvane::testing {
namespace {

class FrequencyResponseGui : public SimDriverTest {
 protected:
  static void SetUpTestSuite() {
    SimDriverTest::SetUpTestSuite();
    static int argc = 1;
    static char name[] = "frequency_response_gui_test";
    static char* argv[] = {name, nullptr};
    if (QApplication::instance() == nullptr) new QApplication(argc, argv);
  }
};

TEST_F(FrequencyResponseGui, TwoMassPlantWithItsPeakMarkedAndTheNotchOverlaid) {
  open(kResponseDevice, 2);  // a 90 Hz mode, encoder on the load
  tuning::FilterSetup notch(link, tuning::FilterKind::Notch);
  notch.activate();
  notch.notch().resonance = "90";
  notch.notch().automatic = true;
  ASSERT_TRUE(notch.design(true));

  app::FrequencyResponseWindow window(link);
  std::string notchAsked;
  window.openNotchWindow = [&](const std::string& hz) { notchAsked = hz; };
  window.show();
  QApplication::processEvents();
  auto* setNotch = window.findChild<QPushButton*>("SetNotchButton");
  ASSERT_NE(setNotch, nullptr);
  EXPECT_FALSE(setNotch->isEnabled());  // nothing measured yet

  window.findChild<QPushButton*>("MeasureButton")->click();
  ASSERT_TRUE(window.model().has_value()) << window.findChild<QLabel*>("ReadoutLabel")->text().toStdString();
  const auto& model = *window.model();
  ASSERT_FALSE(model.resonances.empty());
  EXPECT_NEAR(model.resonances.front().hz, 90, 2.7);
  ASSERT_EQ(model.overlays.size(), 3u);
  EXPECT_EQ(model.overlays[0].legend, "Filter (Ix36-Ix39)");
  auto* peaks = window.findChild<QComboBox*>("PeakList");
  EXPECT_TRUE(peaks->currentText().startsWith("Resonance 9")) << peaks->currentText().toStdString();
  EXPECT_FALSE(window.findChild<QLabel*>("ReadoutLabel")->text().isEmpty());

  ASSERT_TRUE(setNotch->isEnabled());
  setNotch->click();
  EXPECT_EQ(notchAsked, tuning::notchResonanceText(model.resonances.front().hz));

  const QString folder = qEnvironmentVariable("KELVANE_SHOTS");
  if (!folder.isEmpty()) {
    QDir().mkpath(folder);
    window.grab().save(QDir(folder).filePath("FrequencyResponseForm.png"));
  }
  const auto csv = std::filesystem::temp_directory_path() / ("bode-" + std::to_string(::getpid()) + ".csv");
  dialogs.answerSaveFile(csv.string());
  window.findChild<QPushButton*>("SaveCsvButton")->click();
  std::ifstream in(csv);
  std::string header;
  std::getline(in, header);
  EXPECT_EQ(header, "frequency [Hz],magnitude [dB re 1 cts/output unit],phase [deg],coherence [0..1]");
  std::filesystem::remove(csv);
  dialogs.expectAllAnswered();
}

}  // namespace
}  // namespace kelvane::testing
