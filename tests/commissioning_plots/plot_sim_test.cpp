// Each plot kind from a real run on the simulated controller.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "commissioning/plot_texts.h"
#include "sim_run_fixture.h"

namespace kelvane::testing {
namespace {

TEST(PlotFromSimulatorTest, OpenLoopDirectionWarningFollowsTheEncoder) {
  for (int direction : {1, -1}) {
    SimRun run;
    ASSERT_NO_FATAL_FAILURE(runOpenLoop(run, direction));
    DriverResponseCalculations calculations(driverCalculations());
    const auto model = PlotBuilder(calculations, run.dialogs).build(run.data, 48);
    ASSERT_TRUE(model.has_value()) << direction;
    const std::string& text = model->chart.titles[kBottomTitle];
    EXPECT_NE(text, texts::kNegligibleVelocity) << "the motor moved, direction " << direction;
    EXPECT_EQ(text.starts_with(texts::kReversedVelocity), direction < 0) << text;
    EXPECT_EQ(model->showWarning, direction < 0);
    EXPECT_EQ(model->panels.openLoop, direction > 0);
    // The command is +-10 % of the full 16-bit output, in DAC bits.
    EXPECT_NEAR(run.data.source(3).maximum, 3277, 2);
    EXPECT_NEAR(run.data.source(3).minimum, -3277, 2);
  }
}

TEST(PlotFromSimulatorTest, StepAndParabolicMovesOfATunedLoop) {
  struct Case {
    int32_t kind;
    bool parabolic;
  };
  for (const Case& c : {Case{1, false}, Case{1024, false}, Case{2048, true}, Case{4096, true}}) {
    SimRun run;
    ASSERT_NO_FATAL_FAILURE(runMove(run, c.parabolic));
    DriverResponseCalculations calculations(driverCalculations());
    const auto model = PlotBuilder(calculations, run.dialogs).build(run.data, c.kind);
    ASSERT_TRUE(model.has_value()) << c.kind;
    const auto& actual = run.data.source(2);
    // The motor went the commanded 1000 counts.
    EXPECT_NEAR(actual.scaled.back() - actual.scaled.front(), 1000, 50) << c.kind;
    EXPECT_EQ(model->chart.pointCount, run.data.sampleCount);
    EXPECT_FALSE(model->chart.timeLabels.empty());
    if (!c.parabolic) {
      for (const std::string& statistic : model->statistics) EXPECT_EQ(statistic.size(), 20u) << statistic;
      EXPECT_NE(model->chart.titles[kBottomTitle].find("Rise Time:"), std::string::npos);
    } else {
      EXPECT_EQ(model->chart.series.size(), 3u);
      ASSERT_TRUE(model->chart.leftAxis.has_value());
      EXPECT_GE(model->chart.leftAxis->step, 1.0);
    }
  }
}

// A DC brush motor on a torque amplifier with viscous friction only: an output u settles at the speed
// K u / f. [cts/s^2 per output unit], [1/s]
std::string viscousPlant(double torqueGain, double viscousPerS) {
  // One file per process: ctest runs the cases side by side, each with its own plant.
  const auto path = std::filesystem::temp_directory_path() /
                    ("kelvane_plots_viscous_plant-" + std::to_string(::getpid()) + ".json");
  std::ofstream(path) << R"({"defaults": {"kind": "dc_brush", "amplifier": "torque", "counts_per_rev": 4000,
    "coulomb_friction_output": 0, "torque_gain_cts_per_s2_per_output": )"
                      << torqueGain << R"(, "viscous_friction_per_s": )" << viscousPerS << "}}";
  return path.string();
}

TEST(PlotFromSimulatorTest, OpenLoopPlotShowsThePhysicalSpeedAndCommand) {
  struct Case {
    int32_t i10;  // servo period [1/8388608 ms]
    int magnitudePercent;
  };
  // Torque gain 20000, damping 200/s (settled within 25 ms of each 100 ms half cycle).
  for (const Case& c : {Case{3713707, 10}, Case{8388608, 10}, Case{2097152, 20}}) {
    SimPort port(viscousPlant(20000, 200));
    port.exchange("I10=" + std::to_string(c.i10));
    port.exchange("I100=1");
    ASSERT_EQ(driver::startOpenLoopTest(port, 1, c.magnitudePercent, 100, 1), VEXA_ROUTINE_STARTED);
    ASSERT_TRUE(port.runUntilFinished(5'000'000));
    SimRun run;
    ASSERT_NO_FATAL_FAILURE(upload(port, run, 1.0f / 3072, 1.0f / 3072, 1.0f / 256));
    run.data.stepSize = c.magnitudePercent;
    run.data.repetitions = 1;
    DriverResponseCalculations calculations(driverCalculations());
    const auto model = PlotBuilder(calculations, run.dialogs).build(run.data, 48);
    ASSERT_TRUE(model.has_value()) << c.i10;

    const double output = std::round(32767.0 * c.magnitudePercent / 100.0);  // [bits]
    const double steadyCtsPerMs = 20000.0 * output / 200.0 / 1000.0;
    const auto& command = model->chart.series.at(0).values;
    const auto& velocity = model->chart.series.at(1).values;
    const size_t settled = static_cast<size_t>(run.data.sampleCount * 0.45);  // 90 % into the first half
    EXPECT_NEAR(command[settled], output, 1.0) << c.i10;
    EXPECT_NEAR(velocity[settled], steadyCtsPerMs, 0.02 * steadyCtsPerMs) << c.i10;
    EXPECT_EQ(model->chart.leftAxisLabel, "Velocity (cts/ms)");
  }
}

TEST(PlotFromSimulatorTest, StepPlotShowsTheOutputInVolts) {
  // A step far beyond what 1 V can follow: the output sits at its limit of 3277 bits (1.0 V).
  SimPort port(plantFile(1));
  for (const char* line : {"I100=1", "I130=20000", "I131=600", "I133=0", "I111=0", "I169=3277"})
    port.exchange(line);
  driver::MoveArguments move;
  move.motor = 1;
  move.sizeCts = 100000;
  move.timeMs = 200;
  ASSERT_EQ(driver::startClosedLoopMove(port, move), VEXA_ROUTINE_STARTED);
  ASSERT_TRUE(port.runUntilFinished(5'000'000));
  SimRun run;
  ASSERT_NO_FATAL_FAILURE(upload(port, run, 1.0f / 3072, 1.0f / 3072, 1.0f / 3276));
  run.data.stepSize = 100000;
  DriverResponseCalculations calculations(driverCalculations());
  const auto model = PlotBuilder(calculations, run.dialogs).build(run.data, 1024);
  ASSERT_TRUE(model.has_value());
  const auto& volts = model->chart.series.at(2).values;
  EXPECT_NEAR(*std::max_element(volts.begin(), volts.end()), 3277 * 10.0 / 32767, 1e-3);
  EXPECT_EQ(model->chart.rightAxisLabel, "Output (V)");
}

}  // namespace
}  // namespace kelvane::testing
