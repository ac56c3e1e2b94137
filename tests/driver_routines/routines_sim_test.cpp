// The routines end to end on the simulated controller's deterministic core: what each program makes the
// motor do, what it gathers, how it ends, and that it ends safely when the motor cannot move.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "gather_upload.h"
#include "routines.h"
#include "sim_port.h"
#include "vexalink_routines.h"

namespace kelvane::driver {
namespace {

using testing::SimPort;

// 3713707 / 8388608 is about 0.4427 ms. It turns milliseconds into servo cycles and sample counts
// throughout this file.
constexpr double kServoMs = 3713707 / 8388608.0;  // factory servo period
constexpr double kPositionUnits = 3072;           // 32 x Ix08: gathered positions per count
constexpr double kOutputUnits = 256;              // gathered output word per output unit

// Truncates, then adds one. For example, 30 ms is 67.77 cycles, which gives 68.
long long cyclesFor(double ms) {
  return static_cast<long long>(ms / kServoMs) + 1;
}

// Points the simulated controller at a plant description in the routine plant folder. A default
// ControllerConfig uses the factory plant instead.
sim::ControllerConfig plant(const std::string& file) {
  sim::ControllerConfig config;
  config.plantFile = std::string(KELVANE_ROUTINE_PLANTS) + "/" + file;
  return config;
}

// Runs the simulator until the program reports that it has finished, within limitCycles, then
// uploads three sources. When the run or upload fails, it records the failure and returns an empty
// record rather than stopping the test.
GatherRecord finishAndUpload(SimPort& port, long long limitCycles) {
  EXPECT_GE(port.runUntilFinished(limitCycles, 5), 0) << "the program never set P996 = 123";
  const auto record = uploadGather(port, 3);
  EXPECT_TRUE(record);
  return record ? *record : GatherRecord{};
}

// Divides each raw gathered word by units, giving counts for positions or output units for the
// output word.
std::vector<double> scaled(const std::vector<double>& raw, double units) {
  std::vector<double> out;
  for (double v : raw) out.push_back(v / units);
  return out;
}

// One closed-loop move: bidirectional adds the way back, and parabolic replaces the step with a
// smooth profile.
struct MoveCase {
  const char* name;
  bool bidirectional, parabolic;
};
// Lets gtest print the case by its name in failure messages.
void PrintTo(const MoveCase& c, std::ostream* os) {
  *os << c.name;
}

class ClosedLoopMoves : public ::testing::TestWithParam<MoveCase> {};

TEST_P(ClosedLoopMoves, ActualPositionFollowsTheCommandedMove) {
  const auto [name, bidirectional, parabolic] = GetParam();
  SimPort port;
  const int size = 1000, timeMs = 300;  // within the factory following error limit
  ASSERT_EQ(startClosedLoopMove(port, {1, 0, size, timeMs, bidirectional, parabolic}), VEXA_ROUTINE_STARTED);
  // 300 ms / 0.4427 ms gives about 678 samples per leg.
  const double legSamples = timeMs / kServoMs;
  // Three legs of cycles give both the one-leg and the two-leg moves room to finish.
  const auto record = finishAndUpload(port, static_cast<long long>(3 * legSamples));
  ASSERT_EQ(record.sources.size(), 3u);
  const double n = static_cast<double>(record.sampleCount());
  EXPECT_NEAR(n, (bidirectional ? 2 : 1) * legSamples, 12) << "one sample per servo cycle, the move's length";

  const auto command = scaled(record.sources[0], kPositionUnits);
  const auto actual = scaled(record.sources[1], kPositionUnits);
  // Two samples before the first leg ends, so the index still lies on the way out even when a way
  // back follows.
  const std::size_t endOfWayOut = static_cast<std::size_t>(legSamples) - 2;
  EXPECT_NEAR(command[endOfWayOut] - command[0], size, 1) << "the way out";
  // The actual position only needs to be within 5 %, which is 50 of the 1000 counts.
  EXPECT_NEAR(actual[endOfWayOut] - actual[0], size, 0.05 * size) << "the motor followed";
  // A move and back ends where it started. A one-way move ends size counts away.
  const double back = bidirectional ? 0 : size;
  EXPECT_NEAR(command.back() - command[0], back, 1);
  EXPECT_NEAR(actual.back() - actual[0], back, 0.05 * size);

  if (parabolic) {
    // s(u) = 3u^2 - 2u^3 has the velocity 6u(1 - u) size / time: a parabola peaking at 1.5 size / time.
    std::vector<std::int32_t> velocity;
    // DifferentiateTheData works in place on int32 counts, so the commanded positions are rounded
    // first. With i19 = 1 and the factory I10, each sample is one servo cycle and the result is in
    // counts per ms.
    for (double c : command) velocity.push_back(static_cast<std::int32_t>(std::lround(c)));
    std::int32_t lo = 0, hi = 0;
    DifferentiateTheData(velocity.data(), static_cast<std::int32_t>(velocity.size()), 3713707, 1, &lo, &hi);
    for (double u : {0.25, 0.5, 0.75}) {
      const auto k = static_cast<std::size_t>(u * legSamples);
      // For example, at u = 0.5 the velocity is 6 * 0.5 * 0.5 * 1000 / 300 = 5 counts per ms, and
      // at u = 0.25 or 0.75 it is 3.75.
      EXPECT_NEAR(velocity[k], 6 * u * (1 - u) * size / timeMs, 1.0) << "u = " << u;
    }
    EXPECT_NEAR(hi, 1.5 * size / timeMs, 1.0);
    // The way back runs the same parabola negated, so its lowest velocity is -5. A one-way move
    // never goes below 0.
    EXPECT_NEAR(lo, bidirectional ? -1.5 * size / timeMs : 0, 1.0);
  } else {
    EXPECT_NEAR(command[1] - command[0], size, 1) << "a step is all there at once";
  }
}

// The four combinations. The lambda names each instance after its case, for example
// Moves/ClosedLoopMoves.ActualPositionFollowsTheCommandedMove/parabolic.
INSTANTIATE_TEST_SUITE_P(Moves, ClosedLoopMoves,
                         ::testing::Values(MoveCase{"step", false, false},
                                           MoveCase{"step_and_back", true, false},
                                           MoveCase{"parabolic", false, true},
                                           MoveCase{"parabolic_and_back", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Sends motor 2 toward 500 before the move so the two motors start apart. Each motor must then end
// about 800 counts from where it stood, within 40.
TEST(GantryMove, BothMotorsTakeTheMoveFromWhereEachStands) {
  SimPort port;
  ASSERT_TRUE(port.exchange("#2J/"));
  ASSERT_TRUE(port.exchange("#2J=500"));
  port.controller().advance(3000);
  const double secondStart = port.value("#2P");
  ASSERT_GT(secondStart, 400) << "motor 2 stands elsewhere before the move";
  // Motors 1 and 2 make a one-way parabolic move of 800 counts in 200 ms.
  ASSERT_EQ(startClosedLoopMove(port, {1, 2, 800, 200, false, true}), VEXA_ROUTINE_STARTED);
  finishAndUpload(port, 2000);
  EXPECT_NEAR(port.value("#1P"), 800, 40);
  EXPECT_NEAR(port.value("#2P") - secondStart, 800, 40);
}

// Runs a 1000-count step of 250 ms and turns the actual positions into whole counts relative to
// the first sample. It returns the six text fields that CalculateStepStatistics fills.
std::vector<std::string> statisticsOfStep(bool bidirectional) {
  SimPort port;
  EXPECT_EQ(startClosedLoopMove(port, {1, 0, 1000, 250, bidirectional, false}), VEXA_ROUTINE_STARTED);
  const auto record = finishAndUpload(port, 2000);
  std::vector<std::int32_t> relative;
  for (double v : record.sources[1])
    relative.push_back(static_cast<std::int32_t>(std::lround((v - record.sources[1][0]) / kPositionUnits)));
  // Six text buffers of 21 chars, one for each statistic the routine writes.
  char t[6][21];
  CalculateStepStatistics(relative.data(), static_cast<std::int32_t>(relative.size()), 1000, 3713707,
                          record.period, t[0], t[1], t[2], t[3], t[4], t[5]);
  return {t[0], t[1], t[2], t[3], t[4], t[5]};
}

TEST(StepStatisticsOnTheController, WayBackDoesNotChangeTheOutwardStatistics) {
  const auto oneWay = statisticsOfStep(false);
  const auto andBack = statisticsOfStep(true);
  // The fields are compared as text, so the statistics of the way out must format identically with
  // or without a way back.
  EXPECT_EQ(oneWay, andBack);
  EXPECT_GT(std::stod(oneWay[3]), 5.0) << "the factory loop overshoots: " << oneWay[3];
}

TEST(OpenLoopTest, VelocityFollowsTheSquareWave) {
  SimPort port;
  const int magnitude = 2, timeMs = 60, repetitions = 2;
  ASSERT_EQ(startOpenLoopTest(port, 1, magnitude, timeMs, repetitions), VEXA_ROUTINE_STARTED);
  const auto record = finishAndUpload(port, 2000);
  ASSERT_EQ(record.period, 10) << "one sample every 10 servo cycles";
  // 60 ms at 10 cycles a sample gives about 13.55 samples per half-wave.
  const double halfSamples = timeMs / kServoMs / 10;
  EXPECT_NEAR(static_cast<double>(record.sampleCount()), 2 * repetitions * halfSamples, 3);
  const auto output = scaled(record.sources[2], kOutputUnits);
  const auto velocity = record.sources[1];
  // 2 % of 32767 is 655.34, which rounds to the 655 each half must hold.
  const double amplitude = std::round(32767 * magnitude / 100.0);
  for (int half = 0; half < 2 * repetitions; ++half) {
    const double sign = half % 2 == 0 ? 1 : -1;
    // Samples taken midway and 90 % through each half. The velocity must grow in the output's
    // direction between them.
    const auto mid = static_cast<std::size_t>((half + 0.5) * halfSamples);
    const auto late = static_cast<std::size_t>((half + 0.9) * halfSamples);
    EXPECT_EQ(output[mid], sign * amplitude) << "half " << half;
    EXPECT_GT(sign * (velocity[late] - velocity[mid]), 0) << "accelerating with the output, half " << half;
  }
  EXPECT_GT(velocity[static_cast<std::size_t>(0.9 * halfSamples)], 0) << "positive output, positive velocity";
  EXPECT_EQ(port.value("P1000"), 0);
}

// Sets I129 = 7 and I179 = -3 before the run, so the tests can check afterwards that the routine
// restores them.
void prepareSixStep(SimPort& port) {
  // What the six-step page does before it calls the routine.
  for (const char* line : {"I100=1 I101=1 I102=$C002", "I170=0 I171=0", "I129=7 I179=-3", "#1K", "P999=600"})
    ASSERT_TRUE(port.exchange(line)) << line;
}

TEST(SixStepTest, SixHeldVectorsStepASixthOfACommutationCycle) {
  SimPort port(plant("brushless_damped.json"));
  prepareSixStep(port);
  ASSERT_EQ(startSixStepTest(port, 1, 9), VEXA_ROUTINE_STARTED);
  double progress = 0;
  // Advances 100 cycles at a time, up to 20000 cycles, until P998 reaches 10. On the way it checks
  // that P998 never falls.
  for (int k = 0; k < 200 && port.value("P998") < 10; ++k) {
    port.controller().advance(100);
    EXPECT_GE(port.value("P998"), progress) << "progress only counts up";
    progress = port.value("P998");
  }
  std::int32_t steps[6];
  ASSERT_EQ(readSixStepResults(port, steps), 1);
  // 8000 / 4 / 6 is about 333 counts for each held vector, within 10.
  for (std::int32_t s : steps) EXPECT_NEAR(s, 8000 / 4 / 6.0, 10) << "2000 counts per cycle, 8 poles";
  EXPECT_EQ(port.value("I129"), 7) << "phase offsets handed back";
  EXPECT_EQ(port.value("I179"), -3);
}

TEST(SixStepTest, CancelledRunReportsMinusFiveAndHandsTheOutputsBack) {
  SimPort port(plant("brushless_damped.json"));
  prepareSixStep(port);
  ASSERT_EQ(startSixStepTest(port, 1, 9), VEXA_ROUTINE_STARTED);
  // After 3000 cycles the test is still running. Writing 999 to P996 cancels it, which the routine
  // then reports as VEXA_ROUTINE_CANCELLED.
  port.controller().advance(3000);
  ASSERT_TRUE(port.exchange("P996=999"));
  port.controller().advance(10);
  std::int32_t steps[6];
  EXPECT_EQ(readSixStepResults(port, steps), VEXA_ROUTINE_CANCELLED);
  EXPECT_EQ(port.value("I129"), 7);
  EXPECT_EQ(port.value("I179"), -3);
  const double before = port.value("P998");
  // 20000 more cycles with P998 unchanged show that the program no longer runs.
  port.controller().advance(20000);
  EXPECT_EQ(port.value("P998"), before) << "the program stopped";
  EXPECT_EQ(port.value("P996"), 999) << "the cancel stays visible";
}

TEST(SixStepTest, ActiveEndSwitchStopsTheTestAsACancel) {
  SimPort port(plant("on_positive_limit.json"));
  ASSERT_TRUE(port.exchange("P999=100 I129=7 I179=-3"));
  ASSERT_EQ(startSixStepTest(port, 1, 5), VEXA_ROUTINE_STARTED);
  // A plant that stands on its positive limit must end the test within 20 cycles, with P998
  // already at 10.
  port.controller().advance(20);
  std::int32_t steps[6];
  EXPECT_EQ(readSixStepResults(port, steps), VEXA_ROUTINE_CANCELLED);
  EXPECT_EQ(port.value("I129"), 7) << "output offsets handed back";
  EXPECT_EQ(port.value("P998"), 10);
}

// One run of the tuning window: its commands before the enable, the wait, and the upload.
struct TuningRun {
  // Motor 1 position in counts, read before the commands are sent and again after the run ends.
  double startCts = 0;
  double endCts = 0;
  GatherRecord record;
};

// Sends the command lines in this order: travel limit, time and excitation into P1023, P1022 and
// P1020, the run request P1019=1, a freshly defined gather, then PLC 31 enabled. It then waits for
// the end and uploads three sources.
TuningRun tuningRun(SimPort& port, int excitation, int timeMs, int maxTravelCts) {
  TuningRun run;
  run.startCts = port.value("#1P");
  // The travel limit is scaled by I108*32, the same factor the gathered positions use, so the PLC
  // can compare it with raw positions.
  for (const std::string& line :
       {"P1023=" + std::to_string(maxTravelCts) + "*I108*32", "P1022=" + std::to_string(timeMs),
        "P1020=" + std::to_string(excitation), std::string("P1019=1"), std::string("I48=0 I45=0"),
        std::string("ENDG"), std::string("ENDG"), std::string("DEF GAT"), std::string("GAT"),
        std::string("ENDG"), std::string("DEF GAT"), std::string("I5=2 I19=1 P996=-1"),
        std::string("M1016=M1017"), std::string("#1o0 ENA PLC 31")})
    EXPECT_TRUE(port.exchange(line)) << line;
  // Allows 100 times the excitation's cycles plus 20000 cycles before counting the run as hung.
  EXPECT_GE(port.runUntilFinished(100 * cyclesFor(timeMs) + 20000, 5), 0) << "the run never ended";
  run.endCts = port.value("#1P");
  const auto record = uploadGather(port, 3);
  EXPECT_TRUE(record);
  if (record) run.record = *record;
  return run;
}

TEST(AutoTuningPlc, OneExcitationPerEnableEndedByTimeOrTravel) {
  SimPort port;
  ASSERT_EQ(downloadAutoTuning(port, 1, 0, true, false), VEXA_ROUTINE_STARTED);
  ASSERT_TRUE(port.exchange("#1J/"));
  port.controller().advance(100);

  // Time-limited: 30 ms of a small output, far from the travel limit; one sample per servo cycle.
  // Torque mode gathers the braking (the reverse output until the motion turns) too.
  const TuningRun timed = tuningRun(port, 327, 30, 50000);
  const auto& p = timed.record.sources[0];
  EXPECT_GT(p.back(), p.front()) << "a positive excitation moves forwards";
  std::size_t pushed = 0, braked = 0;
  for (double out : timed.record.sources[2]) {
    // Each gathered output must be 327 in magnitude, which is 327 * 256 raw.
    EXPECT_EQ(std::fabs(out / kOutputUnits), 327) << "one excitation, held, then reversed";
    (out > 0 ? pushed : braked) += 1;
    if (out > 0) {
      EXPECT_EQ(braked, 0u) << "the push comes first";
    }
  }
  // 30 ms / 0.4427 ms gives about 68 pushing samples.
  EXPECT_NEAR(static_cast<double>(pushed), 30 / kServoMs, 3)
      << "gathered exactly while the excitation lasted";
  EXPECT_GT(braked, 0u);
  EXPECT_LE(braked, pushed + 3) << "braking never takes longer than the push";
  EXPECT_NEAR(timed.endCts, timed.startCts, 50) << "jogged back (the factory loop has no integral action)";
  // The PLC clears the run request once the run is over.
  EXPECT_EQ(port.value("P1019"), 0);

  // Travel-limited, the other way: the excitation stops once the motor is 2000 counts away.
  const TuningRun far = tuningRun(port, -1638, 500, 2000);
  const auto& q = far.record.sources[0];
  // Measured first sample minus last, because a negative excitation moves the motor backwards.
  const double travel = (q.front() - q.back()) / kPositionUnits;
  // The record holds the push (to 2000 counts, and what a PLC scan at full speed adds) and the braking, which
  // is never longer than the push.
  EXPECT_GE(travel, 2000);
  // Twice 2000 plus 10 %, since the braking can cover as much ground as the push.
  EXPECT_LE(travel, 2 * 2000 * 1.1);
  // 500 ms would be about 1129 samples. Fewer than a quarter of that, 282, shows that the travel
  // limit ended the run.
  EXPECT_LT(static_cast<double>(far.record.sampleCount()), 500 / kServoMs / 4) << "ended by the travel";
  EXPECT_NEAR(far.endCts, far.startCts, 50);

  // An enable without a run request ends at once and moves nothing.
  ASSERT_TRUE(port.exchange("P996=-1 P1019=0"));
  const double before = port.value("#1P");
  ASSERT_TRUE(port.exchange("#1o0 ENA PLC 31"));
  // A result of 5 or less shows that the program ended almost at once.
  EXPECT_LE(port.runUntilFinished(50, 1), 5);
  EXPECT_NEAR(port.value("#1P"), before, 5);
}

TEST(AutoTuningPlc, VelocityModeRecordEndsAtTheExcitationsSteadySpeed) {
  SimPort port(plant("velocity_amplifier.json"));
  ASSERT_EQ(downloadAutoTuning(port, 1, 0, false, true), VEXA_ROUTINE_STARTED);
  const int excitation = 3277;
  const TuningRun run = tuningRun(port, excitation, 100, 50000);
  const auto& p = run.record.sources[0];
  ASSERT_GT(p.size(), 200u);
  // The identification reads the speed from the last samples and the time constant from where the speed
  // passes 63 % of it: both need the record to end while the excitation still drives the motor.
  const double steady = 30.0 * excitation * kServoMs / 1000;  // [cts per sample]
  const double last = (p[p.size() - 1] - p[p.size() - 2]) / kPositionUnits;
  EXPECT_NEAR(last, steady, 0.03 * steady);
  // k63 becomes the first sample whose step exceeds 63 % of the last step. A 10 ms time constant
  // puts it near 10 / 0.4427, about 22.6 samples.
  std::size_t k63 = 1;
  while (k63 < p.size() && (p[k63] - p[k63 - 1]) / kPositionUnits <= 0.63 * last) ++k63;
  EXPECT_NEAR(static_cast<double>(k63), 10.0 / kServoMs, 3) << "a 10 ms time constant";
  EXPECT_EQ(port.value("P1019"), 0);
}

// Passes lines to the simulator but refuses one, as a controller refuses a line it cannot take.
class RefusingOneLine : public CommandPort {
 public:
  // Refuses only a line exactly equal to m_refused. Every other line goes to the simulator
  // unchanged.
  RefusingOneLine(SimPort& sim, std::string refused) : m_sim(sim), m_refused(std::move(refused)) {}
  std::optional<std::vector<std::string>> exchange(std::string_view line) override {
    if (line == m_refused) return std::nullopt;
    return m_sim.exchange(line);
  }

 private:
  SimPort& m_sim;
  std::string m_refused;
};

TEST(RefusedDownload, LeavesNoBufferOpenAndNoHalfProgram) {
  SimPort sim;
  RefusingOneLine port(sim, "P1002=M1000-P1001");  // the first line inside PLC 31
  ASSERT_EQ(startClosedLoopMove(port, {1, 0, 1000, 100, false, false}), VEXA_ROUTINE_REFUSED);
  // If the routine had left a program buffer open, P1=5 would be stored as a program line and P1
  // would not change.
  ASSERT_TRUE(sim.exchange("P1=5")) << "the next command is a command again, not a program line";
  EXPECT_EQ(sim.value("P1"), 5);
  const auto listing = sim.controller().execute("LIST PLC 31");
  // An empty listing shows that none of PLC 31 was kept.
  EXPECT_TRUE(listing.lines.empty()) << listing.lines.front();
}

struct SafetyCase {
  const char* name;
  const char* plantFile;  // empty: the factory plant
  const char* before;     // what the technician left the motor in
};
void PrintTo(const SafetyCase& c, std::ostream* os) {
  *os << c.name;
}

class RoutinesWhenTheMotorCannotMove : public ::testing::TestWithParam<SafetyCase> {};

TEST_P(RoutinesWhenTheMotorCannotMove, ProgramStillEndsAndTheMotorStaysPut) {
  const auto& c = GetParam();
  // Each routine gets a fresh port, so one routine's end state cannot affect the next.
  for (int routine = 0; routine < 3; ++routine) {
    // An empty plantFile selects the default config, which is the factory plant.
    SimPort port(*c.plantFile ? plant(c.plantFile) : sim::ControllerConfig{});
    ASSERT_TRUE(port.exchange(c.before));
    port.controller().advance(100);
    const double start = port.value("#1P");
    ASSERT_TRUE(port.exchange("P999=100"));
    const int started = routine == 0   ? startClosedLoopMove(port, {1, 0, 1000, 100, false, false})
                        : routine == 1 ? startOpenLoopTest(port, 1, 5, 50, 1)
                                       : startSixStepTest(port, 1, 5);
    ASSERT_EQ(started, VEXA_ROUTINE_STARTED) << c.name << " routine " << routine;
    EXPECT_GE(port.runUntilFinished(5000, 5, true), 0) << c.name << " routine " << routine << " never ended";
    // Every case must end. Only the limit and fault plants also check that motor 1 moved no more
    // than 5 counts forward.
    if (std::string(c.name) != "killed") {
      EXPECT_LE(port.value("#1P") - start, 5) << c.name << " routine " << routine << ": moved into the fault";
    }
  }
}

// Every case starts with motor 1 killed by #1K. The on_positive_limit and amplifier_fault cases
// also load a plant of that name.
INSTANTIATE_TEST_SUITE_P(Conditions, RoutinesWhenTheMotorCannotMove,
                         ::testing::Values(SafetyCase{"killed", "", "#1K"},
                                           SafetyCase{"on_positive_limit", "on_positive_limit.json", "#1K"},
                                           SafetyCase{"amplifier_fault", "amplifier_fault.json", "#1K"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvane::driver
