// The checks of Begin and Auto-Tune Again, the lines one run sends, and the procedure around the runs, on a
// scripted driver.

#include <gtest/gtest.h>

#include "commissioning/gathered_data.h"
#include "commissioning/gathered_data_upload.h"
#include "fake_driver.h"
#include "link/controller_link.h"
#include "manual_waiter.h"
#include "scripted_dialogs.h"
#include "tuning/auto_tuning.h"
#include "tuning/tuning_texts.h"

namespace kelvane::tuning {
namespace {

using testing::QuestionKind;
namespace answer = link::answer;

// Upload that hands out a prepared record.
class ScriptedGather : public commissioning::GatherReader {
 public:
  std::vector<double> position;  // [1/(32 Ix08) cts]
  bool deviceOpen() const override { return true; }
  int16_t readGatherPeriod() override { return 1; }
  int32_t readServoInterruptTime() override { return 3713707; }
  void flush() override {}
  int32_t collect(int32_t) override { return static_cast<int32_t>(position.size()); }
  void readSamples(int32_t source, int32_t count, double* out) override {
    for (int32_t i = 0; i < count; ++i) out[i] = source == 0 ? position[static_cast<size_t>(i)] : 0.0;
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
  }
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

// A record of a pure inertia (K = 20000) under the first run's excitation.
std::vector<double> inertiaRecord(double excitation, int samples) {
  std::vector<double> p;
  const double ts = 3713707 / 8388608.0 / 1000.0;
  for (int i = 0; i < samples; ++i) p.push_back(0.5 * 20000 * excitation * (i * ts) * (i * ts) * 3072);
  return p;
}

TEST_F(AutoTuningChecks, ThreeIterationsRampTheExcitationAndSendTheRunLines) {
  auto& f = tuning.fields();
  f.mode = AmplifierMode::Torque;
  f.iterations = "3";
  f.magnitude = "30";
  dialogs.answerMessage(answer::kYes, texts::kWarning, texts::kMagnitudeAbove10Begin);
  gather.position = inertiaRecord(3276.7, 120);
  RecommendedGains shown{};
  tuning.showResults = [&](const RecommendedGains& g) { shown = g; };
  tuning.begin();
  dialogs.expectAllAnswered();
  EXPECT_EQ(driver.callsTo("DownloadAutoTuningPLC"),
            std::vector<std::string>{"DownloadAutoTuningPLC 0 1 -1 0"});
  std::vector<std::string> excitations;
  for (const auto& c : driver.commands) {
    if (c.rfind("P1020=", 0) == 0) excitations.push_back(c);
  }
  // 10 %, 20 % and 30 % of 32767, each in both directions.
  EXPECT_EQ(excitations, (std::vector<std::string>{"P1020=3276.7", "P1020=-3276.7", "P1020=6553.4",
                                                   "P1020=-6553.4", "P1020=9830.1", "P1020=-9830.1"}));
  const std::vector<std::string> firstRun(driver.commands.begin() + 1, driver.commands.begin() + 16);
  EXPECT_EQ(firstRun,
            (std::vector<std::string>{"P1023=4000*I108*32", "P1022=50", "P1020=3276.7", "P1019=1",
                                      "I48=0 I45=0", "ENDG", "ENDG", "DEF GAT", "GAT", "ENDG", "DEF GAT",
                                      "I5=2 I19=1 P996=-1", "M1016=M1017", "#1o0 ENA PLC 31", "P996"}));
  EXPECT_FALSE(shown[0].empty());
  EXPECT_EQ(tuning.beginCaption(), texts::kRecalculateCaption);
  EXPECT_EQ(driver.iVariables[5], 10);  // written back at the end
}

TEST_F(AutoTuningChecks, AutomaticBandwidthSuggestionGoesBackToTheField) {
  auto& f = tuning.fields();
  f.mode = AmplifierMode::Torque;
  dialogs.answerMessage(answer::kOk, texts::kNotice, "a 'safe' and conservative bandwidth");
  tuning.setAutoBandwidth(true);
  gather.position = inertiaRecord(1638.35, 120);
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
  EXPECT_EQ(driver.commands.back(), "#1k");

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
