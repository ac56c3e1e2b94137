/*
 * Walks the wizard with Continue, Back, resume and motor-tab switches, and checks the pages
 * reached, the commands sent and the dialogs raised. walkFromPageOne is the shared driver: it
 * records each page from the current one to kLastPage, choosing the motor type on page 2 and
 * answering the tuning warning on page 20. Other tests place motor 1 on a page by writing
 * PageOfMotor, then build or press, with each expected answer queued before the call that raises
 * it. expectAllAnswered checks that no queued answer was left over.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "wizard_fixture.h"

namespace kelvane::wizard {
namespace {

using Commands = std::vector<std::string>;

bool contains(const Commands& commands, const std::string& command) {
  return std::find(commands.begin(), commands.end(), command) != commands.end();
}

// pages is the full expected sequence, including the starting page 1 and the last page 22.
struct Walk {
  const char* name;
  int motorType;  // option of the motor type page
  bool linear;
  std::vector<int> pages;
};

// Presses Continue from page 1, choosing the motor type on page 2, and returns the pages seen.
std::vector<int> walkFromPageOne(WizardFixture& w, const Walk& walk) {
  // The starting page is recorded before any press, so a walk from page 1 begins its list with 1.
  std::vector<int> seen{w.engine.currentPage()};
  // The guard caps the walk at 30 presses, so a loop in the page order fails the comparison
  // instead of hanging the test.
  for (int guard = 0; guard < 30 && w.engine.currentPage() != kLastPage; ++guard) {
    if (w.engine.currentPage() == 2) {
      w.engine.selectMotorType(walk.motorType);
      w.engine.selectRotary(!walk.linear);
    }
    // The Yes answer is queued before each press on page 20, because Continue there asks before
    // skipping tuning.
    if (w.engine.currentPage() == 20) w.dialogs.answerMessage(link::answer::kYes, "Warning");
    w.engine.nextButton();
    seen.push_back(w.engine.currentPage());
  }
  return seen;
}

// A DC brush motor skips pages 5 to 10 and 13 but shows 14. Brushless skips 10, 13 and 14.
// Induction also skips 8. Linear and rotary brushless walk the same pages.
const Walk kWalks[] = {
    {"dc brush", 1, false, {1, 2, 3, 4, 11, 12, 14, 15, 16, 17, 20, 21, 22}},
    {"brushless rotary", 2, false, {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 15, 16, 17, 20, 21, 22}},
    {"brushless linear", 2, true, {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 15, 16, 17, 20, 21, 22}},
    {"induction", 3, false, {1, 2, 3, 4, 5, 6, 7, 9, 11, 12, 15, 16, 17, 20, 21, 22}},
};

TEST(WizardWalk, EachMotorTypeWalksItsPagesWithTheirTitlesAndCounters) {
  for (const Walk& walk : kWalks) {
    WizardFixture w;
    w.startAtPageOne();
    EXPECT_EQ(walkFromPageOne(w, walk), walk.pages) << walk.name;
    EXPECT_EQ(w.engine.frame().title, "Motor Setup Complete!") << walk.name;
    EXPECT_EQ(w.engine.frame().stepLabel, "Page  22 of 22");
    EXPECT_FALSE(w.engine.frame().nextVisible);
    EXPECT_EQ(w.setup[1].Linear != 0, walk.linear) << walk.name;
    // Only non-brush motor types are shown the current protection, and then exactly once.
    EXPECT_EQ(w.host.currentProtectionShown, walk.motorType == 1 ? 0 : 1) << walk.name;
    w.dialogs.expectAllAnswered();
  }
}

TEST(WizardWalk, DryRunShowsTheSamePagesAndSendsNothing) {
  for (const Walk& walk : kWalks) {
    // A fixture with no device walks the same pages and records no commands.
    WizardFixture w(false);
    w.startAtPageOne();
    EXPECT_EQ(walkFromPageOne(w, walk), walk.pages) << walk.name;
    EXPECT_TRUE(w.driver.commands.empty()) << walk.name;
    w.dialogs.expectAllAnswered();
  }
}

TEST(WizardWalk, DcBrushWalkSendsThePageSettingsOfMotorOne) {
  WizardFixture w;
  w.startAtPageOne();
  // The commands of page 1's confirmation are taken separately, so the walk's list holds only what
  // the later pages sent.
  const Commands start = w.takeCommands();
  // Confirming the eight-axis description writes the encoder conversion table.
  EXPECT_TRUE(contains(start, "WY:$720,$00C000"));
  EXPECT_TRUE(contains(start, "WY:$728,$000000"));
  walkFromPageOne(w, kWalks[0]);
  const Commands walk = w.takeCommands();
  for (const char* expected :
       {"I9", "I102=$C003", "I125=6340608", "I103=$720", "I108", "I900", "I900=7", "I104=$720", "I109"}) {
    EXPECT_TRUE(contains(walk, expected)) << expected;
  }
  // The activation check of page 14 finds the motor active: no assignment of I100.
  EXPECT_FALSE(contains(walk, "I100=1"));
}

TEST(WizardWalk, ActivationCheckActivatesAnInactiveMotorWithTwoNotices) {
  WizardFixture w;
  // With I100 at 0 in the fake, building page 14 sends I100=1 and raises two notices, whose
  // answers are queued in the order they appear.
  w.driver.iVariables[100] = 0;
  w.startAtPageOne();
  w.setup.PageOfMotor(1) = 14;
  w.dialogs.answerMessage(link::answer::kOk, "notice", "shaft, and do DAC bias calibration");
  w.dialogs.answerMessage(link::answer::kOk, "notice", "I100 was set to 1! ");
  w.engine.buildCurrentPage();
  EXPECT_TRUE(contains(w.takeCommands(), "I100=1"));
  w.dialogs.expectAllAnswered();
}

TEST(WizardWalk, BackFromPageFourteenOfADcBrushMotorGoesToEleven) {
  WizardFixture w;
  w.startAtPageOne();
  w.setup.PageOfMotor(1) = 14;
  // The forward walk passes 12 between 11 and 14, yet Back from 14 goes straight to 11.
  w.engine.prevButton();
  EXPECT_EQ(w.engine.currentPage(), 11);
}

TEST(WizardWalk, ReturningToAMotorTabResumesWhereItWasLeft) {
  struct Case {
    int16_t leftOn;
    const char* title;
  };
  for (const Case& c :
       {Case{15, "Position Encoder Direction Decode Test"}, Case{22, "Motor Setup Complete!"}}) {
    SCOPED_TRACE(c.leftOn);
    WizardFixture w;
    w.startAtPageOne();
    w.setup.PageOfMotor(1) = c.leftOn;
    w.engine.selectMotorTab(1);  // motor 2 not begun: past the global page 1, at its motor type
    EXPECT_EQ(w.engine.currentMotor(), 2);
    EXPECT_EQ(w.engine.currentPage(), 2);
    w.engine.selectMotorTab(0);
    EXPECT_EQ(w.engine.currentPage(), c.leftOn);
    EXPECT_EQ(w.engine.frame().title, c.title);
    // resumeTutor after returning keeps the page rather than moving on.
    w.engine.resumeTutor();
    EXPECT_EQ(w.engine.currentPage(), c.leftOn);
  }
}

TEST(WizardWalk, ResumeReturnsToTheStoredPage) {
  WizardFixture w;
  w.startAtPageOne();
  w.setup.PageOfMotor(1) = 15;
  w.engine.resumeTutor();
  EXPECT_EQ(w.engine.frame().page, 15);
}

TEST(WizardWalk, AReentrantContinueOnlyRebuildsThePage) {
  WizardFixture w;
  w.startAtPageOne();
  w.setup.PageOfMotor(1) = 4;
  // The amplifier-fault page's action is the list refresh; a press arriving while it runs must not move on.
  struct ReentrantHost : RecordingHost {
    WizardEngine* engine = nullptr;
    void refreshIVariableList() override {
      ++listRefreshes;
      if (listRefreshes == 1) engine->nextButton();
    }
  };
  // A second engine is built over the fixture's link and setup, with a host whose first list
  // refresh presses Continue again. The nested press only rebuilds the page, so a single press
  // moves from 4 to 11.
  ReentrantHost host;
  WizardEngine engine(w.link, w.setup, host);
  host.engine = &engine;
  engine.nextButton();
  EXPECT_EQ(engine.currentPage(), 11);  // one step, not two
}

TEST(WizardWalk, RefusingTheI9CorrectionEndsTheProgram) {
  WizardFixture w;
  w.startAtPageOne();
  w.takeCommands();
  // With I9 at 0, Continue asks to correct it. No closes the program and leaves the page at 1.
  w.driver.iVariables[9] = 0;
  w.dialogs.answerMessage(link::answer::kNo, "Notice", "I9 is not set to 2.");
  w.engine.nextButton();
  EXPECT_TRUE(w.host.closed);
  EXPECT_EQ(w.engine.currentPage(), 1);
}

TEST(WizardWalk, AcceptingTheI9CorrectionSendsItAndGoesOn) {
  WizardFixture w;
  w.startAtPageOne();
  // Yes writes I9=2 into the fake, and the walk goes on to page 2.
  w.driver.iVariables[9] = 3;
  w.dialogs.answerMessage(link::answer::kYes, "Notice");
  w.engine.nextButton();
  EXPECT_EQ(w.driver.iVariables[9], 2);
  EXPECT_EQ(w.engine.currentPage(), 2);
}

const char* const kLostText =
    "Communications with VEXA1 has been lost.  Would you like to re-establish communications now?";

TEST(WizardWalk, ASilentControllerIsALostLinkNotAnI9Setting) {
  WizardFixture w;
  w.startAtPageOne();
  w.takeCommands();
  // A dead fake gets I9 and then ver. Yes retries while it stays silent, and No continues in
  // simulation with the link closed, still moving on to page 2.
  w.driver.dead = true;
  // Try again while it stays silent, then go on in simulation mode.
  w.dialogs.answerMessage(link::answer::kYes, "Warning", kLostText);
  w.dialogs.answerMessage(link::answer::kNo, "Warning", kLostText);
  w.engine.nextButton();
  EXPECT_EQ(w.takeCommands(), (Commands{"I9", "ver"}));
  EXPECT_EQ(w.host.simulationChosen, 1);
  EXPECT_FALSE(w.link.isOpen());
  EXPECT_EQ(w.engine.currentPage(), 2);
  EXPECT_FALSE(w.host.closed);
  w.dialogs.expectAllAnswered();
}

TEST(WizardWalk, ALinkThatAnswersAgainGoesOnWithTheI9Check) {
  WizardFixture w;
  w.startAtPageOne();
  w.takeCommands();
  w.driver.dead = true;
  w.dialogs.answerMessage(link::answer::kYes, "Warning", kLostText);
  w.driver.replies["ver"] = "1.0\r";
  // The first command clears dead, so the first I9 goes unanswered but ver is answered. The link
  // stays open and I9 is read again before moving on.
  w.driver.onCommand = [&w](const std::string&) { w.driver.dead = false; };  // back after the first silence
  w.engine.nextButton();
  const Commands commands = w.takeCommands();
  ASSERT_GE(commands.size(), 3U);
  EXPECT_EQ(Commands(commands.begin(), commands.begin() + 3), (Commands{"I9", "ver", "I9"}));
  EXPECT_TRUE(w.link.isOpen());
  EXPECT_EQ(w.host.simulationChosen, 0);
  EXPECT_EQ(w.engine.currentPage(), 2);
  w.dialogs.expectAllAnswered();
}

TEST(WizardWalk, SkippingTuningAsksAndNoStays) {
  WizardFixture w;
  w.startAtPageOne();
  w.setup.PageOfMotor(1) = 20;
  // Building page 20 marks tuning as pending. While it is pending, Continue asks and No stays.
  // After clearTuningPending, Continue reaches page 21 without a question.
  w.engine.buildCurrentPage();
  EXPECT_TRUE(w.engine.tuningPending());
  w.dialogs.answerMessage(link::answer::kNo, "Warning", "SKIP position loop tuning");
  w.engine.nextButton();
  EXPECT_EQ(w.engine.currentPage(), 20);
  w.engine.clearTuningPending();
  w.engine.nextButton();
  EXPECT_EQ(w.engine.currentPage(), 21);
  EXPECT_EQ(w.engine.controls().homing.cmdHomeCaption, "Home #1");
}

TEST(WizardWalk, ResolverDecodeCheckOfPageNine) {
  struct Case {
    int decode;
    int page;                 // where Continue leaves the motor
    const char* warningPart;  // nullptr: no warning
  } cases[] = {
      {7, 10, nullptr},
      {3, 9, "please swap the resolver sine/cosine leads and start over again with I900=7."},
      {5, 9, "will not work unless it is set to 7.Please start over and set I900=7."},
  };
  // Decode 7 moves on to page 10. Decodes 3 and 5 each raise their own warning and leave the motor
  // on page 9.
  for (const auto& c : cases) {
    WizardFixture w;
    w.startAtPageOne();
    w.setup[1].MotorType = kDcBrushless;
    w.setup[1].Commutated = 1;
    w.setup.PageOfMotor(1) = 9;
    w.engine.buildCurrentPage();
    w.engine.selectPhaseSensor(0);
    w.driver.iVariables[900] = c.decode;
    if (c.warningPart) w.dialogs.answerMessage(link::answer::kOk, "Warning!!!", c.warningPart);
    w.engine.nextButton();
    EXPECT_EQ(w.engine.currentPage(), c.page) << c.decode;
    w.dialogs.expectAllAnswered();
  }
}

TEST(WizardWalk, AResetSeenOnAPageChangeShowsTheStoredPage) {
  WizardFixture w;
  w.startAtPageOne();
  w.setup.PageOfMotor(1) = 2;
  w.host.resetDetected = true;
  int16_t asked = 15;
  // BuildPage takes the page by reference. When the host reports a reset, the requested 15 is
  // replaced by the stored page 2, and that page is built.
  w.engine.BuildPage(asked);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(w.engine.frame().title, "Motor Type Selection");
}

TEST(WizardWalk, TwoAxisSystemLimitsTheMotorTabs) {
  WizardFixture w;
  // The description is set before confirming. It limits the tabs to two and writes the $722 entry
  // shown, but not the $723 entry.
  w.engine.setSystemDescription(1, 0, true);
  w.startAtPageOne();
  EXPECT_EQ(w.host.motorTabs, 2);
  const Commands commands = w.takeCommands();
  EXPECT_TRUE(contains(commands, "WY:$722,$000000"));
  EXPECT_FALSE(contains(commands, "WY:$723,$00C00C"));
}

}  // namespace
}  // namespace kelvane::wizard
