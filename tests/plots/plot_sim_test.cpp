// Each plot kind from a real run on the simulated controller.

#include <gtest/gtest.h>

#include "commissioning/plot_texts.h"
#include "sim_run_fixture.h"

namespace kelvane::testing {
namespace {

TEST(PlotFromSimulatorTest, OpenLoopDirectionWarningFollowsTheEncoder) {
  // Each direction runs on a fresh simulated controller.
  for (int direction : {1, -1}) {
    SimRun run;
    ASSERT_NO_FATAL_FAILURE(runOpenLoop(run, direction));
    DriverResponseCalculations calculations(driverCalculations());
    const auto model = PlotBuilder(calculations, run.dialogs).build(run.data, 48);
    ASSERT_TRUE(model.has_value()) << direction;
    const std::string& text = model->chart.titles[kBottomTitle];
    EXPECT_NE(text, texts::kNegligibleVelocity) << "the motor moved, direction " << direction;
    // Only the reversed run starts its bottom title with the reversed-velocity text and raises the
    // warning, and only the forward run shows the open-loop panel.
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
  // Per the case table, kinds 1 and 1024 are step moves and kinds 2048 and 4096 are parabolic
  // ones.
  for (const Case& c : {Case{1, false}, Case{1024, false}, Case{2048, true}, Case{4096, true}}) {
    SimRun run;
    ASSERT_NO_FATAL_FAILURE(runMove(run, c.parabolic));
    DriverResponseCalculations calculations(driverCalculations());
    const auto model = PlotBuilder(calculations, run.dialogs).build(run.data, c.kind);
    ASSERT_TRUE(model.has_value()) << c.kind;
    const auto& actual = run.data.source(2);
    // The motor went the commanded 1000 counts.
    EXPECT_NEAR(actual.scaled.back() - actual.scaled.front(), 1000, 50) << c.kind;
    // The chart holds one point per gathered sample.
    EXPECT_EQ(model->chart.pointCount, run.data.sampleCount);
    EXPECT_FALSE(model->chart.timeLabels.empty());
    if (!c.parabolic) {
      // Step plots get 20-character statistics and a rise time in the bottom title, while
      // parabolic ones get three series and a left axis whose step is at least 1.
      for (const std::string& statistic : model->statistics) EXPECT_EQ(statistic.size(), 20u) << statistic;
      EXPECT_NE(model->chart.titles[kBottomTitle].find("Rise Time:"), std::string::npos);
    } else {
      EXPECT_EQ(model->chart.series.size(), 3u);
      ASSERT_TRUE(model->chart.leftAxis.has_value());
      EXPECT_GE(model->chart.leftAxis->step, 1.0);
    }
  }
}

}  // namespace
}  // namespace kelvane::testing
