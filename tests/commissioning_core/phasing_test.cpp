// Phasing: entries, the holding current's sign, the wait, and the phase-shift correction.

#include "commissioning/phasing.h"

#include <algorithm>

#include "core_fixture.h"
#include "link/wait_progress.h"

namespace kelvane::testing {
namespace {

using commissioning::MotorPhasing;
using commissioning::PhasingEntries;

struct PhasingTest : CoreFixture {
  MotorPhasing phasing{link};
};

TEST_F(PhasingTest, EntriesAndTheirQuestions) {
  struct Case {
    const char* mag;
    const char* time;
    std::vector<std::pair<int, const char*>> answers;  // answer, title
    bool phased;
  };
  // The magnitude is a percent from 0 to 100; 100.5 and -1 are Bad Value. Above 10 warns: No (7)
  // stops and Yes (6) goes on. A time above 20 seconds warns the same way; 121 is refused after
  // the warning, and 0.5 is refused at once.
  const std::vector<Case> cases = {
      {"0", "1", {{1, "Success"}}, true},
      {"100.5", "1", {{1, "Bad Value"}}, false},
      {"-1", "1", {{1, "Bad Value"}}, false},
      {"11", "1", {{7, "Warning"}}, false},
      {"11", "1", {{6, "Warning"}, {1, "Success"}}, true},
      {"5", "20", {{1, "Success"}}, true},
      {"5", "21", {{7, "Warning"}}, false},
      {"5", "21", {{6, "Warning"}, {1, "Success"}}, true},
      {"5", "121", {{6, "Warning"}, {1, "Bad Value"}}, false},
      {"5", "0.5", {{1, "Bad Value"}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mag) + " % " + c.time + " s");
    driver.clearRecords();
    for (auto [answer, title] : c.answers) dialogs.answerMessage(answer, title);
    EXPECT_EQ(phasing.phase(1, {c.mag, c.time}, 85), c.phased);
    dialogs.expectAllAnswered();
    // Commands are sent exactly when the motor is phased.
    EXPECT_EQ(driver.commands.empty(), !c.phased);
  }
}

TEST_F(PhasingTest, HoldsWithPhaseBSignedByIx72ThenZeroesThePhaseRegister) {
  // 10% of 32768 = 3276.8. An Ix72 of 85 holds positive, and 171 or -999 hold negative. Motor 3
  // uses I379.
  for (auto [motor, ix72, hold] : {std::tuple{1, 85, "I179=3276.8"},
                                   {1, 171, "I179=-3276.8"},
                                   {1, -999, "I179=-3276.8"},
                                   {3, 85, "I379=3276.8"}}) {
    driver.clearRecords();
    dialogs.answerMessage(1, "Success", "Your motor is now Phased.");
    const int64_t start = waiter.nowMs();
    ASSERT_TRUE(phasing.phase(motor, {"10", "5"}, ix72));
    const std::string n = std::to_string(motor);
    // Each motor defines its own phase-register M-variable.
    const std::string reg = motor == 1 ? "M171->X:$41,0,24,S" : "M371->X:$B9,0,24,S";
    // The status is read first; what the hold changes is read next and put back after the kill; the
    // activation stays, as phased.
    EXPECT_EQ(driver.commands,
              (std::vector<std::string>{motor == 1 ? "RX$5D" : "RX$D5", "I" + n + "00", "I" + n + "00=1",
                                        "I" + n + "01", "I" + n + "01=1", "#" + n + "o0", "I" + n + "29",
                                        "I" + n + "29=0", "I" + n + "79", hold, reg, "M" + n + "71=0",
                                        "#" + n + "k", "I" + n + "79=0", "I" + n + "29=0"}));
    // Five seconds from the start rounded to a whole second, with window events let through all along.
    EXPECT_GE(waiter.nowMs() - start, 4500);
    EXPECT_LE(waiter.nowMs() - start, 5500);
    // At least 200 event passes show that window events ran throughout the wait.
    EXPECT_GE(waiter.eventPasses(), 200);
  }
}

TEST_F(PhasingTest, TheHoldKeepsItsFractionAndCountsDown) {
  dialogs.answerMessage(1, "Success", "Your motor is now Phased.");
  const int64_t start = waiter.nowMs();  // a whole second: the rounded start is now
  // 2.9 s stays 2.9 s: 2900 to 2950 ms, not rounded to whole seconds.
  ASSERT_TRUE(phasing.phase(1, {"10", "2.9"}, 85));
  EXPECT_GE(waiter.nowMs() - start, 2900);
  EXPECT_LE(waiter.nowMs() - start, 2950);
  const auto& events = dialogs.events();
  EXPECT_NE(std::find(events.begin(), events.end(),
                      "busy Phasing|" + link::WaitProgress::text("The rotor is held in place", 1, 3)),
            events.end())
      << "a hold of seconds counts down";
}

TEST_F(PhasingTest, WithoutAControllerOnlyTheEntriesAreChecked) {
  // Without a device the entries are still checked, but no driver call or wait happens.
  link.SetDeviceNumber(link::kNoDevice);
  EXPECT_TRUE(phasing.phase(1, {"10", "5"}, 85));
  EXPECT_TRUE(driver.calls.empty());
  EXPECT_EQ(waiter.sleptMs(), 0);
}

TEST_F(PhasingTest, PhaseShiftCorrectionTurnsHalfACycleAndAdvisesByPage) {
  // Page 14 advises an open-loop move and page 15 a fine phase session. Both send the half-cycle
  // turn and use the exclamation style.
  for (auto [page, advice] : {std::pair{14, "another open loop move"}, {15, "another fine phase session"}}) {
    driver.clearRecords();
    dialogs.answerMessage(1, "Suggestion", advice);
    phasing.phaseShiftCorrection(2, page);
    EXPECT_EQ(driver.commands, std::vector<std::string>{"M271 = M271 + (I271/2)"});
    EXPECT_EQ(dialogs.questions().back().style, link::style::kExclamation);
  }
}

}  // namespace
}  // namespace kelvane::testing
