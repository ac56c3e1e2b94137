// The homing page: capture settings read and written, the speed checks and the home/kill toggle.
#include "wizard/homing.h"

#include <gtest/gtest.h>

#include "wizard_fixture.h"

namespace kelvane::wizard {
namespace {

using Commands = std::vector<std::string>;

// Sets the motor's page to 21 and its position channel to its own number before building the page.
// The records are cleared last, so each test sees only what its own steps send.
struct HomingPage : WizardFixture {
  explicit HomingPage(bool connected = true, int motor = 1) : WizardFixture(connected) {
    startAtPageOne();
    link.SetCurrentMotor(static_cast<int16_t>(motor));
    setup[motor].PositionChannel = static_cast<int16_t>(motor);
    setup.PageOfMotor(motor) = 21;
    engine.buildCurrentPage();
    driver.clearRecords();
  }
  Homing& homing() { return engine.homing(); }
};

TEST(Homing, ListsOfThePage) {
  EXPECT_EQ(captureItems(),
            (std::vector<std::string>{
                "C-channel \"high\"", "C-channel \"low\"", "FLAGn \"high\"", "FLAGn \"low\"",
                "C-channel \"high\" and FLAGn \"high\"", "C-channel \"high\" and FLAGn \"low\"",
                "C-channel \"low\" and FLAGn \"high\"", "C-channel \"low\" and FLAGn \"low\""}));
  // The encoder number fills the first three entries and the motor number fills the last, so the
  // arguments (3, 2) show both.
  EXPECT_EQ(
      flagSelectItems(3, 2),
      (std::vector<std::string>{"Home Flag for encoder #3", "Postive Position Limit for encoder #3",
                                "Negative Position Limit for encoder #3", "Amplifier fault for motor#2"}));
  HomingPage w;
  EXPECT_EQ(w.homing().controls().cmdHome, "Home #1");
  EXPECT_EQ(w.engine.controls().homing.cmdHomeCaption, "Home #1");
  EXPECT_EQ(w.homing().controls().flagItems.front(), "Flag Input Ch1");
  // Building the page starts Timer2, whose tick writes the capture variables, as the timer test
  // below shows.
  EXPECT_TRUE(w.engine.frame().timers.count(PageTimer::Timer2));
}

TEST(Homing, CaptureConditionReadFromTheControllerIsPreselected) {
  // Values eight apart can select the same entry: 1 and 9 both select entry 0, and 5 and 13 both
  // select entry 1. By contrast, 3 and 11 select entries 4 and 5.
  struct Case {
    int i902;
    int index;
  } cases[] = {{1, 0},  {9, 0},  {5, 1}, {13, 1}, {2, 2}, {6, 2},
               {10, 3}, {14, 3}, {3, 4}, {11, 5}, {7, 6}, {15, 7}};
  for (const Case& c : cases) {
    WizardFixture w;
    w.driver.iVariables[902] = c.i902;
    w.driver.iVariables[903] = 2;
    w.startAtPageOne();
    w.setup.PageOfMotor(1) = 21;
    w.engine.buildCurrentPage();
    EXPECT_EQ(w.engine.homing().controls().captureIndex, c.index) << c.i902;
    // Only the entries from index 2 onward involve FLAGn, so the flag list is enabled only for
    // them.
    EXPECT_EQ(w.engine.homing().controls().flagSelectEnabled, c.index > 1) << c.i902;
    EXPECT_EQ(w.engine.homing().controls().flagSelectIndex, 2);
    EXPECT_EQ(w.setup[1].HomeCapture, c.i902);
    // A condition that is in the list is kept as read and never written back.
    EXPECT_TRUE(w.driver.callsTo("VexaSetIVariable").empty()) << c.i902;
  }
}

TEST(Homing, AConditionTheListLacksSelectsTheFirstAndIsWritten) {
  WizardFixture w;
  w.driver.iVariables[902] = 4;
  w.startAtPageOne();
  w.setup.PageOfMotor(1) = 21;
  w.engine.buildCurrentPage();
  // 4 matches no entry, so the first entry is selected. Its value 1, which preselects entry 0 in
  // the test above, is written to I902.
  EXPECT_EQ(w.engine.homing().controls().captureIndex, 0);
  EXPECT_EQ(w.driver.callsTo("VexaSetIVariable"), Commands{"VexaSetIVariable 0 902 1"});
  EXPECT_EQ(w.driver.iVariables[902], 1);
}

TEST(Homing, TheTimerWritesTheCaptureVariablesOnlyWhenASelectionChanged) {
  HomingPage w;
  w.engine.statusMonitor().tick(PageTimer::Timer2);  // nothing changed since the page read the controller
  EXPECT_TRUE(w.driver.commands.empty());
  w.homing().selectFlagChannel(1);  // flag channel 2: I907, I908
  w.homing().selectCapture(1);      // C-channel low: 5, no flag involved
  w.engine.statusMonitor().tick(PageTimer::Timer2);
  // Only I907 is written. C-channel low involves no flag, so I908 stays untouched.
  EXPECT_EQ(w.driver.commands, Commands{"   I907=5"});
  EXPECT_EQ(w.homing().controls().LabelFlag, "   I907 = 1   I908 = 0");  // shown before the write
  w.driver.clearRecords();
  w.engine.statusMonitor().tick(PageTimer::Timer2);
  EXPECT_TRUE(w.driver.commands.empty());
  // The label shows what the controller holds, so it catches up with the write on the next tick.
  EXPECT_EQ(w.homing().controls().LabelFlag, "   I907 = 5   I908 = 0");

  w.homing().selectFlagChannel(0);
  w.homing().selectCapture(2);  // FLAGn high: the flag choice is written too
  w.homing().selectFlag(3);
  EXPECT_TRUE(w.homing().controls().flagSelectEnabled);
  w.engine.statusMonitor().tick(PageTimer::Timer2);
  // Back on flag channel 1 the capture goes to I902. Because this capture involves FLAGn, the flag
  // selection is also written to I903.
  EXPECT_EQ(w.driver.commands, (Commands{"   I902=2", "   I903= 3"}));
  EXPECT_EQ(w.setup[1].HomeCapture, 2);
  EXPECT_EQ(w.setup[1].HomeFlagSelect, 3);
}

// answer is the reply scripted for the titled message. When a title is given with answer 0, the
// message is expected and acknowledged with OK. homes says whether the press sends anything and
// turns the button into its kill state.
struct SpeedCase {
  const char* name;
  const char* speed;
  int answer;         // to the question asked, 0 = none asked
  const char* title;  // of the message shown, "" = none
  bool homes;
};

class HomingSpeed : public ::testing::TestWithParam<SpeedCase> {};

TEST_P(HomingSpeed, IsCheckedBeforeAnythingIsSent) {
  const SpeedCase& c = GetParam();
  HomingPage w;
  // Each titled message is scripted before the press, and expectAllAnswered fails if any scripted
  // message was never shown.
  if (*c.title) w.dialogs.answerMessage(c.answer ? c.answer : link::answer::kOk, c.title);
  w.homing().editSpeed(c.speed);
  w.homing().homeButton();
  EXPECT_EQ(!w.driver.commands.empty(), c.homes);
  EXPECT_EQ(w.homing().controls().homeButtonIsHome, !c.homes);
  w.dialogs.expectAllAnswered();
}

// 10000 passes without a question, while 10000.5 asks. -10001 asks too, so the magnitude is
// checked whatever the sign. A comma counts as the decimal point. Zero and 8388608 are refused
// outright rather than asked about.
INSTANTIATE_TEST_SUITE_P(
    Speeds, HomingSpeed,
    ::testing::Values(SpeedCase{"blank", "", 0, "Notice", false},
                      SpeedCase{"notANumber", "12a", 0, "Invalid number format", false},
                      SpeedCase{"limitIsAccepted", "10000", 0, "", true},
                      SpeedCase{"commaDecimal", "-12,5", 0, "", true},
                      SpeedCase{"tooFastRefused", "10000.5", link::answer::kNo, "Notice", false},
                      SpeedCase{"tooFastAccepted", "-10001", link::answer::kYes, "Notice", true},
                      // Texts the controller does not take as a number, and speeds it cannot home at.
                      SpeedCase{"exponent", "1e-3", 0, "Invalid number format", false},
                      SpeedCase{"hexadecimal", "0x10", 0, "Invalid number format", false},
                      SpeedCase{"nan", "nan", 0, "Invalid number format", false},
                      SpeedCase{"inf", "-inf", 0, "Invalid number format", false},
                      SpeedCase{"zero", "0", 0, "Bad Value", false},
                      SpeedCase{"beyondIx23", "8388608", 0, "Bad Value", false}),
    [](const ::testing::TestParamInfo<SpeedCase>& info) { return std::string(info.param.name); });

TEST(Homing, HomeThenKill) {
  HomingPage w(true, 2);
  w.driver.iVariables[200] = 0;
  // I200 at 0 for motor 2 raises the Problem question. Answering Yes makes the press write i200=1
  // before the speed.
  w.dialogs.answerMessage(link::answer::kYes, "Problem",
                          "Motor #2's I200 is set to 0.\rSet it to 1 and proceed?");
  w.homing().toggleDirection();
  w.homing().editSpeed("32,5");
  // toggleDirection negated the speed, so "32,5" goes out as I223 =-32.5. #2hm is sent last, after
  // the status read, the I200 write and the speed write.
  w.homing().homeButton();
  // The motor's status (end switches, faults) is read before anything changes.
  EXPECT_EQ(w.driver.commands, (Commands{"RX$99", "i200=1", "I223 =-32.5", "#2hm"}));
  EXPECT_EQ(w.homing().controls().cmdHome, "Kill motor #2");
  EXPECT_EQ(w.engine.controls().homing.cmdHomeCaption, "Kill motor #2");
  EXPECT_EQ(w.engine.statusMonitor().labels().lblIX25, " Motor #2Homing");
  // While the motor homes, the capture panel is hidden and the flag test panel and Timer1 are
  // shown. The second press below sends only the kill and reverses all three.
  EXPECT_EQ(w.engine.frame().panels.count(Panel::CapturePanel), 0U);
  EXPECT_EQ(w.engine.frame().panels.count(Panel::TestForFlag), 1U);
  EXPECT_TRUE(w.engine.frame().timers.count(PageTimer::Timer1));

  w.driver.clearRecords();
  w.homing().homeButton();
  EXPECT_EQ(w.driver.commands, Commands{"#2k"});
  EXPECT_EQ(w.homing().controls().cmdHome, "Home #2");
  EXPECT_EQ(w.engine.frame().panels.count(Panel::CapturePanel), 1U);
  EXPECT_EQ(w.engine.frame().panels.count(Panel::TestForFlag), 0U);
  EXPECT_FALSE(w.engine.frame().timers.count(PageTimer::Timer1));
}

TEST(Homing, RefusingToActivateTheMotorSendsNothing) {
  HomingPage w;
  // I100 at 0 for motor 1 raises the same question. Answering No leaves the status read, at an
  // address other than motor 2's, as the only command.
  w.driver.iVariables[100] = 0;
  w.dialogs.answerMessage(link::answer::kNo, "Problem");
  w.homing().editSpeed("10");
  w.homing().homeButton();
  EXPECT_EQ(w.driver.commands, Commands{"RX$5D"}) << "only the status was read";
  EXPECT_TRUE(w.homing().controls().homeButtonIsHome);
}

TEST(Homing, WithoutAControllerTheButtonOnlyToggles) {
  // Without a connection the button still flips its caption, but it calls nothing on the driver
  // and starts no Timer1.
  HomingPage w(false);
  w.homing().editSpeed("10");
  w.homing().homeButton();
  EXPECT_EQ(w.homing().controls().cmdHome, "Kill motor #1");
  EXPECT_FALSE(w.engine.frame().timers.count(PageTimer::Timer1));
  w.homing().homeButton();
  EXPECT_EQ(w.homing().controls().cmdHome, "Home #1");
  EXPECT_TRUE(w.driver.calls.empty());
}

}  // namespace
}  // namespace kelvane::wizard
