// The interactive window's checks before a move, its grid writes and the gain-set buttons, on a scripted
// driver.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "commissioning/gathered_data.h"
#include "commissioning/gathered_data_upload.h"
#include "fake_driver.h"
#include "history/history_store.h"
#include "link/controller_link.h"
#include "manual_waiter.h"
#include "run_end_checks.h"
#include "scripted_dialogs.h"
#include "tuning/interactive_tuning.h"
#include "tuning/tuning_texts.h"

namespace kelvane::tuning {
namespace {

namespace answer = link::answer;

// An upload with nothing gathered, or a record of the given spread.
class FixedGather : public commissioning::GatherReader {
 public:
  // What collect() reports as gathered: 0 leaves the window with no data to plot, so every move
  // that gets past its checks ends with the "no gathered data" error.
  int samples = 0;
  double spread = 0;  // [1/3072 cts] of source 1
  bool deviceOpen() const override { return true; }
  int16_t readGatherPeriod() override { return 1; }
  int32_t readServoInterruptTime() override { return 3713707; }
  void flush() override {}
  int32_t collect(int32_t) override { return samples; }
  void readSamples(int32_t source, int32_t count, double* out) override {
    // Every sample is zero except the last one of source 0, so the record's first-to-last
    // difference is exactly spread. For example, 50 × 3072 reads back as 50 counts of travel.
    for (int32_t i = 0; i < count; ++i) out[i] = source == 0 && i == count - 1 ? spread : 0.0;
  }
};

// Runs the interactive window against a scripted driver and a manual clock. Each test queues the
// dialogs it expects and then checks the commands and driver calls that resulted.
class InteractiveChecks : public ::testing::Test {
 protected:
  InteractiveChecks() {
    link.SetDeviceNumber(0);
    link.SetCurrentMotor(1);
    // I5=10 is the value the tests expect to be written back after a move. I130=1000 is the motor
    // 1 gain that the grid reads.
    driver.iVariables = {{5, 10}, {100, 1}, {130, 1000}, {200, 1}};
    driver.mVariables = {{114, 1}, {214, 1}};  // both amplifiers enabled: no move ends killed
    // A reply of 100 to "%" avoids the time-base warning. A nonzero P996 lets a move end at once;
    // the kill test sets it to 0 so the move runs on.
    driver.replies["%"] = "100\r";
    driver.replies["P996"] = "123\r";
    window.plot = [this](int32_t kind) { plotted.push_back(kind); };
  }
  // The controller holds the set auto-tuning wrote (Ix30..Ix33, Ix35, Ix60 of motor 1).
  void holdAutoTunedGains() {
    // These are the same values that the enableResultButtons and history sets in the tests below
    // carry, so the controller's gains compare equal to the auto-tuned set.
    for (const auto& [number, value] :
         std::map<int, int32_t>{{130, 9000}, {131, 3000}, {132, 100}, {133, 50}, {135, 20}, {160, 3}})
      driver.iVariables[number] = value;
  }
  // Counts both plain and gantry steps, so a refusal shows up as no change in this count.
  size_t moves() const {
    return driver.callsTo("DoAPositionLoopStep").size() + driver.callsTo("DoAGantryPositionLoopStep").size();
  }
  testing::FakeDriver driver;
  testing::ScriptedDialogs dialogs;
  testing::ManualWaiter waiter;
  // Members initialize in declaration order. The link must follow driver, dialogs and waiter, and
  // the window must follow link, gather and data, because each holds references to the earlier
  // ones.
  link::ControllerLink link{driver, dialogs, waiter};
  FixedGather gather;
  commissioning::GatheredData data;
  InteractiveTuning window{link, gather, data};
  std::vector<int32_t> plotted;
};

TEST_F(InteractiveChecks, StepFieldsAreCheckedBeforeAnythingMoves) {
  struct Case {
    const char* size;
    const char* time;
    const char* message;  // nullptr: the step runs
  };
  // The first four cases are refused with "Bad Value" before anything moves. The last two pass the
  // checks, move once, and then end on the empty gather's error.
  for (const Case& c :
       {Case{"-5", "500", texts::kStepSizeTooSmall}, Case{"abc", "500", texts::kStepSizeTooSmall},
        Case{"1000", "0", texts::kStepTimeRange}, Case{"1000", "30001", texts::kStepTimeRange},
        Case{"-1000", "500", nullptr}, Case{"10", "30000", nullptr}}) {
    SCOPED_TRACE(std::string(c.size) + " " + c.time);
    const size_t before = moves();
    window.step() = {c.size, c.time, false};
    if (c.message) {
      dialogs.answerMessage(answer::kOk, texts::kBadValue, c.message);
    } else {
      dialogs.answerMessage(answer::kOk, texts::kError, texts::kNoGatheredData);
    }
    window.doStep();
    dialogs.expectAllAnswered();
    EXPECT_EQ(moves() - before, c.message ? 0u : 1u);
    // A refused time does not keep what was typed: the field goes back to "500".
    if (c.message == texts::kStepTimeRange) EXPECT_EQ(window.step().time, "500");
  }
  // The last passing case sends size 10 and time 30000. The leading 0 and 1 are the device and
  // motor set in the constructor.
  EXPECT_EQ(driver.callsTo("DoAPositionLoopStep").back(), "DoAPositionLoopStep 0 1 10 30000 1");
}

TEST_F(InteractiveChecks, GantryGainsWithinThirtyPercentPassSilently) {
  window.gantry() = true;
  window.gantryMotor() = "2";
  driver.replies["i130"] = "1000\r";
  // Against I130 = 1000, the values 700 and 1300 lie on the 30% bounds and pass without a warning.
  // The values 699 and 1301 fall just outside, draw the gains warning, and no move follows.
  for (const char* kp2 : {"700", "1300", "699", "1301"}) {
    SCOPED_TRACE(kp2);
    driver.replies["i230"] = std::string(kp2) + "\r";
    const bool differs = std::string(kp2) == "699" || std::string(kp2) == "1301";
    dialogs.answerMessage(answer::kYes, texts::kWarning, texts::kGantryCalibrated);
    if (differs) dialogs.answerMessage(answer::kYes, texts::kWarning, texts::kGantryGainsDiffer);
    if (!differs) dialogs.answerMessage(answer::kOk, texts::kError, texts::kNoGatheredData);
    const size_t before = moves();
    window.doStep();
    dialogs.expectAllAnswered();
    EXPECT_EQ(moves() - before, differs ? 0u : 1u);
  }
}

TEST_F(InteractiveChecks, AKillDuringAMoveEndsItWithoutAPlot) {
  for (const bool parabolic : {false, true}) {
    SCOPED_TRACE(parabolic);
    driver.replies["P996"] = "0\r";  // the move runs on
    driver.iVariables[5] = 10;
    window.step() = {"1000", "3000", false};
    window.parabolic() = {"4000", "3000", false};
    const int64_t start = waiter.nowMs();
    const uint64_t kills = link.killCount();
    // The kill fires one second into the manual clock. The killCount guard keeps it to a single
    // kill even though the callback runs on every event.
    waiter.onEvents = [&] {
      if (waiter.nowMs() - start >= 1000 && link.killCount() == kills)
        link.KillAll();  // Ctrl+K one second in
    };
    dialogs.answerMessage(answer::kOk, texts::kNotice, "was stopped: the motor was killed");
    parabolic ? window.doParabolic() : window.doStep();
    waiter.onEvents = nullptr;
    dialogs.expectAllAnswered();
    // P996 never reports an end, so only the kill can end the wait this early.
    EXPECT_LT(waiter.nowMs() - start, 2000) << "the wait ends with the kill";
    EXPECT_TRUE(plotted.empty());
    // After the kill only what the run puts back: the programs cleared and I5 as it was.
    ASSERT_NE(std::find(driver.commands.begin(), driver.commands.end(), "<11>"), driver.commands.end());
    const auto after = testing::commandsAfter(driver, "<11>");
    EXPECT_NE(std::find(after.begin(), after.end(), "I5=10"), after.end());
    testing::expectNothingMovesAfter(driver);
    driver.commands.clear();
  }
}

TEST_F(InteractiveChecks, TimeBaseNoDataAndNegligibleMotion) {
  // At 50% the window asks OK/Cancel. Answering Ok makes it send "%100" before the step.
  driver.replies["%"] = "50\r";
  dialogs.answerStandard(testing::QuestionKind::OkCancel, link::StandardAnswer::Ok, texts::kWarning);
  dialogs.answerMessage(answer::kOk, texts::kError, texts::kNoGatheredData);
  driver.iVariables[5] = 10;
  window.doStep();
  dialogs.expectAllAnswered();
  EXPECT_NE(std::find(driver.commands.begin(), driver.commands.end(), "%100"), driver.commands.end());
  EXPECT_EQ(driver.callsTo("VexaSetIVariable").back(), "VexaSetIVariable 0 5 10");  // I5 written back

  driver.replies["%"] = "100\r";
  gather.samples = 50;
  // A spread of 50 counts on a 1000-count step is negligible and gives the error with no plot. The
  // 900-count record that follows is plotted once as kind 1.
  gather.spread = 50 * 3072;  // 50 counts of a 1000-count step
  dialogs.answerMessage(answer::kOk, texts::kError, "Only negligible movement was detected.");
  window.doStep();
  gather.spread = 900 * 3072;
  window.doStep();
  dialogs.expectAllAnswered();
  EXPECT_EQ(plotted, std::vector<int32_t>{1});
}

TEST_F(InteractiveChecks, GridWritesWholeNumbersAndGainSetsWriteEveryCoefficient) {
  window.activate();
  window.commitGridField(0, "2000");
  // An empty field sends nothing, so only the first commit produces a command.
  window.commitGridField(1, "");
  EXPECT_EQ(driver.commands, std::vector<std::string>{"I130=2000"});
  driver.commands.clear();
  // The text "-0,5" with a comma arrives at the controller as I138=-0.5. The whole set is written
  // between two "I169=0" commands.
  window.enableResultButtons({"9000", "3000", "100", "50", "20", "3", "0", "0", "-0,5", "0"}, {});
  EXPECT_EQ(window.exitCaption(), texts::kGoBackDots);
  window.implementAutoTuneGains();
  EXPECT_EQ(driver.commands,
            (std::vector<std::string>{"I169=0", "I130=9000", "I131=3000", "I132=100", "I133=50", "I135=20",
                                      "I160=3", "I136=0", "I137=0", "I138=-0.5", "I139=0", "I169=0"}));
  EXPECT_EQ(window.gridColour(), 0x8000u);
  EXPECT_EQ(window.frameCaption(), texts::kAutoTuneGains);
}

TEST_F(InteractiveChecks, FrameNamesTheAutoTunedGainsWhenTheControllerAlreadyHoldsThem) {
  window.enableResultButtons({"9000", "3000", "100", "50", "20", "3", "0", "0", "0", "0"}, {});
  window.activate();
  // The buttons alone do not rename the frame. The caption changes only once the controller
  // actually holds the set.
  EXPECT_EQ(window.frameCaption(), texts::kOriginalGains);
  // "Implement New Gains" in the results window wrote the set.
  holdAutoTunedGains();
  window.activate();
  EXPECT_EQ(window.frameCaption(), texts::kAutoTuneGains);
  EXPECT_EQ(window.gridColour(), 0x8000u);
}

// Opened later from the tuning page (no results window): the session's history tells whose gains the grid
// shows, as long as the controller still holds the set auto-tuning wrote last.
TEST_F(InteractiveChecks, FrameNamesTheAutoTunedGainsWhenOpenedAgainFromThePage) {
  history::HistoryStore store;
  window.setHistory(&store, nullptr);
  history::GainSetRecord tuned;
  tuned.origin = gain_origin::kAutoTuning;
  tuned.gains = {{30, "9000"}, {31, "3000"}, {32, "100"}, {33, "50"}, {35, "20"}, {60, "3"}};
  store.addGainSet(1, tuned);
  holdAutoTunedGains();
  window.activate();
  EXPECT_EQ(window.frameCaption(), texts::kAutoTuneGains);
  EXPECT_EQ(window.gridColour(), 0x8000u);

  // A gain changed since: the grid no longer shows the auto-tuned set.
  InteractiveTuning later(link, gather, data);
  later.setHistory(&store, nullptr);
  driver.iVariables[130] = 8000;
  later.activate();
  EXPECT_EQ(later.frameCaption(), texts::kOriginalGains);
}

TEST_F(InteractiveChecks, GridFieldsKeepTheirSignAndRefuseWhatTheControllerCannotHold) {
  struct Case {
    int index;
    const char* text;
    const char* sent;  // nullptr: refused with "Bad Value", nothing sent, the field keeps its value
  };
  // Each field has its own sign and range rules. Index 6 accepts -50 but index 0 refuses -3000,
  // and index 8 takes 255 as I160. A refusal leaves the shown text unchanged.
  const Case cases[] = {
      {6, "-50", "I129=-50"},   {0, "-3000", nullptr}, {6, "-32769", nullptr}, {4, "110142142211", nullptr},
      {4, "2", nullptr},        {7, "32768", nullptr}, {3, "-1", nullptr},     {8, "255", "I160=255"},
      {1, "8388608", nullptr},  {9, "abc", nullptr},   {1, "-5", nullptr},     {7, "-1", nullptr},
      {0, "3000", "I130=3000"},
  };
  window.activate();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    driver.commands.clear();
    const std::string before = window.grid()[static_cast<size_t>(c.index)];
    if (c.sent == nullptr) dialogs.answerMessage(answer::kOk, texts::kBadValue, "Nothing was sent.");
    EXPECT_EQ(window.commitGridField(c.index, c.text), c.sent != nullptr);
    dialogs.expectAllAnswered();
    if (c.sent) {
      EXPECT_EQ(driver.commands, std::vector<std::string>{c.sent});
    } else {
      EXPECT_TRUE(driver.commands.empty());
      EXPECT_EQ(window.grid()[static_cast<size_t>(c.index)], before);
    }
  }
}

// A size beyond the driver's 32 bits would wrap round to another size and sign.
TEST_F(InteractiveChecks, AStepSizeBeyond32BitsIsRefusedBeforeAnythingMoves) {
  // This is above the 32-bit signed maximum of 2147483647 that the message quotes.
  window.step().size = "3000000000";
  dialogs.answerMessage(answer::kOk, texts::kBadValue, "at most 2147483647 counts");
  window.doStep();
  dialogs.expectAllAnswered();
  EXPECT_TRUE(driver.callsTo("DoAPositionLoopStep").empty());
}

}  // namespace
}  // namespace kelvane::tuning
