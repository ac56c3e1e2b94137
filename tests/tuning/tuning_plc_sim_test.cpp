// The tuning PLC on the simulated controller's deterministic core, where the test decides how long the host
// takes between two runs: every record starts from rest, so the identified gain does not depend on the host;
// a commutated motor gets its excitation as its open-loop command and its output limit back, and a kill
// during a run is not undone.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gather_upload.h"
#include "routines.h"
#include "sim_port.h"
#include "tuning/plant_identification.h"
#include "vexalink_routines.h"

namespace kelvane::testing {
namespace {

using driver::testing::SimPort;

constexpr int kI10 = 3713707;  // factory servo period [1/8388608 ms]
constexpr double kServoMs = kI10 / 8388608.0;
constexpr double kPositionUnits = 3072;  // 32 x Ix08: gathered positions per count
constexpr double kOutputUnits = 256;     // gathered output word per output unit

long long cyclesFor(double ms) {
  return static_cast<long long>(ms / kServoMs) + 1;
}

sim::ControllerConfig plant(const std::string& path) {
  sim::ControllerConfig config;
  config.plantFile = path;
  return config;
}

// One run as the tuning window sends it (the first direction's lines), after the host has taken `hostMs`
// since the previous run ended; the gathered record.
driver::GatherRecord run(SimPort& port, double excitation, double hostMs, int timeMs = 50,
                         int maxTravelCts = 40000) {
  port.controller().advance(cyclesFor(hostMs));
  for (const std::string& line :
       {"P1023=" + std::to_string(maxTravelCts) + "*I108*32", "P1022=" + std::to_string(timeMs),
        "P1020=" + std::to_string(excitation), std::string("P1019=1"), std::string("I48=0 I45=0"),
        std::string("ENDG"), std::string("DEF GAT"), std::string("I5=2 I19=1 P996=-1"),
        std::string("M1016=M1017"), std::string("#1o0 ENA PLC 31")})
    EXPECT_TRUE(port.exchange(line)) << line;
  EXPECT_GE(port.runUntilFinished(100 * cyclesFor(timeMs), 5), 0) << "the run never ended";
  const auto record = driver::uploadGather(port, 3);
  EXPECT_TRUE(record);
  return record ? *record : driver::GatherRecord{};
}

double identifiedGain(const driver::GatherRecord& record, double excitation) {
  tuning::ExcitationRecord r;
  for (double p : record.sources.at(0)) r.position.push_back(static_cast<float>(p / kPositionUnits));
  r.excitation = excitation;
  r.servoInterruptTime = kI10;
  return tuning::identifyPlant(tuning::AmplifierMode::Torque, r).gain;
}

TEST(TuningPlcOnSimulator, EveryRecordStartsFromRestHoweverLongTheHostTakes) {
  // Motor 1: a pure inertia of 5000 cts/s^2 per output unit, on which the factory loop is lightly damped and
  // rings for long after the way back. The same two runs, the host taking longer and longer before the
  // second.
  constexpr double kExcitation = 327.67;  // 1 %
  std::vector<double> gains;
  for (double hostMs : {0.0, 3.0, 11.0, 29.0, 47.0, 71.0, 113.0}) {
    SCOPED_TRACE("host took " + std::to_string(hostMs) + " ms");
    SimPort port(plant(std::string(KELVANE_TUNING_PLANTS) + "/inertia.json"));
    ASSERT_EQ(driver::downloadAutoTuning(port, 1, 0, true, false), VEXA_ROUTINE_STARTED);
    ASSERT_TRUE(port.exchange("#1J/"));
    run(port, kExcitation, 0);
    const auto record = run(port, -kExcitation, hostMs);
    ASSERT_GT(record.sampleCount(), 100u);
    const auto& p = record.sources[0];
    EXPECT_LE(std::fabs(p[1] - p[0]) / kPositionUnits, 1) << "the motor stood still when the record began";
    gains.push_back(identifiedGain(record, -kExcitation));
  }
  // A record that begins in motion is off by percents; the counts left of the ringing after the way back
  // (now twice as long, the braking included) by a few tenths of one.
  for (double gain : gains) {
    EXPECT_NEAR(gain, gains.front(), 0.005 * gains.front());
    EXPECT_NEAR(gain, 5000, 0.02 * 5000);
  }
}

// Motor 1 commutated by the controller (its amplifier on the output pair from $C002).
sim::ControllerConfig brushlessPlant() {
  return plant(std::string(KELVANE_TUNING_PLANTS) +
               "/../../commissioning_sim/plants/brushless_6pole_reversed.json");
}
void commutate(SimPort& port) {
  for (const char* line : {"I102=$C002", "I300=1 I301=0 I500=1", "I101=1 I170=3 I171=2500 I172=85"})
    EXPECT_TRUE(port.exchange(line)) << line;
}

// Starts a run without gathering, with the lines the window sends for the first direction.
void startRun(SimPort& port, int timeMs, int excitation, const std::string& enable = "#1o0 ENA PLC 31") {
  for (const std::string& line : {std::string("P1023=40000*I108*32"), "P1022=" + std::to_string(timeMs),
                                  "P1020=" + std::to_string(excitation), std::string("P1019=1"),
                                  std::string("I5=2 I19=1 P996=-1"), std::string("M1016=M1017"), enable})
    ASSERT_TRUE(port.exchange(line)) << line;
}

TEST(TuningPlcOnSimulator, CommutatedMotorTakesTheExcitationAsItsOpenLoopCommand) {
  for (const bool torqueMode : {true, false}) {
    SCOPED_TRACE(torqueMode ? "torque mode" : "velocity mode");
    SimPort port(brushlessPlant());
    commutate(port);
    const double limit = port.value("I169");
    ASSERT_EQ(driver::downloadAutoTuning(port, 1, 0, torqueMode, true), VEXA_ROUTINE_STARTED);
    for (double excitation : {1638.35, -1638.35}) {
      const auto record = run(port, excitation, 0, 30);
      ASSERT_GT(record.sampleCount(), 50u);
      // Held, signed; in torque mode the record goes on through the braking with the reverse output.
      ASSERT_NEAR(record.sources[2].front() / kOutputUnits, excitation, 1);
      for (double out : record.sources[2]) {
        const double held = out / kOutputUnits;
        if (torqueMode && std::fabs(held + excitation) <= 1) continue;
        ASSERT_NEAR(held, excitation, 1) << "held, signed";
      }
      EXPECT_EQ(port.value("I169"), limit) << "the output limit is handed back";
      EXPECT_EQ(port.value("I129"), 0) << "the phase offset is left alone";
    }
  }
}

TEST(TuningPlcOnSimulator, CommutatedGantryPartnerIsExcitedLikewise) {
  SimPort port(brushlessPlant());
  commutate(port);
  ASSERT_TRUE(port.exchange("I201=1 I270=1 I271=4000 I272=171"));
  ASSERT_EQ(driver::downloadAutoTuning(port, 1, 2, true, true), VEXA_ROUTINE_STARTED);
  ASSERT_NO_FATAL_FAILURE(startRun(port, 100, -1638, "#1o0 #2o0 ENA PLC 31"));
  port.controller().advance(cyclesFor(20));
  // The output registers X:$7A and X:$B6 (bits 8..23): both motors take the excitation.
  for (const char* output : {"RX$7A", "RX$B6"})
    EXPECT_EQ(std::lround(port.value(output) / kOutputUnits), -1638) << output;
  EXPECT_GE(port.runUntilFinished(cyclesFor(5000), 5), 0);
  EXPECT_EQ(port.value("I169"), port.value("I269")) << "both limits handed back";
  EXPECT_EQ(port.value("I269"), 20480);
}

TEST(TuningPlcOnSimulator, RunStoppedHalfWayLeavesTheOutputLimitWhereTheWindowFindsIt) {
  SimPort port(brushlessPlant());
  commutate(port);
  const double limit = port.value("I169");
  ASSERT_EQ(driver::downloadAutoTuning(port, 1, 0, true, false), VEXA_ROUTINE_STARTED);
  ASSERT_NO_FATAL_FAILURE(startRun(port, 500, 1638));
  port.controller().advance(cyclesFor(20));
  ASSERT_EQ(port.value("I169"), 1638) << "the excitation runs";
  // What the window sends when it gives up a run (its time-out or stop), then the limit the program kept.
  for (const char* line : {"#1K", "END GAT", "DIS PLC 31", "CLS", "I169=P1006"})
    ASSERT_TRUE(port.exchange(line)) << line;
  EXPECT_EQ(port.value("I169"), limit);
}

TEST(TuningPlcOnSimulator, AMotorKilledDuringTheRunStaysKilled) {
  SimPort port(brushlessPlant());
  commutate(port);
  const double limit = port.value("I169");
  ASSERT_EQ(driver::downloadAutoTuning(port, 1, 0, true, false), VEXA_ROUTINE_STARTED);
  ASSERT_NO_FATAL_FAILURE(startRun(port, 500, 1638));
  port.controller().advance(cyclesFor(20));
  ASSERT_TRUE(port.exchange("#1K"));
  EXPECT_GE(port.runUntilFinished(cyclesFor(5000), 5), 0);
  constexpr int kEnabledBit = 6;  // of the motor's status word X:$5D
  const auto status = static_cast<long long>(port.value("RX$5D"));
  EXPECT_EQ((status >> kEnabledBit) & 1, 0) << "neither braking nor the way back enabled it again";
  EXPECT_EQ(port.value("I169"), limit);
}

}  // namespace
}  // namespace kelvane::testing
