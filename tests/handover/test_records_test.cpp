// Which runs of a commissioning test become records of the session's history, and how they read: a run
// that never drove the motor leaves none; one that failed or was stopped is kept as not passed with why; a
// passed one carries the figures and plot the window showed.
#include "handover/test_records.h"

#include <gtest/gtest.h>

#include <complex>

namespace kelvane::handover {
namespace {

using commissioning::OpenLoopTest;
using commissioning::PhasingFailure;

// Describes what one run should give: no record, or a record with its pass flag and a fragment of
// its verdict.
struct Expect {
  bool recorded;
  bool passed;
  const char* verdictPart;  // a part of the verdict the user reads
};

// SCOPED_TRACE names the failing case. The fields are checked only after a record was expected and
// found.
void check(const MaybeRecord& record, const Expect& expect, const std::string& name) {
  SCOPED_TRACE(name);
  ASSERT_EQ(record.has_value(), expect.recorded);
  if (!record) return;
  EXPECT_EQ(record->passed, expect.passed);
  EXPECT_NE(record->verdict.find(expect.verdictPart), std::string::npos) << record->verdict;
}

TEST(TestRecords, PhasingIsKeptOnceTheHoldBegan) {
  // The first entry is the current in percent of full output, as the record's first input shows
  // below.
  const commissioning::PhasingEntries entries{"10", "2"};
  // Each case gives whether the motor phased and why it failed. A run that stopped before the
  // hold, with no failure named, leaves no record.
  const std::vector<std::tuple<const char*, bool, PhasingFailure, Expect>> cases = {
      {"refused before the hold", false, PhasingFailure::None, {false, false, ""}},
      {"phased", true, PhasingFailure::None, {true, true, "phased"}},
      {"killed during the hold", false, PhasingFailure::Stopped, {true, false, "Stopped"}},
      {"amplifier fault", false, PhasingFailure::AmplifierFault, {true, false, "amplifier faulted"}},
      {"kill refused", false, PhasingFailure::KillRefused, {true, false, "did not take the kill"}},
  };
  for (const auto& [name, phased, failure, expect] : cases)
    check(phasingRecord(entries, phased, failure), expect, name);
  // A passing phasing record keeps the user's entries as labelled inputs.
  const auto record = phasingRecord(entries, true, PhasingFailure::None);
  EXPECT_EQ(record->kind, kind::kPhasing);
  EXPECT_EQ(record->inputs.at(0), (history::Setting{"Current (% of full output)", "10"}));
}

// Builds a four-sample plot: a command that reverses sign, and a velocity that peaks at 40.5 and
// dips to -40.
commissioning::PlotModel openLoopPlot(bool movedForward) {
  commissioning::PlotModel model;
  model.chart.series = {
      {"Command", {1638, 1638, -1638, -1638}, {}, commissioning::ValueAxisSide::Right, "bits"},
      {"Velocity", {0, 40.5, 2, -40}, {}, commissioning::ValueAxisSide::Left, "cts/ms"}};
  // The bottom title carries the decoding verdict, which the record copies into its own verdict.
  model.chart.titles[commissioning::kBottomTitle] = movedForward ? "DECODING CORRECTLY" : "REVERSED";
  model.panels.openLoop = movedForward;
  return model;
}

TEST(TestRecords, AnOpenLoopTestIsKeptWithItsVerdictAndPlotWhenItRan) {
  const commissioning::OpenLoopEntries entries{"2", "100", "10"};
  const auto forward = openLoopPlot(true);
  const auto reversed = openLoopPlot(false);
  // Refused, no-motion and no-controller outcomes never drove the motor and leave no record. The
  // other outcomes are kept.
  const std::vector<std::tuple<const char*, OpenLoopTest::Outcome, const commissioning::PlotModel*, Expect>>
      cases = {
          {"entries refused", OpenLoopTest::Outcome::Refused, nullptr, {false, false, ""}},
          {"fault before motion", OpenLoopTest::Outcome::NoMotion, nullptr, {false, false, ""}},
          {"no controller", OpenLoopTest::Outcome::NoController, nullptr, {false, false, ""}},
          {"cancelled", OpenLoopTest::Outcome::Cancelled, nullptr, {true, false, "Stopped"}},
          {"timed out", OpenLoopTest::Outcome::TimedOut, nullptr, {true, false, "never reported the end"}},
          {"plotted, nothing drawn", OpenLoopTest::Outcome::Plotted, nullptr, {true, false, "could not"}},
          {"moved forward", OpenLoopTest::Outcome::Plotted, &forward, {true, true, "DECODING CORRECTLY"}},
          {"moved backwards", OpenLoopTest::Outcome::Plotted, &reversed, {true, false, "REVERSED"}},
      };
  for (const auto& [name, outcome, model, expect] : cases)
    check(openLoopRecord(entries, outcome, model, 0.5), expect, name);

  // The 0.5 is the sample period that the time axis is built from.
  const auto record = openLoopRecord(entries, OpenLoopTest::Outcome::Plotted, &forward, 0.5);
  // The extreme figures come from the Velocity series: 40.5 and -40.
  EXPECT_EQ(history::figureValue(record->results, "Velocity maximum"), 40.5);
  EXPECT_EQ(history::figureValue(record->results, "Velocity minimum"), -40);
  // Four samples at a 0.5 ms period give times 0, 0.5, 1 and 1.5.
  EXPECT_EQ(record->xAxis, (history::Trace{"Time", "ms", {0, 0.5, 1, 1.5}}));
  ASSERT_EQ(record->traces.size(), 2u);
  // Each series becomes a trace with its own name and unit; the second one is Velocity.
  EXPECT_EQ(record->traces[1], (history::Trace{"Velocity", "cts/ms", {0, 40.5, 2, -40}}));
}

TEST(TestRecords, AnOffsetCalibrationIsPassedOnlyWhenTheOffsetWasFoundAndNothingStoppedIt) {
  // An empty offset means none was found: Ix29 stays "0" and nothing is added. The second argument
  // marks a limit reached.
  auto state = [](std::string found, bool limit) {
    commissioning::TaskFormState s;
    s.offsetFound = std::move(found);
    s.ix29After = s.offsetFound.empty() ? "0" : "-212";
    s.offsetAdded = !s.offsetFound.empty();
    s.limitReached = limit;
    return std::optional<commissioning::TaskFormState>(s);
  };
  const std::optional<commissioning::TaskFormState> none;
  const auto found = state("-212", false);
  const auto limit = state("", true);
  // After the two entries, each run holds the form state, a lost-link flag and a stopped flag. A
  // missing state with no lost link means the entries were refused.
  const std::vector<std::tuple<const char*, OffsetCalibrationRun, Expect>> cases = {
      {"entries refused", {"0.01", "1", &none, false, false}, {false, false, ""}},
      {"link lost before the program", {"0.01", "1", &none, true, false}, {true, false, "stopped answering"}},
      {"found and added", {"0.01", "1", &found, false, false}, {true, true, "added to Ix29"}},
      {"found, then killed", {"0.01", "1", &found, false, true}, {true, false, "Stopped"}},
      {"voltage limit", {"0.01", "1", &limit, false, false}, {true, false, "voltage limit"}},
  };
  // A found offset passes only when neither flag is set; reaching the voltage limit fails even
  // though the program ran.
  for (const auto& [name, run, expect] : cases) check(offsetCalibrationRecord(run), expect, name);
  const auto record = offsetCalibrationRecord({"0.01", "1", &found, false, false});
  // The offset text "-212" becomes a numeric figure with its unit.
  EXPECT_EQ(record->results.at(0), (history::Figure{"Offset found (P3)", -212, "output units"}));
}

TEST(TestRecords, AFrequencyResponseIsKeptWithItsResponseWhenItRan) {
  tuning::SweepSettings settings;
  using Code = tuning::SweepCode;
  // These codes mean the sweep never excited the motor, so no record is made.
  for (const Code code : {Code::BadSettings, Code::NoDevice, Code::Refused}) {
    tuning::SweepOutcome outcome;
    outcome.code = code;
    EXPECT_FALSE(frequencyResponseRecord(settings, outcome)) << static_cast<int>(code);
  }
  tuning::SweepOutcome stopped;
  stopped.code = Code::Stopped;
  stopped.message = "Stopped.";
  // A stop after the sweep began is kept as not passed.
  check(frequencyResponseRecord(settings, stopped), {true, false, "Stopped"}, "stopped");

  tuning::SweepOutcome done;
  done.code = Code::Completed;
  done.amplitude = 300;
  for (const double hz : {10.0, 20.0, 40.0}) {
    done.response.frequencyHz.push_back(hz);
    // A magnitude of 100/f² makes each doubling of frequency lose a factor of four.
    done.response.response.push_back(std::polar(100.0 / (hz * hz), -3.14159));  // an inertia: -40 dB/decade
    done.response.coherence.push_back(1.0);
  }
  const auto record = frequencyResponseRecord(settings, done);
  ASSERT_TRUE(record);
  EXPECT_TRUE(record->passed);
  EXPECT_EQ(record->xAxis.values, (std::vector<double>{10, 20, 40}));
  ASSERT_EQ(record->traces.size(), 2u);
  EXPECT_EQ(record->traces[0].name, "Magnitude");
  EXPECT_NEAR(record->traces[0].values[0], 0.0, 1e-9);  // 100 / 10^2 = 1: 0 dB
  // From 10 Hz to 20 Hz the magnitude drops from 1 to 0.25, and 20·log10(0.25) ≈ -12.04 dB.
  EXPECT_NEAR(record->traces[0].values[1] - record->traces[0].values[0], -12.04, 0.01);
  // The sweep amplitude is kept as the Excitation figure.
  EXPECT_EQ(history::figureValue(record->results, "Excitation"), 300);
}

}  // namespace
}  // namespace kelvane::handover
