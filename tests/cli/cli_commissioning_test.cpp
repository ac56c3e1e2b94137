// kelvane-cli driving vexa-sim over TCP, as a production script would: one process per step, the controller
// keeping its state between them.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <nlohmann/json.hpp>
#include <thread>

#include "cli_process.h"
#include "commissioning/step_statistics.h"
#include "simulated_bench.h"

namespace kelvane::cli::process_test {
namespace {

using nlohmann::json;

TEST(CliScript, CommissionsABrushlessMotorStepByStep) {
  SimulatedBench bench(plant("tests/commissioning_sim/plants/brushless_6pole_reversed.json"), "8");
  // The commutated motor's amplifier takes the output pair from $C002; motors 3 and 5 stand aside.
  bench.run({"send", "I102=$C002", "I300=1 I301=0 I500=1"});

  const std::string state = writeTempFile("commutation.json", "{}");
  const json sixStep = bench.run({"six-step", "--magnitude-option", "4", "--state", state, "--yes"});
  EXPECT_EQ(sixStep["results"]["ix72"], 85);
  for (const auto& step : sixStep["results"]["steps"]) EXPECT_NEAR(step.get<int>(), -2500.0 / 18, 3);

  const json sized = bench.run({"commutation-size", "--state", state, "--counts-per-rev", "2500", "--yes"});
  EXPECT_EQ(sized["results"]["ix70"], 3);
  EXPECT_EQ(sized["results"]["ix71"], 2500);
  EXPECT_EQ(sized["results"]["poles"], 6);
  EXPECT_TRUE(sized["results"]["poles_detected"].get<bool>());

  const json phased = bench.run({"phase", "--current", "10", "--time", "2", "--yes"});
  EXPECT_TRUE(phased["results"]["phased"].get<bool>());
  // Positive output now turns the motor the positive way.
  const double before = bench.query("#1p");
  bench.run({"send", "#1o5"});
  bench.run({"send", "P0"});
  const double after = bench.query("#1p");
  bench.run({"send", "#1k"});
  EXPECT_GT(after, before + 100);

  bench.run({"send", "#1j/"});
  const json tuned = bench.run(
      {"autotune", "--mode", "torque", "--bandwidth", "10", "--damping", "0.7", "--apply", "yes", "--yes"});
  // 20000 cts/s^2 per output unit with the friction (viscous 40/s, Coulomb 10) taken apart; the commutation,
  // computed once a servo cycle, gives up a few percent of the torque at speed.
  EXPECT_NEAR(tuned["results"]["identified_gain"].get<double>(), 20000, 0.1 * 20000);
  // The dry friction found on this commutated motor varies between runs whose starts the host's timing sets
  // (6.6 to 13.4 seen over runs side by side).
  EXPECT_NEAR(tuned["results"]["method"]["coulomb_output"].get<double>(), 10, 4.5);
  EXPECT_NE(tuned["results"]["verification"]["verdict"], "unstable");
  EXPECT_NE(tuned["results"]["verification"]["verdict"], "not run");
  for (const char* gain : {"Ix30", "Ix31", "Ix32", "Ix33", "Ix35", "Ix60"})
    EXPECT_EQ(tuned["results"]["present"][gain], tuned["results"]["recommended"][gain]) << gain;
  const json step = bench.run({"step", "--size", "1000", "--time", "500", "--one-direction", "yes", "--yes"});
  EXPECT_EQ(step["results"]["plot_kind"], 1);
  // The overshoot (null when the response never passes its final value). The design takes the plant for a
  // pure inertia (damping 0.7: 4.6 %); the plant's viscous friction damps the loop further, so no more than
  // that.
  const json& overshoot = step["results"]["statistics"]["overshoot_percent"];
  ASSERT_TRUE(overshoot.is_null() || overshoot.is_number()) << step["results"];
  EXPECT_LT(overshoot.is_null() ? 0.0 : overshoot.get<double>(), 4.6 + 1.5)
      << step["results"]["statistics_text"]["overshoot_percent"];
}

TEST(CliScript, OffsetCalibrationFindsTheAmplifiersBias) {
  SimulatedBench bench(plant("sim/plants/input_offset.json"), "8");
  const json result = bench.run({"calibrate-offset", "--step", "0.01", "--limit", "1", "--yes"});
  ASSERT_TRUE(result["results"]["calibrated"].get<bool>());
  constexpr double kStep = 0.01 * 32767 / 10;  // [output units] one calibration step of 0.01 V
  EXPECT_NEAR(result["results"]["proposed_correction"].get<double>(), -250, kStep);
  EXPECT_EQ(result["results"]["ix29_after"], result["results"]["proposed_correction"]);
}

TEST(CliScript, AutotunedTorqueLoopMeetsItsDesign) {
  SimulatedBench bench(plant("tests/tuning/plants/inertia.json"), "8");
  bench.run({"send", "#2j/"});
  const json tuned = bench.run({"autotune", "--motor", "2", "--mode", "torque", "--bandwidth", "10",
                                "--damping", "0.7", "--apply", "yes", "--yes"});
  EXPECT_NEAR(tuned["results"]["identified_gain"].get<double>(), 20000, 400);
  EXPECT_TRUE(tuned["results"]["applied"].get<bool>());
  for (const char* gain : {"Ix30", "Ix31", "Ix32", "Ix33", "Ix35", "Ix60"})
    EXPECT_EQ(tuned["results"]["present"][gain], tuned["results"]["recommended"][gain]) << gain;
  const json step = bench.run(
      {"step", "--motor", "2", "--size", "1000", "--time", "500", "--one-direction", "yes", "--yes"});
  // Numbers in the unit their key names, the plot's texts beside them.
  const json& statistics = step["results"]["statistics"];
  const json& texts = step["results"]["statistics_text"];
  ASSERT_EQ(statistics.size(), commissioning::kStepStatisticCount) << statistics;
  EXPECT_NEAR(statistics["overshoot_percent"].get<double>(), 4.6, 1.5);
  EXPECT_NEAR(statistics["peak_time_ms"].get<double>(), 70, 10);
  EXPECT_NEAR(statistics["natural_frequency_hz"].get<double>(), 10, 2);
  EXPECT_TRUE(statistics["rise_time_ms"].is_number());
  EXPECT_TRUE(texts["overshoot_percent"].get<std::string>().ends_with(" %")) << texts;
  for (const auto& statistic : commissioning::kStepStatistics) {
    const std::string text = texts[statistic.key].get<std::string>();
    EXPECT_FALSE(text.empty() || text.back() == ' ') << statistic.key << ": \"" << text << '"';
  }

  // Read by a person, each statistic is named as on the plot.
  const CliRun read = runCliProcess(
      {"step", "--motor", "2", "--size", "1000", "--time", "500", "--one-direction", "yes", "--yes"},
      bench.devices());
  ASSERT_EQ(read.exitStatus, 0) << read.err;
  for (const auto& statistic : commissioning::kStepStatistics)
    EXPECT_NE(("\n" + read.out).find(std::string("\n") + statistic.name + ": "), std::string::npos)
        << statistic.name << " in\n"
        << read.out;
}

TEST(CliScript, OpenLoopShowsTheSpeedTheAmplifierGivesAndInvertingTheDecodeTurnsItAround) {
  SimulatedBench bench(plant("sim/plants/dc_brush.json"), "8");
  const json forward = bench.run({"open-loop", "--motor", "2", "--magnitude", "5", "--time", "500", "--yes"});
  ASSERT_EQ(forward["results"]["series"].size(), 2u);
  const json& command = forward["results"]["series"][0];
  const json& velocity = forward["results"]["series"][1];
  EXPECT_EQ(velocity["unit"], "cts/ms");
  EXPECT_DOUBLE_EQ(command["maximum"].get<double>(), 1638);  // 5 % of full output
  // 20000 cts/s^2 per output unit against 10/s of viscous friction and 2 units of Coulomb friction, after
  // five time constants: (1638 - 2) x 20000 / 10 cts/s.
  EXPECT_NEAR(velocity["maximum"].get<double>(), 1636.0 * 20000 / 10 / 1000, 0.02 * 3272);
  EXPECT_FALSE(forward["results"]["warning"].get<bool>());

  const json inverted = bench.run({"invert-decode", "--channel", "2"});
  EXPECT_EQ(inverted["results"]["variable"], "I905");
  EXPECT_EQ(inverted["results"]["value"], "3");
  const json backward =
      bench.run({"open-loop", "--motor", "2", "--magnitude", "5", "--time", "500", "--yes"});
  // Counting backwards now, the positive command shows as falling velocity first.
  EXPECT_TRUE(backward["results"]["warning"].get<bool>()) << backward.dump();
}

TEST(CliScript, CurrentProtectionWritesTheThreeLimits) {
  SimulatedBench bench(plant("sim/plants/dc_brush.json"), "8");
  const json result =
      bench.run({"current-protection", "--motor", "2", "--max-output-volts", "10", "--instantaneous-amps",
                 "10", "--continuous-amps", "5", "--max-time", "2", "--yes"});
  EXPECT_EQ(result["results"]["ix69"], 32767);
  EXPECT_EQ(result["results"]["ix57"], 16384);
  EXPECT_EQ(bench.query("I269"), 32767);
  EXPECT_EQ(bench.query("I257"), 16384);
  EXPECT_EQ(bench.query("I258"), result["results"]["ix58"].get<double>());
}

TEST(CliScript, EntriesOutsideTheirRangeSendNothing) {
  SimulatedBench bench(plant("sim/plants/input_offset.json"), "8");
  const std::string broken = writeTempFile("broken.json", "{not json");
  for (const auto& arguments : std::vector<std::vector<std::string>>{
           {"six-step", "--magnitude-option", "7"},
           {"calibrate-offset", "--step", "abc"},
           {"calibrate-offset", "--limit", "9"},
           {"commutation-size", "--state", broken, "--counts-per-rev", "2500"},
           {"autotune", "--mode", "sideways"},
           {"autotune", "--integral", "maybe"},
           {"step", "--one-direction", "perhaps"},
           {"open-loop", "--magnitude", "150"},
           {"invert-decode", "--channel", "17"}}) {
    const json result = bench.run(arguments, 2);
    EXPECT_EQ(result["status"], "bad input") << arguments[0] << " " << arguments[1];
    EXPECT_EQ(result["sent"], json::array()) << arguments[0] << " " << arguments[1];
  }
}

TEST(CliScript, AQuestionWithoutAnAnswerEndsTheCommandBeforeItMoves) {
  SimulatedBench bench(plant("tests/commissioning_sim/plants/brushless_6pole_reversed.json"), "8");
  // Above 10 % the six-step test asks first.
  const json result = bench.run({"six-step", "--magnitude", "15"}, 6);
  EXPECT_EQ(result["status"], "unanswered question");
  EXPECT_EQ(result["sent"], json::array());
}

// Ctrl+C while the six-step test drives the motor: every motor is killed, and the test ends its own way,
// which gives the motors it switched off their activation back.
TEST(CliScript, CtrlCDuringSixStepKillsTheMotorsAndPutsTheOthersBack) {
  SimulatedBench bench(plant("tests/commissioning_sim/plants/brushless_6pole_reversed.json"), "1");
  bench.run({"send", "I102=$C002", "I300=1 I301=0 I500=1"});
  const double motor2 = bench.query("I200");
  RunningCli sixStep({"six-step", "--magnitude-option", "4", "--step-time", "3000", "--yes", "--json"},
                     bench.devices());
  // The test has begun once it has switched the other motors off.
  bool begun = false;
  for (int tries = 0; tries < 600 && !begun; ++tries) {
    begun = bench.look("I300") == 0.0;
    if (!begun) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(begun);
  sixStep.interrupt();
  const CliRun run = sixStep.finish();
  ASSERT_EQ(run.exitStatus, 130) << run.out << run.err;
  const json result = json::parse(run.out);
  EXPECT_EQ(result["status"], "interrupted");
  const auto& sent = result["sent"];
  EXPECT_NE(std::find(sent.begin(), sent.end(), "^K"), sent.end()) << sent.dump();
  EXPECT_EQ(bench.query("I300"), 1);
  EXPECT_EQ(bench.query("I500"), 1);
  EXPECT_EQ(bench.query("I200"), motor2);
}

// Ctrl+C during a long open-loop move: every motor is killed and the test stops the way its window's Cancel
// does (the motor killed, its settings back).
TEST(CliScript, CtrlCDuringALongOpenLoopMoveKillsTheMotor) {
  SimulatedBench bench(plant("sim/plants/dc_brush.json"), "1");
  const CliRun run = bench.interruptOnceMoving({"open-loop", "--motor", "2", "--magnitude", "5", "--time",
                                                "3000", "--repetitions", "5", "--yes", "--json"},
                                               2);
  ASSERT_EQ(run.exitStatus, 130) << run.out << run.err;
  const json result = json::parse(run.out);
  EXPECT_EQ(result["results"]["outcome"], "cancelled");
  const auto& sent = result["sent"];
  const auto kill = std::find(sent.begin(), sent.end(), "^K");
  ASSERT_NE(kill, sent.end()) << sent.dump();
  // The test's own way out follows: its program told to stop, the motor killed, the activations put back.
  EXPECT_NE(std::find(kill, sent.end(), "P996=999 #2k"), sent.end()) << sent.dump();
  EXPECT_NE(std::find(kill, sent.end(), "I100 =  1"), sent.end()) << sent.dump();
}

TEST(CliScript, AControllerThatDiedIsALinkFailure) {
  SimulatedBench bench(plant("sim/plants/input_offset.json"), "8");
  bench.sim().kill();
  const json result = bench.run({"info"}, 4);
  EXPECT_EQ(result["status"], "link failure");
}

}  // namespace
}  // namespace kelvane::cli::process_test
