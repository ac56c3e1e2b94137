// The checks of Begin and Auto-Tune Again, the lines one run sends, and the procedure around the runs, on a
// scripted driver.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "commissioning/gathered_data.h"
#include "commissioning/gathered_data_upload.h"
#include "fake_driver.h"
#include "link/controller_link.h"
#include "manual_waiter.h"
#include "run_end_checks.h"
#include "scripted_dialogs.h"
#include "tuning/auto_tuning.h"
#include "tuning/tuning_texts.h"

namespace kelvane::tuning {
namespace {

using testing::QuestionKind;
namespace answer = link::answer;

// Upload that hands out the record of a pure inertia (K = 20000 cts/s^2 per output unit) under the last
// excitation sent, its speed rise until the push's travel limit.
class ScriptedGather : public commissioning::GatherReader {
 public:
  static constexpr double kServoS = 3713707 / 8388608.0 / 1000.0;
  double excitation = 0;  // [output units]
  double push = 4000;     // [cts]
  double origin = 0;      // [cts] where the motor stands
  bool deviceOpen() const override { return true; }
  int16_t readGatherPeriod() override { return 1; }
  int32_t readServoInterruptTime() override { return 3713707; }
  void flush() override {}
  int32_t collect(int32_t) override {
    return static_cast<int32_t>(std::ceil(std::sqrt(2 * push / (20000 * excitation)) / kServoS)) + 1;
  }
  void readSamples(int32_t source, int32_t count, double* out) override {
    for (int32_t i = 0; i < count; ++i)
      out[i] = source == 0 ? (origin + 0.5 * 20000 * excitation * (i * kServoS) * (i * kServoS)) * 3072 : 0.0;
  }
};

class AutoTuningChecks : public ::testing::Test {
 protected:
  AutoTuningChecks() {
    link.SetDeviceNumber(0);
    link.SetCurrentMotor(1);
    driver.iVariables = {{5, 10}, {10, 3713707}, {100, 1}, {108, 96}, {109, 96}, {160, 0}};
    driver.replies["%"] = "100\r";
    driver.replies["P996"] = "123\r";
    // The servo counter runs on between queries (the motor stands still); the record follows the excitation.
    driver.onCommand = [this](const std::string& line) {
      if (line == "M1000") driver.replies["M1000"] = std::to_string(m_counter += 1000) + "\r";
      if (line.rfind("P1020=", 0) == 0) gather.excitation = std::fabs(std::stod(line.substr(6)));
      if (line.rfind("P1023=", 0) == 0) gather.push = std::stod(line.substr(6));
    };
  }
  // The motor was killed, and after the kill only what the run puts back went out.
  void expectKilledAndNothingMovesAfter() {
    ASSERT_NE(std::find(driver.commands.begin(), driver.commands.end(), "#1k"), driver.commands.end());
    testing::expectNothingMovesAfter(driver, "#1k");
  }
  int64_t m_counter = 0;
  testing::FakeDriver driver;
  testing::ScriptedDialogs dialogs;
  testing::ManualWaiter waiter;
  link::ControllerLink link{driver, dialogs, waiter};
  ScriptedGather gather;
  commissioning::GatheredData data;
  AutoTuning tuning{link, gather, data};
};

TEST_F(AutoTuningChecks, FieldRangesOfBegin) {
  struct Case {
    const char* name;
    std::function<void(AutoTuneFields&)> set;
    const char* message;  // the "Bad Value" box, nullptr when the field passes
  };
  const std::vector<Case> cases = {
      {"bandwidth 0.1", [](auto& f) { f.bandwidth = "0.1"; }, nullptr},
      {"bandwidth 100", [](auto& f) { f.bandwidth = "100"; }, nullptr},
      {"bandwidth 0.09", [](auto& f) { f.bandwidth = "0.09"; }, texts::kBandwidthRange},
      {"bandwidth 100.1", [](auto& f) { f.bandwidth = "100.1"; }, texts::kBandwidthRange},
      {"bandwidth empty", [](auto& f) { f.bandwidth = ""; }, texts::kBandwidthRange},
      {"bandwidth blank inside", [](auto& f) { f.bandwidth = "1 0"; }, texts::kBandwidthRange},
      {"damping 0.39", [](auto& f) { f.damping = "0.39"; }, texts::kDampingRange},
      {"damping 2", [](auto& f) { f.damping = "2"; }, nullptr},
      {"magnitude 0.5", [](auto& f) { f.magnitude = "0.5"; }, texts::kMagnitudeRange},
      {"magnitude 10", [](auto& f) { f.magnitude = "10"; }, nullptr},
      {"time 0", [](auto& f) { f.dwellTime = "0"; }, texts::kExcitationTimeRange},
      {"time 30001", [](auto& f) { f.dwellTime = "30001"; }, texts::kExcitationTimeRange},
      {"min travel 100", [](auto& f) { f.minTravel = "100"; }, texts::kMinTravel},
      {"min travel 101", [](auto& f) { f.minTravel = "101"; }, nullptr},
      {"max travel empty", [](auto& f) { f.maxTravel = ""; }, texts::kMaxTravelNeeded},
      {"max travel = min", [](auto& f) { f.maxTravel = "400"; }, texts::kMaxBelowMin},
      {"iterations empty", [](auto& f) { f.iterations = " "; }, texts::kIterationsNeededBegin},
      {"iterations 100", [](auto& f) { f.iterations = "100"; }, nullptr},
      {"iterations 101", [](auto& f) { f.iterations = "101"; }, texts::kIterationsRange},
      {"iterations 0", [](auto& f) { f.iterations = "0"; }, texts::kIterationsRange},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakeDriver fake;  // no controller answers: a passing check goes on to the runs
    testing::ScriptedDialogs script;
    link::ControllerLink noDevice{fake, script, waiter};
    AutoTuning t{noDevice, gather, data};
    c.set(t.fields());
    if (c.message) script.answerMessage(answer::kOk, texts::kBadValue, c.message);
    t.begin();
    script.expectAllAnswered();
    EXPECT_EQ(script.questions().size(), c.message ? 1u : 0u);
  }
}

TEST_F(AutoTuningChecks, MagnitudeAboveTenAsksAndANonNumberIsAFormatError) {
  tuning.fields().magnitude = "10.5";
  dialogs.answerMessage(answer::kNo, texts::kWarning, texts::kMagnitudeAbove10Begin);
  tuning.begin();
  EXPECT_TRUE(driver.callsTo("DownloadAutoTuningPLC").empty());
  dialogs.answerMessage(answer::kNo, texts::kWarning, texts::kMagnitudeAbove10Again);
  tuning.autoTuneAgain();
  tuning.fields().magnitude = "abc";
  dialogs.answerMessage(answer::kOk, texts::kInvalidFormatTitle, texts::kInvalidFormat);
  tuning.begin();
  dialogs.expectAllAnswered();
}

TEST_F(AutoTuningChecks, ProbeThenThreeIterationsRampTheChosenExcitation) {
  auto& f = tuning.fields();
  f.mode = AmplifierMode::Torque;
  f.iterations = "3";
  f.magnitude = "30";
  dialogs.answerMessage(answer::kYes, texts::kWarning, texts::kMagnitudeAbove10Begin);
  RecommendedGains shown{};
  tuning.showResults = [&](const RecommendedGains& g) { shown = g; };
  tuning.begin();
  dialogs.expectAllAnswered();
  EXPECT_EQ(driver.callsTo("DownloadAutoTuningPLC"),
            std::vector<std::string>{"DownloadAutoTuningPLC 0 1 -1 0"});
  std::vector<double> excitations;
  for (const auto& c : driver.commands) {
    if (c.rfind("P1020=", 0) == 0) excitations.push_back(std::stod(c.substr(6)));
  }
  // The probe (0.1 % of full output), then a third, two thirds and all of the chosen excitation, each in
  // both directions. The chosen one is far below the 30 % allowed: 1800 counts in 150 samples of this motor.
  const double chosen = tuning.report().plan.excitation;
  EXPECT_NEAR(chosen, 41, 1);
  ASSERT_EQ(excitations.size(), 8u);
  const std::vector<double> ramp{33,     -33,    chosen / 3, -chosen / 3, 2 * chosen / 3, -2 * chosen / 3,
                                 chosen, -chosen};
  for (size_t i = 0; i < ramp.size(); ++i) EXPECT_NEAR(excitations[i], ramp[i], 1e-3) << i;
  EXPECT_NEAR(tuning.plantGain(), 20000, 20);
  const auto first = std::find(driver.commands.begin(), driver.commands.end(), "P1023=400*I108*32");
  ASSERT_NE(first, driver.commands.end());
  const std::vector<std::string> probe(first, first + 16);
  EXPECT_EQ(probe,
            (std::vector<std::string>{"P1023=400*I108*32", "P1022=200", "P1020=33", "P1019=1", "I48=0 I45=0",
                                      "ENDG", "ENDG", "DEF GAT", "GAT", "ENDG", "DEF GAT", "P1003=0",
                                      "I5=2 I19=1 P996=-1", "M1016=M1017", "#1o0 ENA PLC 31", "P996"}));
  EXPECT_NE(std::find(driver.commands.begin(), driver.commands.end(), "P1023=1800*I108*32"),
            driver.commands.end());
  EXPECT_FALSE(shown[0].empty());
  EXPECT_EQ(tuning.beginCaption(), texts::kRecalculateCaption);
  EXPECT_EQ(driver.iVariables[5], 10);  // written back at the end
}

// A motor that stands far out (a long axis or a fine encoder: 40 million counts) is measured as finely as one
// at zero: a float holds whole counts only up to 16.7 million.
TEST_F(AutoTuningChecks, AMotorFarOutIsMeasuredAsFinelyAsOneAtZero) {
  for (const double origin : {0.0, 4.0e7, -1.3e8}) {
    SCOPED_TRACE(origin);
    gather.origin = origin;
    AutoTuning fresh(link, gather, data);
    fresh.fields().mode = AmplifierMode::Torque;
    fresh.begin();
    EXPECT_NEAR(fresh.plantGain(), 20000, 20);
  }
}

// A kill while the excitation runs (Ctrl+K, a kill button) ends the tuning: no further run, nothing enables
// the motor again, no gains, what the run changed goes back, and the user is told.
TEST_F(AutoTuningChecks, AKillDuringARunIsFinal) {
  tuning.fields().mode = AmplifierMode::Torque;
  driver.replies["P996"] = "0\r";  // the excitation runs
  bool killed = false;
  waiter.onEvents = [&] {
    if (!killed && std::count(driver.commands.begin(), driver.commands.end(), "#1o0 ENA PLC 31") == 1) {
      killed = true;
      link.KillAll();
    }
  };
  dialogs.answerMessage(answer::kOk, texts::kNotice, texts::kAutoTuningKilled);
  bool shown = false;
  tuning.showResults = [&](const RecommendedGains&) { shown = true; };
  tuning.begin();
  waiter.onEvents = nullptr;
  dialogs.expectAllAnswered();
  ASSERT_TRUE(killed);
  EXPECT_FALSE(shown);
  ASSERT_NE(std::find(driver.commands.begin(), driver.commands.end(), "<11>"), driver.commands.end());
  testing::expectNothingMovesAfter(driver);
  const auto after = testing::commandsAfter(driver, "<11>");
  EXPECT_NE(std::find(after.begin(), after.end(), "I5=10"), after.end());
  EXPECT_NE(std::find(after.begin(), after.end(), "open plc 31 clr cls"), after.end());
}

TEST_F(AutoTuningChecks, AMovingMotorIsRefusedBeforeAnyExcitation) {
  driver.onCommand = [this](const std::string& line) {
    if (line == "M1000") driver.replies["M1000"] = std::to_string(m_counter += 50) + "\r";
    if (line == "M1017") driver.replies["M1017"] = std::to_string(m_counter * 300) + "\r";  // drifting
  };
  dialogs.answerMessage(answer::kOk, texts::kWarning,
                        "is moving: automatic tuning starts only with the motor at rest");
  bool shown = false;
  tuning.showResults = [&](const RecommendedGains&) { shown = true; };
  tuning.begin();
  dialogs.expectAllAnswered();
  EXPECT_FALSE(shown);
  EXPECT_EQ(std::count_if(driver.commands.begin(), driver.commands.end(),
                          [](const std::string& c) { return c.find("ENA PLC 31") != std::string::npos; }),
            0);
  expectKilledAndNothingMovesAfter();
}

TEST_F(AutoTuningChecks, AutomaticBandwidthSuggestionGoesBackToTheField) {
  auto& f = tuning.fields();
  f.mode = AmplifierMode::Torque;
  dialogs.answerMessage(answer::kOk, texts::kNotice, "a 'safe' and conservative bandwidth");
  tuning.setAutoBandwidth(true);
  bool focused = false, shown = false;
  tuning.focusBandwidth = [&] { focused = true; };
  tuning.showResults = [&](const RecommendedGains&) { shown = true; };
  dialogs.answerMessage(answer::kYes, texts::kSuggestion,
                        "We have chosen a 'safe and conservative' bandwidth of 33.7");
  tuning.begin();
  dialogs.expectAllAnswered();
  EXPECT_TRUE(focused);
  EXPECT_FALSE(shown);
  EXPECT_FALSE(f.autoBandwidth);
  EXPECT_EQ(f.damping, "1");
  EXPECT_EQ(tuning.beginCaption(), texts::kRecalculateCaption);
  // Recalculate works on the kept measurement without running again.
  const auto runs = driver.callsTo("DownloadAutoTuningPLC").size();
  f.bandwidth = "20";
  tuning.begin();
  EXPECT_TRUE(shown);
  EXPECT_EQ(driver.callsTo("DownloadAutoTuningPLC").size(), runs);
}

TEST_F(AutoTuningChecks, DeclinedActivationAndGantryChecks) {
  driver.iVariables[100] = 0;
  dialogs
      .answerMessage(answer::kNo, texts::kProblem, "Motor #1's I100 is set to 0.\rSet it to 1 and proceed?")
      .answerMessage(answer::kOk, texts::kNotice, texts::kRunCancelled);
  tuning.begin();
  dialogs.expectAllAnswered();
  expectKilledAndNothingMovesAfter();

  tuning.fields().gantry = true;
  for (const char* partner : {"1", "9"}) {
    tuning.fields().gantryMotor = partner;
    dialogs.answerMessage(answer::kOk, texts::kBadValue,
                          std::string(partner) == "1" ? texts::kGantrySameMotor : texts::kGantryOutOfRange);
    tuning.begin();
  }
  tuning.fields().gantryMotor = "2";
  driver.replies["i130"] = "1000\r";
  driver.replies["i230"] = "1301\r";
  dialogs.answerMessage(answer::kYes, texts::kWarning, texts::kGantryCalibrated)
      .answerMessage(answer::kYes, texts::kWarning, texts::kGantryGainsDiffer);
  tuning.begin();
  dialogs.expectAllAnswered();
  EXPECT_TRUE(driver.callsTo("DownloadGantryAutoTuningPLCP1").empty());
}

}  // namespace
}  // namespace kelvane::tuning
