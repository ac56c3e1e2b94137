// The commutation size check: entries, pole detection, the comparison with the measurement and the choices.

#include "commissioning/commutation_size.h"

#include "commissioning/commissioning_texts.h"
#include "core_fixture.h"

namespace kelvane::testing {
namespace {

using commissioning::CommutationSize;
using commissioning::CommutationSizeEntries;

// Motor 1 has a six-step measurement of 1000 counts per cycle and a saved Ix70 of 2 and Ix71 of
// 3000. The saved values are written back when the user keeps the former size.
struct CommutationSizeTest : CoreFixture {
  CommutationSizeTest() {
    // 167+167+166+167+167+166 = 1000.
    work.motors[1].steps = {167, 167, 166, 167, 167, 166};  // 1000 counts per cycle
    work.motors[1].savedIx70 = 2;
    work.motors[1].savedIx71 = 3000;
  }
  // Only counts per revolution is set. The other fields keep their defaults, and pole detection is
  // on, as the detecting test relies on.
  CommutationSizeEntries rotary(const std::string& cpr) {
    CommutationSizeEntries e;
    e.CtsPerRevText = cpr;
    return e;
  }

  commissioning::CommutationWork work;
  CommutationSize check{link, work};
  // run takes the page by reference and may move it, for example back to 6 for a redo, so the
  // loops reset it.
  int16_t page = 7;
};

TEST_F(CommutationSizeTest, EntriesAreCheckedBeforeAnything) {
  struct Case {
    CommutationSizeEntries entries;
    const char* title;
  };
  CommutationSizeEntries linear;
  linear.linear = true;
  linear.UnitsPerCommText = "1";
  linear.CtsPerUnitText = "1000";
  CommutationSizeEntries noUnits = linear, noCounts = linear;
  // 0.5 units per pole pair is refused, while the base case with 1 is not.
  noUnits.UnitsPerCommText = "0.5";
  noCounts.CtsPerUnitText = "";
  CommutationSizeEntries oddPoles = rotary("4000"), noPoles = rotary("4000");
  oddPoles.autoDetectPoles = noPoles.autoDetectPoles = false;
  oddPoles.polesOption = noPoles.polesOption = 4;
  oddPoles.UserDefPolesText = "5";
  // Five poles are odd and zero poles are none, so both are refused.
  noPoles.UserDefPolesText = "0";
  for (const Case& c : {Case{noUnits, "Bad Number of Units Per Pole Pair"},
                        Case{noCounts, "Bad Number of Encoder Counts Per Unit"},
                        Case{rotary("0"), "Bad Number of Encoder Counts"},
                        Case{rotary("abc"), "Bad Number of Encoder Counts"},
                        Case{oddPoles, "Bad Number of Poles"}, Case{noPoles, "Bad Number of Poles"}}) {
    // Each bad entry gets one message with its title; run returns 0.
    dialogs.answerMessage(1, c.title);
    EXPECT_EQ(check.run(1, c.entries, page), 0) << c.title;
    dialogs.expectAllAnswered();
  }
  // No bad entry reaches the controller.
  EXPECT_TRUE(driver.commands.empty());
}

// A six-step test that saw no encoder counts (or steps that cancel out) has measured nothing: Ix70 is never
// written as 0 from it.
TEST_F(CommutationSizeTest, ASixStepWithBadEncoderDataSizesNothing) {
  // Both step sets sum to 0: six zeros, and ±120 alternating. The measured cycle is then 0 counts
  // and is refused.
  for (const std::array<int32_t, 6>& steps :
       {std::array<int32_t, 6>{0, 0, 0, 0, 0, 0}, std::array<int32_t, 6>{120, -120, 120, -120, 120, -120}}) {
    work.motors[1].steps = steps;
    work.motors[1].measured = true;
    dialogs.answerMessage(1, "Bad Encoder Data");
    EXPECT_EQ(check.run(1, rotary("4000"), page), 0);
    dialogs.expectAllAnswered();
  }
  EXPECT_TRUE(driver.commands.empty());
}

TEST_F(CommutationSizeTest, DetectsEightPolesFrom4000CountsAndWritesIx70AndIx71) {
  // 4000 counts per revolution over 1000 measured per cycle gives 4 cycles, hence 8 poles, I170=4
  // and I171=4000. Answer 6 (Yes) agrees to the verify question.
  dialogs
      .answerMessage(
          6, "Please Verify",
          "Based on YOUR input, the number of encoder counts per commutation cycle should be 1000. \rThe "
          "MEASURED number of counts per commutation cycle is 1000. These two values seem to closely "
          "match each other.  Also, your motor is detected to have 8 poles . Do you agree?")
      .answerMessage(
          1, "Success",
          "Based upon the results of this test, \rI170 has been be set to a value of 4and I171 has been "
          "set to 4000.");
  EXPECT_EQ(check.run(1, rotary("4000"), page), 1);
  EXPECT_EQ(driver.commands, (std::vector<std::string>{"I170=4", "I171=4000"}));
  const auto& r = work.motors[1];
  EXPECT_EQ(r.poles, 8);
  EXPECT_TRUE(r.polesDetected);
  EXPECT_EQ(r.expectedCounts, 1000);
  EXPECT_EQ(r.ix70, 4);
  EXPECT_EQ(r.ix71, 4000);
}

TEST_F(CommutationSizeTest, ChosenPolesThatDoNotMatchAreQuestioned) {
  CommutationSizeEntries e = rotary("4000");
  e.autoDetectPoles = false;
  // 4000 / 2 cycles = 2000 expected against 1000 measured, so a mismatch is reported. I170 still
  // takes the chosen 2.
  e.polesOption = 1;  // 4 poles: 2000 expected
  dialogs.answerMessage(6, "Please Verify", "These two values do NOT seem to closely match each other.")
      .answerMessage(1, "Success");
  EXPECT_EQ(check.run(1, e, page), 1);
  EXPECT_EQ(driver.commands, (std::vector<std::string>{"I170=2", "I171=4000"}));
  EXPECT_FALSE(work.motors[1].polesDetected);
}

TEST_F(CommutationSizeTest, AnOddDetectedPoleCountIsCalledIncorrect) {
  // 3000 / 1200 = 2.5 cycles, times 2 gives 5 poles, which is odd.
  work.motors[1].steps = {200, 200, 200, 200, 200, 200};  // 1200 per cycle: 3000 x 2 / 1200 = 5 poles
  dialogs.answerMessage(6, "Please Verify", "However, the detected number of poles is 5. This is incorrect.")
      .answerMessage(1, "Success");
  EXPECT_EQ(check.run(1, rotary("3000"), page), 1);
}

TEST_F(CommutationSizeTest, NoOffersRedoReenterOrKeepingTheFormerSize) {
  // Answering No (7) offers three choices. Choice 1 returns -1 and goes back to page 6, choice 2
  // returns -1 on page 7, and choice 3 returns 1 and restores the saved I170/I171.
  for (auto [choice, ok, pageAfter] : {std::tuple{1, -1, 6}, {2, -1, 7}, {3, 1, 7}}) {
    driver.clearRecords();
    page = 7;
    dialogs.answerMessage(7, "Please Verify").answerTrouble(choice);
    EXPECT_EQ(check.run(1, rotary("4000"), page), ok);
    EXPECT_EQ(page, pageAfter);
    // The first choice offered is the redo with a higher voltage.
    EXPECT_EQ(dialogs.questions().back().choices.at(0), commissioning::texts::kRedoWithHigherVoltage);
    const std::vector<std::string> restored = {"I170=2", "I171=3000"};
    EXPECT_EQ(driver.commands, choice == 3 ? restored : std::vector<std::string>{});
  }
}

TEST_F(CommutationSizeTest, FewerCountsPerRevolutionThanMeasured) {
  for (auto [choice, ok, pageAfter] : {std::tuple{1, -1, 6}, {2, -1, 7}, {3, 1, 7}}) {
    page = 7;
    // 900 counts per revolution is below the 1000 measured per cycle, so the trouble choice comes
    // before any verify question. Choice 3 then goes on to verify and success.
    dialogs.answerTrouble(choice, "Bad Number of Encoder Counts");
    if (choice == 3) dialogs.answerMessage(6, "Please Verify").answerMessage(1, "Success");
    EXPECT_EQ(check.run(1, rotary("900"), page), ok) << choice;
    EXPECT_EQ(page, pageAfter);
  }
}

TEST_F(CommutationSizeTest, LinearMotorSizeFromLengthAndCountsPerUnit) {
  // 2 units per cycle × 500 counts per unit = 1000 counts per cycle. A linear motor gets I170=1.
  CommutationSizeEntries e;
  e.linear = true;
  e.UnitsPerCommText = "2";
  e.CtsPerUnitText = "500";
  dialogs
      .answerMessage(
          6, "Please Verify",
          "should be 1000. \rThe MEASURED number of counts per commutation cycle is 1000. These two "
          "values seem to closely match each other.  Do you agree?")
      .answerMessage(1, "Success", "I170 has been be set to a value of 1 and I171 has been set to 1000.");
  EXPECT_EQ(check.run(1, e, page), 1);
  EXPECT_EQ(driver.commands, (std::vector<std::string>{"I170=1", "I171=1000"}));
}

}  // namespace
}  // namespace kelvane::testing
