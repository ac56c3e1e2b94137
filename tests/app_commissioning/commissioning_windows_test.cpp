/*
 * Runs the commissioning windows (open-loop test and its plot, current protection, induction
 * slip-gain estimate and tuning, example plots, absolute encoder choice) against the suite's
 * loaded driver, whose device 0 is a simulated plant described in files written before any test
 * runs. Before each test, SetUp opens device 0 and writes a few I-variables, and TearDown checks
 * that every scripted dialog was answered before the device is closed. The windows are shown and
 * driven through QTest clicks and keys. The results are then read back from the controller, from
 * the answer structures passed in, or from the HistoryStore that the open-loop form records its
 * runs into.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/commissioning/abs_enc_form.h"
#include "app/commissioning/induction_windows.h"
#include "app/commissioning/open_loop_form.h"
#include "app/dialogs/kill_all_filter.h"
#include "app/dialogs/qt_waiter.h"
#include "app/plot/gathered_data_plots.h"
#include "app/plot/plot_form.h"
#include "app/tuning/current_protection_form.h"
#include "commissioning/plot_texts.h"
#include "gui_application.h"
#include "history/history_store.h"
#include "link/controller_link.h"
#include "link/driver_binding.h"
#include "scripted_dialogs.h"
#include "suite_driver.h"

namespace kelvane::testing {
namespace {

using namespace kelvane::app;

// The process id in the name keeps concurrent test programs from sharing files.
std::filesystem::path scratch(const std::string& name) {
  return std::filesystem::temp_directory_path() / ("kelvane-com-gui-" + std::to_string(::getpid()) + name);
}

// Motor 1 counts the right way, motor 2 backwards: DC brush motors with viscous friction.
const bool kDevicesWritten = [] {
  // Runs during static initialisation, before main, so VEXALINK_DEVICES already points at the
  // plant when SetUpTestSuite loads the driver. A viscous friction of 200 per second gives a time
  // constant of 1/200 s = 5 ms.
  const auto plant = scratch("-plant.json");
  std::ofstream(plant) << R"({"defaults": {"kind": "dc_brush", "amplifier": "torque", "counts_per_rev": 4000,
    "torque_gain_cts_per_s2_per_output": 20000, "viscous_friction_per_s": 200, "coulomb_friction_output": 0},
    "motors": [{"motor": 2, "encoder_direction": -1}]})";
  const auto devices = scratch("-devices.conf");
  std::ofstream(devices) << "0 sim plant=" << plant.string() << "\n";
  ::setenv("VEXALINK_DEVICES", devices.c_str(), 1);
  return true;
}();

// Saves a picture of the window when KELVANE_SHOTS names a folder.
void shoot(QWidget& window, const QString& name) {
  const QString folder = qEnvironmentVariable("KELVANE_SHOTS");
  // Without the variable no picture is taken. mkpath creates the folder, including its parents,
  // when it is missing.
  if (folder.isEmpty()) return;
  QDir().mkpath(folder);
  window.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

template <typename T>
T* child(QWidget& parent, const char* name) {
  T* found = parent.findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(found, nullptr) << name;
  return found;
}

class CommissioningWindowsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    guiApplication();
    // Refers to the flag so the plant and devices files are known to be written before the driver
    // is loaded.
    ASSERT_TRUE(kDevicesWritten);
    kelvane::testing::loadSuiteDriver(s_driver);
  }
  static void TearDownTestSuite() { kelvane::testing::unloadSuiteDriver(s_driver); }
  void SetUp() override {
    // OpenVexaDevice is expected to give 1 for the simulated device 0.
    ASSERT_EQ(s_driver->OpenVexaDevice(0), 1);
    link.SetDeviceNumber(0);
    for (const char* line : {"I100=1", "I200=1", "I900=7", "I905=7"}) link.SendCommand(line);
  }
  void TearDown() override {
    dialogs.expectAllAnswered();
    s_driver->CloseVexaDevice(0);
  }

  static inline link::DriverBinding* s_driver = nullptr;
  ScriptedDialogs dialogs;
  QtWaiter waiter;
  // Built after SetUpTestSuite has run, so s_driver is already set when the link takes a reference
  // to it.
  link::ControllerLink link{*s_driver, dialogs, waiter};
};

TEST_F(CommissioningWindowsTest, OpenLoopWindowRunsTheTestAndItsPlotInvertsABackwardEncoder) {
  GatheredDataPlots plots(link);
  int motor = 1;
  // Reads motor by reference on each call, so setting motor to 2 further down makes the next run
  // test motor 2 and plot its channels.
  auto motorUnderTest = [&] {
    commissioning::OpenLoopMotor m;
    m.motor = motor;
    m.page = 15;
    m.plot.positionChannel = m.plot.velocityChannel = m.plot.commChannel = motor;
    return m;
  };
  OpenLoopForm form(link, plots, motorUnderTest);
  history::HistoryStore history;
  form.testHistory = &history;
  form.show();
  EXPECT_EQ(form.windowTitle(), "Open Loop Test for Motor #1");
  // Cancel stays disabled until a test is running.
  EXPECT_FALSE(child<QPushButton>(form, "CancelButton")->isEnabled());
  shoot(form, "open_loop_form");

  EXPECT_EQ(form.runTest(), commissioning::OpenLoopTest::Outcome::Plotted);
  PlotForm& plot = plots.window();
  EXPECT_TRUE(plot.isVisible());
  EXPECT_EQ(plot.chart().title(commissioning::kBottomTitle), commissioning::texts::kEncoderText);
  EXPECT_EQ(plot.chart().axisLabel(ChartAdapter::Side::Left), "Velocity (cts/ms)");
  shoot(plot, "open_loop_plot");
  // Pressing Yes on the plot is expected to bring up the Success message.
  dialogs.answerMessage(1, "Success", "Your encoder is decoding correctly.");
  QTest::mouseClick(child<QPushButton>(plot, "YesButton"), Qt::LeftButton);
  EXPECT_FALSE(plot.isVisible());

  motor = 2;
  link.SetCurrentMotor(2);
  EXPECT_EQ(form.runTest(), commissioning::OpenLoopTest::Outcome::Plotted);
  // The simulated motor 2 counts backwards, so its plot carries the warning title and shows the
  // invert button.
  EXPECT_TRUE(plot.chart().title(commissioning::kBottomTitle).startsWith("!!!WARNING!!! Positive command"));
  QPushButton* invert = child<QPushButton>(plot, "cmdInvDir");
  EXPECT_TRUE(invert->isVisible());
  EXPECT_TRUE(invert->isEnabled());
  shoot(plot, "open_loop_plot_reversed");
  dialogs.answerMessage(1, "Notice", "The Encoder Decode I905 for this motor has been set to 3. ");
  QTest::mouseClick(invert, Qt::LeftButton);
  plot.close();

  // After the invert, motor 2 gives the normal encoder verdict. Its history therefore holds one
  // failed run and then one passed run.
  EXPECT_EQ(form.runTest(), commissioning::OpenLoopTest::Outcome::Plotted);
  EXPECT_EQ(plot.chart().title(commissioning::kBottomTitle), commissioning::texts::kEncoderText);
  plot.close();

  // Each run is kept for its motor with the plot's verdict: the backward encoder as not passed.
  ASSERT_EQ(history.motor(1).tests.size(), 1u);
  ASSERT_EQ(history.motor(2).tests.size(), 2u);
  const history::TestRecord& forward = history.motor(1).tests[0];
  EXPECT_TRUE(forward.passed);
  EXPECT_EQ(forward.verdict, commissioning::texts::kEncoderText);
  EXPECT_EQ(forward.traces.size(), 2u);
  // The x axis has one value per sample of the second trace.
  EXPECT_EQ(forward.xAxis.values.size(), forward.traces[1].values.size());
  EXPECT_FALSE(history.motor(2).tests[0].passed);
  EXPECT_TRUE(history.motor(2).tests[1].passed);
}

TEST_F(CommissioningWindowsTest, CancelOrCtrlKStopsAWaitThatNeverEnds) {
  KillAllFilter::install(link);
  for (const bool byKey : {false, true}) {
    GatheredDataPlots plots(link);
    OpenLoopForm form(link, plots, [] {
      commissioning::OpenLoopMotor m;
      m.motor = 1;
      return m;
    });
    history::HistoryStore history;
    form.testHistory = &history;
    form.show();
    // Once the test waits, its program stalls; Cancel or Ctrl+K is then the way out.
    int ticksWaiting = 0;
    // Ticks every 20 ms but counts only while the test runs. The first counted tick stalls the
    // test, and the tenth, about 9 × 20 = 180 ms later, presses Cancel or types Ctrl+K into the
    // time field.
    QTimer user;
    user.setInterval(20);
    QObject::connect(&user, &QTimer::timeout, [&] {
      if (!form.test().running()) return;
      if (++ticksWaiting == 1) link.SendCommand("DISABLE PLC 31");
      if (ticksWaiting != 10) return;
      if (!byKey) shoot(form, "open_loop_form_waiting");
      EXPECT_TRUE(child<QPushButton>(form, "CancelButton")->isEnabled());
      if (byKey) {
        QTest::keyClick(child<QLineEdit>(form, "TimeText"), Qt::Key_K, Qt::ControlModifier);
      } else {
        QTest::mouseClick(child<QPushButton>(form, "CancelButton"), Qt::LeftButton);
      }
    });
    user.start();
    dialogs.answerMessage(1, "Notice", "The open loop test was stopped. Motor #1 has been killed.");
    child<QLineEdit>(form, "TimeText")->setText("1000");
    EXPECT_EQ(form.runTest(), commissioning::OpenLoopTest::Outcome::Cancelled) << byKey;
    ASSERT_EQ(history.motor(1).tests.size(), 1u) << byKey;
    EXPECT_FALSE(history.motor(1).tests[0].passed);
    EXPECT_NE(history.motor(1).tests[0].verdict.find("Stopped"), std::string::npos) << byKey;
    // Cancel is disabled again once the stopped run has returned.
    EXPECT_FALSE(child<QPushButton>(form, "CancelButton")->isEnabled());
    // Killed: no drive left, the motor coasts to a stop (time constant 5 ms).
    waiter.sleepMs(300);
    link.SendCommand("#1V");
    EXPECT_EQ(link.replyValue(), 0) << byKey;
  }
}

TEST_F(CommissioningWindowsTest, CurrentProtectionWindowWritesTheLimits) {
  tuning::CurrentProtectionAnswers answers{10, 10, 5, 1};
  // The form fills its fields from answers and writes the edited values back into that same
  // structure.
  CurrentProtectionForm form(link, 1, answers, 0, 3713707);
  form.show();
  EXPECT_EQ(child<QLineEdit>(form, "FRCTxt")->text(), "10");
  shoot(form, "current_protection");
  child<QLineEdit>(form, "MaxTmTxt")->setText("2");
  dialogs.answerMessage(1, "Notice", "I169 = 32767, I157 = 16384, I158 = 3388");
  // OK writes the limits to the controller, reports them in one Notice, and closes the window.
  QTest::mouseClick(child<QPushButton>(form, "OKButton"), Qt::LeftButton);
  EXPECT_FALSE(form.isVisible());
  link.SendCommand("I158");
  EXPECT_EQ(link.replyValue(), 3388);
  EXPECT_EQ(answers.maxInstantaneousTimeS, 2);
}

// Escape and the title bar's close dismiss the estimate: nothing is written, whatever the field holds.
TEST_F(CommissioningWindowsTest, DismissingTheSlipGainEstimateWritesNothing) {
  // Asks for replies as values alone, as I9=2 does in the backup tests, so replyValue can read
  // I178.
  link.SendCommand("I9=2");
  for (const char* held : {"0", "abc"}) {
    SCOPED_TRACE(held);
    // Resets I178 to 0 before each round, so any write from the form would show in the read-back.
    link.SendCommand("I178=0");
    InductionEstimateForm estimate(link, 1, 4);
    estimate.show();
    child<QLineEdit>(estimate, "Sgtext")->setText(held);
    QTest::keyClick(&estimate, Qt::Key_Escape);
    EXPECT_FALSE(estimate.isVisible());
    estimate.show();
    estimate.close();
    EXPECT_FALSE(estimate.isVisible());
    link.SendCommand("I178");
    EXPECT_EQ(link.replyValue(), 0);
  }
  dialogs.expectAllAnswered();
}

TEST_F(CommissioningWindowsTest, InductionWindowsAndExamplePictures) {
  link.SendCommand("I178=500000");
  link.SendCommand("I9=2");
  InductionEstimateForm estimate(link, 1, 4);
  estimate.show();
  EXPECT_EQ(child<QLineEdit>(estimate, "Sgtext")->text(), "1000");
  const char* plate[4][2] = {
      {"RLSpeed", "60"}, {"RFSpeed", "1750"}, {"RRcurrent", "10"}, {"MRMSCurrent", "20"}};
  // Enters the motor's nameplate values; Calculate fills Sgtext with the estimate, and Close
  // writes it to I178.
  for (const auto& [name, value] : plate) child<QLineEdit>(estimate, name)->setText(value);
  QTest::mouseClick(child<QPushButton>(estimate, "CalculateButton"), Qt::LeftButton);
  EXPECT_EQ(child<QLineEdit>(estimate, "Sgtext")->text(), "3093");
  shoot(estimate, "induction_estimate");
  dialogs.answerMessage(1, "Notice", "The value for slip gain I178 has been set to 3093.");
  QTest::mouseClick(child<QPushButton>(estimate, "CloseButton"), Qt::LeftButton);
  link.SendCommand("I178");
  EXPECT_EQ(link.replyValue(), 3093);

  link.SendCommand("I177=800");
  wizard::MotorSetupRecord record = wizard::MotorSetupRecord::freshFor(1);
  InductionTuningForm tuning(
      link, 1, record, [](int) { return std::nullopt; }, scratch("-SGfile6.txt").string());
  tuning.show();
  // The tuning form starts from the controller's I177 and I178 as written above.
  EXPECT_EQ(child<QLineEdit>(tuning, "Magitext")->text(), "800");
  EXPECT_EQ(child<QLineEdit>(tuning, "Sgtext")->text(), "3093");
  shoot(tuning, "induction_tuning");
  dialogs.answerMessage(1, "Notice", "(I177) will not be implemented until this setting is tested");
  tuning.close();

  ExamplePlotsForm examples;
  // Calls QDialog's show directly, not any show that ExamplePlotsForm itself declares.
  examples.QDialog::show();
  const char* starts[3] = {"Fig 1: Slip gain is well tuned.", "Fig 2: Slip gain is low.",
                           "Fig 3: Slip gain is high."};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(examples.index(), i);
    EXPECT_TRUE(child<QLabel>(examples, "CaptionLabel")->text().startsWith(starts[i]));
    EXPECT_FALSE(child<QLabel>(examples, "Picture1")->pixmap().isNull()) << i;
    shoot(examples, QStringLiteral("example_plot_%1").arg(i));
    // Three Forward presses from picture 0 pass through 1 and 2 and come back to 0.
    QTest::mouseClick(child<QPushButton>(examples, "ForwardButton"), Qt::LeftButton);
  }
  EXPECT_EQ(examples.index(), 0);  // wraps from 2 to 0
  QTest::mouseClick(child<QPushButton>(examples, "BackButton"), Qt::LeftButton);
  EXPECT_EQ(examples.index(), 2);  // and back from 0 to 2
}

TEST_F(CommissioningWindowsTest, AbsoluteEncoderChoiceIsKeptForTheMotor) {
  int16_t type = 1;
  AbsEncForm form(type);
  form.show();
  EXPECT_TRUE(child<QRadioButton>(form, "AbsEncRButton_1")->isChecked());
  shoot(form, "absolute_encoder");
  // The choice is written into the variable passed by reference as soon as the radio button is
  // clicked, before OK.
  QTest::mouseClick(child<QRadioButton>(form, "AbsEncRButton_2"), Qt::LeftButton);
  EXPECT_EQ(type, 2);
  QTest::mouseClick(child<QPushButton>(form, "OKButton"), Qt::LeftButton);
  EXPECT_FALSE(form.isVisible());
}

}  // namespace
}  // namespace kelvane::testing
