// The whole open loop test through the driver library on its simulated controller: the plant's physics
// decides what is plotted, the encoder's direction decides the verdict, and the wait has its way out.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "commissioning/gathered_data_driver.h"
#include "commissioning/gathered_data_upload.h"
#include "commissioning/invert_decode.h"
#include "commissioning/open_loop_test.h"
#include "commissioning/plot_texts.h"
#include "link/controller_link.h"
#include "link/driver_binding.h"
#include "scripted_dialogs.h"
#include "suite_driver.h"

namespace kelvane::testing {
namespace {

using namespace commissioning;

std::filesystem::path scratch(const std::string& name) {
  return std::filesystem::temp_directory_path() / ("kelvane-open-loop-" + std::to_string(::getpid()) + name);
}

// A DC brush motor on a torque amplifier with viscous friction only, so an output u settles at K u / f:
// 20000 x 3277 / 200 = 327.7 cts/ms at 10 %. Motor 1 counts the right way, motor 2 backwards.
std::string plant() {
  const auto path = scratch("-plant.json");
  std::ofstream(path) << R"({"defaults": {"kind": "dc_brush", "amplifier": "torque", "counts_per_rev": 4000,
    "torque_gain_cts_per_s2_per_output": 20000, "viscous_friction_per_s": 200, "coulomb_friction_output": 0},
    "motors": [{"motor": 2, "encoder_direction": -1}]})";
  return path.string();
}

// The device file is read once per process, at the library's first call: write it before any test runs.
const bool kDevicesWritten = [] {
  const auto path = scratch("-devices.conf");
  std::ofstream(path) << "0 sim plant=" << plant() << "\n";
  ::setenv("VEXALINK_DEVICES", path.c_str(), 1);
  return true;
}();

// Real sleeps on the steady clock, with a hook for what the user does while the test waits.
class HookedWaiter : public link::SteadyWaiter {
 public:
  void processEvents() override {
    if (onEvents) onEvents();
  }
  std::function<void()> onEvents;
};

// The upload and the plot analysis on the driver library, keeping the model the window would show.
class ModelPlotter : public GatherPlotter {
 public:
  explicit ModelPlotter(link::ControllerLink& link)
      : m_link(link),
        m_reader(link),
        m_calculations(link.driver()),
        m_builder(m_calculations, link.dialogs()) {}
  GatheredData& data() override { return m_data; }
  bool upload() override { return UploadGatheredData(m_data, m_reader, m_link.dialogs()); }
  bool plot(int32_t kind, const MotorUnderTest& motor) override {
    model = m_builder.build(m_data, kind, motor);
    return model.has_value();
  }
  std::optional<PlotModel> model;

 private:
  link::ControllerLink& m_link;
  GatheredData m_data;
  DriverGatherReader m_reader;
  DriverResponseCalculations m_calculations;
  PlotBuilder m_builder;
};

class OpenLoopSimTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(kDevicesWritten);
    kelvane::testing::loadSuiteDriver(s_driver);
  }
  static void TearDownTestSuite() { kelvane::testing::unloadSuiteDriver(s_driver); }
  void SetUp() override {
    ASSERT_EQ(s_driver->OpenVexaDevice(0), 1);
    link.SetDeviceNumber(0);
    for (const char* line : {"I100=1", "I200=1", "I900=7", "I905=7", "open plc 31 clr cls", "P996=0"}) {
      link.SendCommand(line);
    }
  }
  void TearDown() override { s_driver->CloseVexaDevice(0); }

  OpenLoopTest::Outcome run(int motor, OpenLoopEntries entries = {"1", "100", "10"}) {
    link.SetCurrentMotor(static_cast<int16_t>(motor));  // the checks before motion look at the selected motor
    OpenLoopMotor m;
    m.motor = motor;
    m.plot.positionChannel = motor;
    m.plot.velocityChannel = motor;
    m.plot.commChannel = motor;
    return test.run(m, entries);
  }

  static inline link::DriverBinding* s_driver = nullptr;
  ScriptedDialogs dialogs;
  HookedWaiter waiter;
  link::ControllerLink link{*s_driver, dialogs, waiter};
  ModelPlotter plotter{link};
  OpenLoopTest test{link, plotter};
};

TEST_F(OpenLoopSimTest, ThePlotShowsThePlantsSpeedAndTheRequestedCommand) {
  ASSERT_EQ(run(1), OpenLoopTest::Outcome::Plotted);
  ASSERT_TRUE(plotter.model.has_value());
  const auto& series = plotter.model->chart.series;
  const GatheredData& data = plotter.data();
  // 90 % into the positive half: long settled (time constant 5 ms of a 100 ms half).
  const auto k = static_cast<size_t>(data.sampleCount * 0.45);
  EXPECT_NEAR(series.at(0).values[k], 3277, 1);              // the command [bits]: 10 % of 32767
  EXPECT_NEAR(series.at(1).values[k], 327.7, 327.7 * 0.02);  // the velocity [cts/ms]
  EXPECT_EQ(plotter.model->chart.titles[kBottomTitle], texts::kEncoderText);
  EXPECT_FALSE(plotter.model->showWarning);
  // The time axis spans the test: one repetition of 100 ms each way, at the period the samples were taken.
  EXPECT_NEAR(data.sampleCount * data.samplePeriodMs(), 200, 20);
  // Restored after the test: the motors' activation, the gather period, the test programs emptied.
  link.SendCommand("I100");
  EXPECT_EQ(link.replyValue(), 1);
  link.SendCommand("I19");
  EXPECT_EQ(link.replyValue(), 1);
}

TEST_F(OpenLoopSimTest, AReversedEncoderWarnsAndIsCorrectedByInvertingItsDecode) {
  ASSERT_EQ(run(2), OpenLoopTest::Outcome::Plotted);
  ASSERT_TRUE(plotter.model.has_value());
  EXPECT_TRUE(plotter.model->chart.titles[kBottomTitle].starts_with(texts::kReversedVelocity));
  EXPECT_TRUE(plotter.model->panels.invertDirection);
  EXPECT_TRUE(plotter.model->showWarning);

  dialogs.answerMessage(1, "Notice", "The Encoder Decode I905 for this motor has been set to 3. ");
  ASSERT_TRUE(invertDecodeFromPlot(link, plotDecodeChannel(15, 2, 2)));

  plotter.model.reset();
  ASSERT_EQ(run(2), OpenLoopTest::Outcome::Plotted);
  ASSERT_TRUE(plotter.model.has_value());
  EXPECT_EQ(plotter.model->chart.titles[kBottomTitle], texts::kEncoderText);
  EXPECT_FALSE(plotter.model->showWarning);
  const auto k = static_cast<size_t>(plotter.data().sampleCount * 0.45);
  EXPECT_GT(plotter.model->chart.series.at(1).values[k], 300);
}

TEST_F(OpenLoopSimTest, AProgramThatNeverEndsIsLeftOnTimeOutOrCancelWithTheMotorKilled) {
  struct Case {
    const char* name;
    bool cancel;
    OpenLoopTest::Outcome outcome;
  };
  for (const Case& c : {Case{"Cancel", true, OpenLoopTest::Outcome::Cancelled},
                        Case{"time-out", false, OpenLoopTest::Outcome::TimedOut}}) {
    int passes = 0;
    waiter.onEvents = [&] {
      if (!test.running()) return;  // the checks before motion wait too
      // The test program stalls: it never reaches its end and so never sets P996.
      if (++passes == 1) link.SendCommand("DISABLE PLC 31");
      if (c.cancel && passes == 10) test.requestStop();
    };
    dialogs.answerMessage(1, std::nullopt, "Motor #1 has been killed.");
    EXPECT_EQ(run(1, {"1", "1", "10"}), c.outcome) << c.name;
    waiter.onEvents = nullptr;
    // Killed: no drive left, the motor coasts to a stop (time constant 5 ms).
    waiter.sleepMs(300);
    link.SendCommand("#1V");
    EXPECT_EQ(link.replyValue(), 0) << c.name;
  }
}

// Cancelled while its program is still driving the square wave: the program must not outlive the kill, or it
// keeps the output offset register (Ix29) away from its value and the killed motor runs on.
TEST_F(OpenLoopSimTest, ACancelledTestLeavesTheMotorStillAndItsOffsetAsItWas) {
  link.SendCommand("I129=0");
  int passes = 0;
  waiter.onEvents = [&] {
    if (test.running() && ++passes == 5) test.requestStop();
  };
  dialogs.answerMessage(1, std::nullopt, "Motor #1 has been killed.");
  EXPECT_EQ(run(1, {"10", "200", "10"}), OpenLoopTest::Outcome::Cancelled);
  waiter.onEvents = nullptr;
  link.SendCommand("I129");
  EXPECT_EQ(link.replyValue(), 0);
  link.SendCommand("M1001");  // the program's handle on the output offset register
  EXPECT_EQ(link.replyValue(), 0);
  waiter.sleepMs(300);
  link.SendCommand("#1V");
  EXPECT_EQ(link.replyValue(), 0);
  // Enabled again with zero output, it stays still.
  link.SendCommand("#1o0");
  waiter.sleepMs(300);
  link.SendCommand("#1V");
  EXPECT_EQ(link.replyValue(), 0);
  link.SendCommand("#1k");
}

}  // namespace
}  // namespace kelvane::testing
