// The six-step test: entries, the analysis of the six steps, what it sends, and the activation of every motor
// coming back however the test ends.

#include "commissioning/six_step.h"

#include "commissioning/commissioning_texts.h"
#include "core_fixture.h"

namespace kelvane::testing {
namespace {

using commissioning::analyseSixSteps;
using commissioning::SixStepEntries;
using commissioning::SixStepTest;
using Steps = std::array<int32_t, 6>;

// The problem flags compare the smallest step with the average: 76 / 96 is about 0.79 and flagged,
// 77 / 96 about 0.802 and not, so the limit lies between them.
TEST(SixStepAnalysisTest, AverageDirectionAndUnevenSteps) {
  struct Case {
    Steps steps;
    int32_t sum, average;
    bool problem;
  };
  // Averages are sum / 6 rounded half to even: 576 / 6 = 96, 577 / 6 = 96.17 gives 96, 9 / 6 = 1.5
  // gives 2 and 15 / 6 = 2.5 also gives 2.
  const std::vector<Case> cases = {
      {{100, 102, 98, 101, 99, 100}, 600, 100, false},
      {{-100, -100, -100, -100, -100, -100}, -600, -100, false},
      {{76, 100, 100, 100, 100, 100}, 576, 96, true},   // ratio 0.79
      {{77, 100, 100, 100, 100, 100}, 577, 96, false},  // ratio 0.802
      {{0, 120, 120, 120, 120, 120}, 600, 100, true},   // a step of 0 always is
      {{1, 1, 1, 1, 1, 4}, 9, 2, true},                 // 1.5 rounds to 2
      {{1, 1, 1, 1, 1, 10}, 15, 2, true},               // 2.5 rounds to the even 2
  };
  for (const Case& c : cases) {
    const auto a = analyseSixSteps(c.steps);
    EXPECT_EQ(a.sum, c.sum);
    EXPECT_EQ(a.average, c.average) << c.sum;
    EXPECT_EQ(a.problem, c.problem) << c.sum;
  }
}

struct SixStepTestFixture : CoreFixture {
  SixStepTestFixture() {
    for (int m = 1; m <= 8; ++m) {
      // Motors 1 and 2 are activated and only motor 1 is commutated, so each test can tell which
      // activations were changed and restored.
      driver.iVariables[100 * m] = m <= 2 ? 1 : 0;
      driver.iVariables[100 * m + 1] = m == 1 ? 1 : 0;
    }
    // P998 answers 10, which the default task shows as 100 % and closes on, so the wait ends at
    // the first look.
    driver.replies["P998"] = "10";
    // Six equal steps of -139 give no uneven-step question.
    driver.sixStepResults = {-139, -139, -139, -139, -139, -139};
    test.showTitle = [this](const std::string& title) { titles.push_back(title); };
    // The killed-motors notice has its own tests (the link's).
    dialogs.setDontShowAgain(true);
  }
  // Every motor's Ix00 and Ix01 as the controller holds them.
  std::vector<int32_t> activations() {
    std::vector<int32_t> out;
    for (int m = 1; m <= 8; ++m) {
      out.push_back(driver.iVariables[100 * m]);
      out.push_back(driver.iVariables[100 * m + 1]);
    }
    return out;
  }

  commissioning::CommutationWork work;
  SixStepTest test{link, session, window, work};
  // Option 4 (10 %), no user magnitude and a step time of 1000.
  SixStepEntries entries{4, "", "1000"};
  int16_t page = 6;
  std::vector<std::string> titles;
};

TEST_F(SixStepTestFixture, MagnitudeAndTimeEntries) {
  struct Case {
    const char* name;
    int option;
    const char* mag;
    const char* time;
    std::vector<std::pair<int, const char*>> answers;  // answer, title
    int ok;
    float magnitude;  // what the program was started with (0: not started)
  };
  // Step times of 500 and 10000 are refused and 501 is accepted, so the accepted range starts
  // above 500 and ends below 10000; the entry "3,5" is read as 3.5.
  const std::vector<Case> cases = {
      {"10 %", 4, "", "1000", {{1, "Success"}}, 1, 10},
      {"1 %", 0, "", "1000", {{1, "Success"}}, 1, 1},
      {"user 3.5", 5, "3,5", "1000", {{1, "Success"}}, 1, 3.5f},
      {"user 0", 5, "0", "1000", {{1, "Success"}}, 1, 0},
      {"user blank", 5, "", "1000", {{1, "Warning"}}, -1, 0},
      {"user 100.5", 5, "100.5", "1000", {{1, "Warning"}}, -1, 0},
      {"user 20, No", 5, "20", "1000", {{7, "Warning"}}, -1, 0},
      {"user 20, Yes", 5, "20", "1000", {{6, "Warning"}, {1, "Success"}}, 1, 20},
      {"nothing chosen", -1, "", "1000", {{1, "Invalid Selection"}}, -1, 0},
      {"time 500", 4, "", "500", {{1, "Invalid Selection"}}, -1, 0},
      {"time 10000", 4, "", "10000", {{1, "Invalid Selection"}}, -1, 0},
      {"time 501", 4, "", "501", {{1, "Success"}}, 1, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    driver.clearRecords();
    const auto before = activations();
    // Answers are queued in the order the dialogs come; a user magnitude of 20 raises a warning
    // that 6 (Yes) accepts and 7 (No) refuses, starting nothing.
    for (auto [answer, title] : c.answers) dialogs.answerMessage(answer, title);
    SixStepEntries e{c.option, c.mag, c.time};
    EXPECT_EQ(test.run(1, e, page), c.ok);
    dialogs.expectAllAnswered();
    const auto started = driver.callsTo("DownloadCurrentSixStepTestProgram");
    // The magnitude 0 case is still a started run, hence the ok check beside the magnitude check.
    if (c.magnitude > 0 || (c.ok == 1)) {
      ASSERT_EQ(started.size(), 1u);
      std::ostringstream call;
      // The download call carries the magnitude as its third argument; the other arguments are the
      // same in every case.
      call << "DownloadCurrentSixStepTestProgram 0 1 " << c.magnitude << " 0 0";
      EXPECT_EQ(started.front(), call.str());
    } else {
      EXPECT_TRUE(started.empty());
    }
    EXPECT_EQ(activations(), before);
    const bool refusedEntry = std::string(c.name) == "user blank" || std::string(c.name) == "user 100.5";
    EXPECT_EQ(e.MagText, refusedEntry ? "10" : c.mag) << "a refused entry is replaced by 10";
  }
  // After the loop, the last case's option 4 is what motor 1 keeps as its magnitude choice.
  EXPECT_EQ(work.motors[1].magnitudeChoice, 4);
}

TEST_F(SixStepTestFixture, ARunSendsItsCommandsInOrderAndSetsIx72) {
  // Motor 3's I370 and I371 are set so their saving into work and the zeroing sent for the test
  // can be checked.
  driver.iVariables[370] = 2;
  driver.iVariables[371] = 1000;
  // I301 = 1 makes motor 3 commutated, so no question is asked first.
  driver.iVariables[301] = 1;
  dialogs.answerMessage(1, "Success",
                        "Based upon the results of this test, I372 has been be set to a value of 85.");
  EXPECT_EQ(test.run(3, entries, page), 1);
  EXPECT_EQ(titles, std::vector<std::string>{" 'Six Step' test in progress..."});
  EXPECT_EQ(work.motors[3].ix72, 85);
  EXPECT_EQ(work.motors[3].savedIx70, 2);
  EXPECT_EQ(work.motors[3].savedIx71, 1000);
  EXPECT_EQ(work.motors[3].steps, (Steps{-139, -139, -139, -139, -139, -139}));

  // The seven commands from I370=0 on must come in this order, ending with the P998 progress read
  // and the kill of motor 3.
  const auto from = sentFrom("I370=0");
  const std::vector<std::string> expected = {
      "I370=0", "I371=0", "M371->X:$B9,0,24,S", "M371=0", "M371->X:$B9,0,24,S", "P998", "#3k"};
  ASSERT_GE(from.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(from.begin(), from.begin() + 7), expected);
  // Motor 1 is switched off for the test, I300 is written and I372 gets the value the dialog
  // reports.
  EXPECT_TRUE(sent("I100=0 I101=0"));
  EXPECT_TRUE(sent("P999=1000"));
  EXPECT_TRUE(sent("I300 =  0"));
  EXPECT_TRUE(sent("I372=85"));
  EXPECT_TRUE(sent("open prog 999 clr cls"));
  EXPECT_EQ(window.shown, 1);
}

TEST_F(SixStepTestFixture, EveryMotorGetsItsActivationBackHoweverTheTestEnds) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::vector<std::pair<int, const char*>> answers;  // answer, title
  };
  // Each case ends the run in its own way; every one must leave each Ix00 and Ix01, and the page,
  // as they were.
  const std::vector<Case> cases = {
      {"completed", [] {}, {{1, "Success"}}},
      {"cancelled", [this] { driver.routineResult = -5; }, {}},
      {"amplifier fault", [this] { driver.status[0].ampFault = true; }, {{1, "Warning"}}},
      {"limit active", [this] { driver.status[0].positiveLimit = true; }, {{1, "Warning"}}},
      {"bad time", [this] { entries.PhaseTimeTxt = "20000"; }, {{1, "Invalid Selection"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // State from the previous case is reset here because the cases share one fixture and one
    // entries object.
    driver.status = {};
    driver.routineResult = 1;
    entries.PhaseTimeTxt = "1000";
    c.arrange();
    const auto before = activations();
    for (auto [answer, title] : c.answers) dialogs.answerMessage(answer, title);
    const int ok = test.run(1, entries, page);
    dialogs.expectAllAnswered();
    EXPECT_EQ(ok, std::string(c.name) == "completed" ? 1 : -1);
    EXPECT_EQ(activations(), before);
    EXPECT_EQ(page, 6);
  }
}

// The test commutates the motor itself: on a motor the controller does not commutate (a DC brush motor) a
// caller that does not know the motor to be brushless asks first, and a No energises nothing. The wizard's
// brushless page, where Ix01 is 0 until this test, does not ask.
TEST_F(SixStepTestFixture, AMotorThatIsNotCommutatedIsAskedAboutFirst) {
  // Without askWhenNotCommutated, motor 2 (I201 = 0) runs straight away, as on the brushless page.
  dialogs.answerMessage(1, "Success");
  EXPECT_EQ(test.run(2, entries, page), 1);
  dialogs.expectAllAnswered();

  entries.askWhenNotCommutated = true;
  driver.clearRecords();
  dialogs.answerMessage(link::answer::kNo, "Warning", "Motor #2 is not commutated by VEXA (I201 = 0).");
  EXPECT_EQ(test.run(2, entries, page), -1);
  dialogs.expectAllAnswered();
  // After a No not a single command reaches the controller.
  EXPECT_TRUE(driver.commands.empty());

  dialogs.answerMessage(link::answer::kYes, "Warning", "Motor #2 is not commutated")
      .answerMessage(1, "Success");
  EXPECT_EQ(test.run(2, entries, page), 1);
  dialogs.expectAllAnswered();
}

// A refused step time, a motor on its end switch or with a latched following error: nothing is energised,
// not even for the amplifier check.
TEST_F(SixStepTestFixture, NothingIsEnergisedBeforeEveryEntryAndStatusIsChecked) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    const char* title;
  };
  const std::vector<Case> cases = {
      {"step time", [this] { entries.PhaseTimeTxt = "100"; }, "Invalid Selection"},
      {"on a limit", [this] { driver.status[0].negativeLimit = true; }, "Warning"},
      {"following error", [this] { driver.status[0].followingErrorLatched = true; }, "Warning"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    driver.clearRecords();
    driver.status = {};
    driver.status[0].ampEnabled = false;
    entries.PhaseTimeTxt = "1000";
    c.arrange();
    dialogs.answerMessage(1, c.title);
    EXPECT_EQ(test.run(1, entries, page), -1);
    dialogs.expectAllAnswered();
    // Every command sent must start with RX$, so nothing other than RX$ commands goes out before
    // the refusal.
    for (const std::string& line : driver.commands) EXPECT_EQ(line.rfind("RX$", 0), 0u) << line;
  }
}

TEST_F(SixStepTestFixture, CancelInTheProgressWindowStopsTheProgram) {
  driver.replies["P998"] = "3";
  // Cancel at tick 2 must send P996=999; the onCommand hook then reports the cancelled result -5.
  window.beforeTick = [](int tick, commissioning::TaskForm& form) {
    if (tick == 2) form.cancel();
  };
  driver.onCommand = [this](const std::string& line) {
    if (line == "P996=999") driver.routineResult = -5;
  };
  EXPECT_EQ(test.run(1, entries, page), -1);
  EXPECT_TRUE(sent("P996=999"));
  EXPECT_TRUE(session.Cancelled);
}

TEST_F(SixStepTestFixture, NoCountsUnevenStepsAndTheThreeChoices) {
  // Six zero steps are reported as no encoder counts, and I172 is left unwritten.
  driver.sixStepResults = {0, 0, 0, 0, 0, 0};
  dialogs.answerMessage(1, "Bad Encoder Data", "No encoder counts were detected.");
  EXPECT_EQ(test.run(1, entries, page), -1);
  EXPECT_FALSE(sent("I172=85"));

  driver.sixStepResults = {100, 102, 98, 0, 99, 100};
  // The uneven-steps question's three choices: 1 returns -1 on page 6, 2 returns -1 and moves to
  // page 4, 3 accepts the result and returns 1 on page 6.
  for (auto [choice, ok, pageAfter] : {std::tuple{1, -1, 6}, {2, -1, 4}, {3, 1, 6}}) {
    page = 6;
    // The Success message is answered first, then the trouble choice; page is reset each round
    // because choice 2 changes it.
    dialogs.answerMessage(1, "Success", "a value of 171.").answerTrouble(choice);
    EXPECT_EQ(test.run(1, entries, page), ok) << choice;
    EXPECT_EQ(page, pageAfter) << choice;
    const Question& q = dialogs.questions().back();
    EXPECT_EQ(q.text,
              "Measured steps: 100 102 98 0 99 100 \r\r" + std::string(commissioning::texts::kUnevenSteps));
    EXPECT_EQ(q.choices.at(0), commissioning::texts::kRedoSixStep);
  }
}

TEST_F(SixStepTestFixture, WithoutAControllerEveryStepIs1365AndNothingIsSent) {
  link.SetDeviceNumber(link::kNoDevice);
  // With no device the run succeeds and records six steps of 1365 without any driver call.
  EXPECT_EQ(test.run(2, entries, page), 1);
  EXPECT_EQ(work.motors[2].steps, (Steps{1365, 1365, 1365, 1365, 1365, 1365}));
  EXPECT_TRUE(driver.calls.empty());
}

}  // namespace
}  // namespace kelvane::testing
