#pragma once
// Real runs for the plot tests: the driver's test programs on the simulated controller's deterministic core
// (no wall-clock time), uploaded through the driver's gather upload and analysed by its calculations.

#include <filesystem>
#include <fstream>

#include "commissioning/gathered_data_driver.h"
#include "commissioning/gathered_data_upload.h"
#include "commissioning/plot_builder.h"
#include "fake_driver.h"
#include "gather_upload.h"
#include "kelvane/sim/controller.h"
#include "routines.h"
#include "scripted_dialogs.h"
#include "vexalink_routines.h"

namespace kelvane::testing {

using namespace commissioning;

// A port straight onto the simulator's interpreter.
class SimPort : public driver::CommandPort {
 public:
  explicit SimPort(const std::string& plantFile) : m_controller(configWith(plantFile)) {}
  std::optional<std::vector<std::string>> exchange(std::string_view line) override {
    auto reply = m_controller.execute(line);
    if (!reply.ok()) return std::nullopt;
    return std::move(reply.lines);
  }
  static sim::ControllerConfig configWith(const std::string& plantFile) {
    sim::ControllerConfig config;
    config.plantFile = plantFile;
    return config;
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
inline std::string plantFile(int encoderDirection) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("kelvane_plots_plant_" + std::to_string(encoderDirection < 0 ? 1 : 0) + ".json");
  std::ofstream(path) << R"({"defaults": {"kind": "dc_brush", "amplifier": "torque",
    "torque_gain_cts_per_s2_per_output": 20000, "viscous_friction_per_s": 10, "coulomb_friction_output": 20,
    "counts_per_rev": 4000, "encoder_direction": )"
                      << encoderDirection << "}}";
  return path.string();
}

// The driver's own step statistics and differentiation (linked in) behind the driver interface the program
// reaches them through.
class LinkedCalculations : public FakeDriver {
 public:
  int32_t CalculateStepStatistics(const int32_t* positions, int32_t sampleCount, int32_t stepSize,
                                  int32_t i10, int32_t i19, char* riseTime, char* peakTime,
                                  char* naturalFrequency, char* overshoot, char* dampingRatio,
                                  char* settlingTime) override {
    return ::CalculateStepStatistics(positions, sampleCount, stepSize, i10, i19, riseTime, peakTime,
                                     naturalFrequency, overshoot, dampingRatio, settlingTime);
  }
  int32_t DifferentiateTheData(int32_t* data, int32_t sampleCount, int32_t i10, int32_t i19,
                               int32_t* smallest, int32_t* largest) override {
    return ::DifferentiateTheData(data, sampleCount, i10, i19, smallest, largest);
  }
};

inline link::DriverApi& driverCalculations() {
  static LinkedCalculations driver;
  return driver;
}

struct SimRun {
  GatheredData data;
  ScriptedDialogs dialogs;
};

// Uploads what the controller gathered, with the caller's scale factors.
inline void upload(SimPort& port, SimRun& run, float s1, float s2, float s3) {
  run.data.source(1).scaleFactor = s1;
  run.data.source(2).scaleFactor = s2;
  run.data.source(3).scaleFactor = s3;
  SimGatherReader reader(port);
  ASSERT_TRUE(UploadGatheredData(run.data, reader, run.dialogs));
}

// Runs an open-loop test (repetitions 2) of motor 1 and uploads it.
inline void runOpenLoop(SimRun& run, int encoderDirection) {
  SimPort port(plantFile(encoderDirection));
  port.exchange("I100=1");
  ASSERT_EQ(driver::startOpenLoopTest(port, 1, 10, 100, 2), VEXA_ROUTINE_STARTED);
  ASSERT_TRUE(port.runUntilFinished(5'000'000));
  upload(port, run, 1.0f / 3072, 1.0f / 3072, 1.0f / 256);
  run.data.stepSize = 10;
  run.data.repetitions = 2;
}

// A step (or parabolic move) of 1000 counts in 300 ms on a tuned loop of motor 1, uploaded.
inline void runMove(SimRun& run, bool parabolic) {
  SimPort port(plantFile(1));
  for (const char* line : {"I100=1", "I130=20000", "I131=600", "I133=0", "I132=600", "I111=0"})
    port.exchange(line);
  driver::MoveArguments move;
  move.motor = 1;
  move.sizeCts = 1000;
  move.timeMs = 300;
  move.parabolic = parabolic;
  ASSERT_EQ(driver::startClosedLoopMove(port, move), VEXA_ROUTINE_STARTED);
  ASSERT_TRUE(port.runUntilFinished(5'000'000));
  upload(port, run, 1.0f / 3072, 1.0f / 3072, 1.0f / 3276);
  run.data.stepSize = 1000;
}

}  // namespace kelvane::testing
