// Each plot kind from a real run: the driver's test programs on the simulated controller (its deterministic
// core, so no wall-clock time), the gather buffer uploaded and analysed by the driver's own calculations.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "commissioning/gathered_data_driver.h"
#include "commissioning/gathered_data_upload.h"
#include "commissioning/plot_builder.h"
#include "commissioning/plot_texts.h"
#include "gather_upload.h"
#include "kelvane/sim/controller.h"
#include "routines.h"
#include "scripted_dialogs.h"
#include "vexalink_routines.h"

namespace kelvane::testing {
namespace {

using namespace commissioning;

// A port straight onto the simulator's interpreter.
class SimPort : public driver::CommandPort {
 public:
  explicit SimPort(const std::string& plantFile)
      : m_controller(sim::ControllerConfig{.plantFile = plantFile}) {}
  std::optional<std::vector<std::string>> exchange(std::string_view line) override {
    auto reply = m_controller.execute(line);
    if (!reply.ok()) return std::nullopt;
    return std::move(reply.lines);
  }
  double value(const std::string& query) {
    const auto reply = m_controller.execute(query);
    return reply.lines.empty() ? 0.0 : std::stod(reply.lines.front());
  }
  // Runs the controller until the test program reports P996 = 123.
  bool runUntilFinished(long long limitCycles) {
    for (long long done = 0; done < limitCycles; done += 200) {
      if (value("P996") == 123) return true;
      m_controller.advance(200);
    }
    return value("P996") == 123;
  }

 private:
  sim::Controller m_controller;
};

// The upload's view of the simulated controller: I19, I10 and the driver's gather upload.
class SimGatherReader : public GatherReader {
 public:
  explicit SimGatherReader(SimPort& port) : m_port(port) {}
  bool deviceOpen() const override { return true; }
  int16_t readGatherPeriod() override { return static_cast<int16_t>(m_port.value("I19")); }
  int32_t readServoInterruptTime() override { return static_cast<int32_t>(m_port.value("I10")); }
  void flush() override {}
  int32_t collect(int32_t sourceCount) override {
    m_record = driver::uploadGather(m_port, sourceCount);
    return m_record ? static_cast<int32_t>(m_record->sampleCount()) : 0;
  }
  void readSamples(int32_t sourceIndex, int32_t sampleCount, double* out) override {
    const auto& source = m_record->sources.at(static_cast<size_t>(sourceIndex));
    std::copy(source.begin(), source.begin() + sampleCount, out);
  }

 private:
  SimPort& m_port;
  std::optional<driver::GatherRecord> m_record;
};

// A plant file with one DC brush motor on a torque amplifier; direction -1 reverses its encoder.
std::string plantFile(int encoderDirection) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("kelvane_plots_plant_" + std::to_string(encoderDirection < 0 ? 1 : 0) + ".json");
  std::ofstream(path) << R"({"defaults": {"kind": "dc_brush", "amplifier": "torque",
    "torque_gain_cts_per_s2_per_output": 20000, "viscous_friction_per_s": 10, "coulomb_friction_output": 20,
    "counts_per_rev": 4000, "encoder_direction": )"
                      << encoderDirection << "}}";
  return path.string();
}

GatherDriverFunctions driverCalculations() {
  GatherDriverFunctions functions;
  functions.calculateStepStatistics = &CalculateStepStatistics;
  functions.differentiateTheData = &DifferentiateTheData;
  return functions;
}

struct SimRun {
  GatheredData data;
  ScriptedDialogs dialogs;
};

// Uploads what the controller gathered, with the caller's scale factors.
void upload(SimPort& port, SimRun& run, float s1, float s2, float s3) {
  run.data.source(1).scaleFactor = s1;
  run.data.source(2).scaleFactor = s2;
  run.data.source(3).scaleFactor = s3;
  SimGatherReader reader(port);
  ASSERT_TRUE(UploadGatheredData(run.data, reader, run.dialogs));
}

TEST(PlotFromSimulatorTest, OpenLoopDirectionWarningFollowsTheEncoder) {
  for (int direction : {1, -1}) {
    SimPort port(plantFile(direction));
    port.exchange("I100=1");
    ASSERT_EQ(driver::startOpenLoopTest(port, 1, 10, 100, 2), VEXA_ROUTINE_STARTED);
    ASSERT_TRUE(port.runUntilFinished(5'000'000)) << direction;
    SimRun run;
    upload(port, run, 1.0f / 3072, 1.0f / 3072, 1.0f / 256);
    run.data.stepSize = 10;
    run.data.repetitions = 2;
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
    SimPort port(plantFile(1));
    for (const char* line : {"I100=1", "I130=20000", "I131=600", "I133=0", "I132=600", "I111=0"})
      port.exchange(line);
    driver::MoveArguments move;
    move.motor = 1;
    move.sizeCts = 1000;
    move.timeMs = 300;
    move.parabolic = c.parabolic;
    ASSERT_EQ(driver::startClosedLoopMove(port, move), VEXA_ROUTINE_STARTED);
    ASSERT_TRUE(port.runUntilFinished(5'000'000)) << c.kind;
    SimRun run;
    upload(port, run, 1.0f / 3072, 1.0f / 3072, 1.0f / 3276);
    run.data.stepSize = 1000;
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

}  // namespace
}  // namespace kelvane::testing
