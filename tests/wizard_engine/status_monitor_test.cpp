// The page timers' ticks: what each reads, in which order, and the texts and colours the labels take.
#include "wizard/status_monitor.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "wizard_fixture.h"

namespace kelvane::wizard {
namespace {

using Commands = std::vector<std::string>;

// Motor 1 of a DC brush setup shown on `page`, commands cleared.
struct MonitorOnPage : WizardFixture {
  // Unlike OnPage, this fixture keeps the current motor at motor 1 and always uses a DC brush,
  // uncommutated setup.
  explicit MonitorOnPage(int page) {
    startAtPageOne();
    setup[1].MotorType = kDcBrush;
    setup[1].Commutated = 0;
    setup.PageOfMotor(1) = static_cast<int16_t>(page);
    engine.buildCurrentPage();
    driver.clearRecords();
  }
  StatusMonitor& monitor() { return engine.statusMonitor(); }
  const StatusLabels& labels() { return engine.statusMonitor().labels(); }
};

// m21, m22, m14 and m23 are what the fake returns for M121, M122, M114 and M123. The four labels
// are what one Timer1 tick must show for those values.
struct FlagCase {
  const char* name;
  int m21, m22, m14, m23;
  StatusLabel posLim, negLim, hmFlag, ampFault;
};

class FlagPageTick : public ::testing::TestWithParam<FlagCase> {};

TEST_P(FlagPageTick, ReadsTheFlagsInOrderAndShowsThem) {
  const FlagCase& c = GetParam();
  MonitorOnPage w(4);
  // The fault option is chosen before the records are cleared, so the commands checked below are
  // the tick's alone.
  w.engine.selectAmpFault(0);  // high-true fault, amplifier enable used
  w.driver.clearRecords();
  w.driver.mVariables = {{121, c.m21}, {122, c.m22}, {114, c.m14}, {123, c.m23}};
  w.driver.iVariables[125] = 0xE0C000;
  EXPECT_TRUE(w.engine.frame().timers.count(PageTimer::Timer1));
  w.monitor().tick(PageTimer::Timer1);
  // The tick reads I125 first and then the four flags in this fixed order. The I125 label shows
  // the reply as a decimal.
  EXPECT_EQ(w.driver.commands, (Commands{"i125", "M121", "M122", "M114", "M123"}));
  EXPECT_EQ(w.labels().lblIX25, "    I125 = " + std::to_string(0xE0C000));
  // Labels are compared by text and colour only.
  auto same = [](const StatusLabel& a, const StatusLabel& b) {
    return a.text == b.text && a.colour == b.colour;
  };
  EXPECT_TRUE(same(w.labels().PosLim, c.posLim)) << w.labels().PosLim.text;
  EXPECT_TRUE(same(w.labels().NegLim, c.negLim)) << w.labels().NegLim.text;
  EXPECT_TRUE(same(w.labels().HMFlag, c.hmFlag)) << w.labels().HMFlag.text;
  EXPECT_TRUE(same(w.labels().AmpFltChk, c.ampFault)) << w.labels().AmpFltChk.text;
}

const StatusLabel kPosHigh{"Positive End Limit (-Lim) is high ", LabelColour::Red};
const StatusLabel kPosLow{"Positive End Limit (-Lim) is low ", LabelColour::Green};
const StatusLabel kNegHigh{"Negative End Limit (+Lim) is high ", LabelColour::Red};
const StatusLabel kNegLow{"Negative End Limit (+Lim) is low ", LabelColour::Green};
// The enable label keeps the same text and changes only its colour, so kEnabled and kNotEnabled
// differ in colour alone.
const StatusLabel kEnabled{"Amp Enable is used", LabelColour::Green};
const StatusLabel kNotEnabled{"Amp Enable is used", LabelColour::Red};
const StatusLabel kFault{"Amplifier Fault Triggered", LabelColour::Red};
const StatusLabel kNoFault{"Amplifier Fault Not Triggered", LabelColour::Green};

// M114 drives the enable label: 1 gives green, while 0 or any other value gives red. The other
// three flags count as active only at 1.
INSTANTIATE_TEST_SUITE_P(
    Flags, FlagPageTick,
    ::testing::Values(FlagCase{"allQuiet", 0, 0, 1, 0, kPosLow, kNegLow, kEnabled, kNoFault},
                      FlagCase{"positiveLimit", 1, 0, 1, 0, kPosHigh, kNegLow, kEnabled, kNoFault},
                      FlagCase{"negativeLimit", 0, 1, 1, 0, kPosLow, kNegHigh, kEnabled, kNoFault},
                      FlagCase{"ampFaultAndDisabled", 0, 0, 0, 1, kPosLow, kNegLow, kNotEnabled, kFault},
                      // Only 1 counts as active.
                      FlagCase{"otherValues", 2, -1, 3, 7, kPosLow, kNegLow, kNotEnabled, kNoFault}),
    [](const ::testing::TestParamInfo<FlagCase>& info) { return std::string(info.param.name); });

TEST(StatusMonitor, NeitherFaultOptionAndUnusedEnableReadNothingForThem) {
  MonitorOnPage w(4);
  // Fault option 2 with enable option 1 ends the tick after the two limit reads. So M123, though
  // set to 1, is never read, and both labels report "not used" in green.
  w.engine.selectAmpFault(2);
  w.engine.selectAmpEnable(1);
  w.driver.clearRecords();
  w.driver.mVariables[123] = 1;
  w.monitor().tick(PageTimer::Timer1);
  EXPECT_EQ(w.driver.commands, (Commands{"i125", "M121", "M122"}));
  EXPECT_EQ(w.labels().AmpFltChk.text, "Amplifier Fault is Not used");
  EXPECT_EQ(w.labels().AmpFltChk.colour, LabelColour::Green);
  EXPECT_EQ(w.labels().HMFlag.text, "Amp Enable is not used");
  EXPECT_EQ(w.labels().HMFlag.colour, LabelColour::Green);
}

TEST(StatusMonitor, ASilentControllerReadsLowAndNotTriggered) {
  MonitorOnPage w(4);
  w.engine.selectAmpFault(0);
  // With a dead fake, no reply arrives, and the labels come out as they would for all-zero flags.
  w.driver.dead = true;
  w.monitor().tick(PageTimer::Timer1);
  EXPECT_EQ(w.labels().PosLim.text, "Positive End Limit (-Lim) is low ");
  EXPECT_EQ(w.labels().AmpFltChk.text, "Amplifier Fault Not Triggered");
}

TEST(StatusMonitor, TheHomingPagesFlagChannelNeverRewritesTheMotorsFlagInputs) {
  MonitorOnPage w(21);
  const int32_t flagWord = w.setup[1].FlagWord;
  // Choosing the flag channel on the homing page changes only the capture variables it sends. No
  // command names I125, FlagWord keeps its earlier value, and flagChannel() still returns 1.
  w.engine.homing().selectFlagChannel(2);  // "Flag Input Ch3": which capture variables the page sets
  w.monitor().tick(PageTimer::Timer2);
  w.engine.homing().editSpeed("20");
  w.engine.homing().homeButton();
  for (int i = 0; i < 3; ++i) w.monitor().tick(PageTimer::Timer1);
  for (const std::string& command : w.driver.commands)
    EXPECT_EQ(command.find("I125"), std::string::npos) << command;
  // The capture variable is written with three leading spaces, so the search needs the exact
  // string.
  EXPECT_NE(std::find(w.driver.commands.begin(), w.driver.commands.end(), "   I912=1"),
            w.driver.commands.end());
  EXPECT_EQ(w.setup[1].FlagWord, flagWord);
  EXPECT_EQ(w.engine.flagChannel(), 1);
}

TEST(StatusMonitor, HomingPageShowsTheHomeFlagAndCompletion) {
  MonitorOnPage w(21);
  w.engine.selectAmpFault(0);
  w.engine.homing().editSpeed("20");
  w.engine.homing().homeButton();  // homing: the flag frame and Timer1
  w.driver.clearRecords();
  // While homing, Timer1 reads M131, M132, M145, M133 and M143 in place of the page-4 flags. M132
  // at 1 turns NegLim red, and M145 at 1 reports the home flag high.
  w.driver.mVariables = {{131, 0}, {132, 1}, {145, 1}, {133, 0}, {143, 0}};
  w.monitor().tick(PageTimer::Timer1);
  EXPECT_EQ(w.driver.commands, (Commands{"M131", "M132", "M145", "M133", "M143"}));
  EXPECT_EQ(w.labels().NegLim.colour, LabelColour::Red);
  EXPECT_EQ(w.labels().HMFlag.text, "Home Flag is High");
  EXPECT_EQ(w.labels().HMFlag.colour, LabelColour::Red);
  EXPECT_EQ(w.labels().lblIX25, " Motor #1Homing");
  // Homed on the index, off the switch: the completion still shows.
  w.driver.mVariables = {{145, 0}, {133, 1}};
  w.monitor().tick(PageTimer::Timer1);
  EXPECT_EQ(w.labels().HMFlag.text, "Home Flag is low");
  EXPECT_EQ(w.labels().HMFlag.colour, LabelColour::Green);
  EXPECT_EQ(w.labels().lblIX25, "  #1Home Completed!");
}

TEST(StatusMonitor, CommutationCountAndPositionReadouts) {
  MonitorOnPage w(14);
  EXPECT_TRUE(w.engine.frame().timers.count(PageTimer::TimerPosition));
  // The position reply is rounded to the nearest count, so -1234.6 shows as -1235.
  w.driver.replies["#1p"] = "-1234.6\r";
  w.monitor().tick(PageTimer::TimerPosition);
  EXPECT_EQ(w.driver.commands, Commands{"#1p"});
  EXPECT_EQ(w.labels().LabelPos, "-1235");

  MonitorOnPage c(5);
  c.setup[1].CommChannel = 3;
  c.driver.clearRecords();
  // Timer4 reads the register of CommChannel 3 at $722 and divides the reply by 32, rounding 100.5
  // up.
  c.driver.replies["rx:$722"] = "3216\r";
  c.monitor().tick(PageTimer::Timer4);
  EXPECT_EQ(c.driver.commands, Commands{"rx:$722"});
  EXPECT_EQ(c.labels().Label14, "101");  // 3216 / 32 = 100.5
}

TEST(StatusMonitor, ATickWhileThePreviousOneWaitsIsSkipped) {
  MonitorOnPage w(14);
  int nested = 0;
  // onCommand runs inside the first tick's request. The nested tick returns false, sends nothing,
  // and is counted once in skippedTicks.
  w.driver.onCommand = [&](const std::string&) {
    // The window's timer fires again while the controller is still being asked.
    if (nested++ == 0) {
      EXPECT_FALSE(w.monitor().tick(PageTimer::TimerPosition));
    }
  };
  w.monitor().tick(PageTimer::TimerPosition);
  EXPECT_EQ(w.driver.commands, Commands{"#1p"});
  EXPECT_EQ(w.monitor().skippedTicks(), 1);
  w.driver.onCommand = nullptr;
  // Once the hook is removed, a tick goes through and adds the second command.
  w.monitor().tick(PageTimer::TimerPosition);
  EXPECT_EQ(w.driver.commands.size(), 2U);
}

TEST(StatusMonitor, NoTickWhileAPageButtonIsHandled) {
  MonitorOnPage w(4);
  // The I9 question of Continue lets the window's timers fire while it is shown.
  w.driver.iVariables[9] = 0;
  w.dialogs.answerMessage(link::answer::kYes, "Notice");
  w.driver.onCommand = [&](const std::string& command) {
    if (command == "I9") {
      EXPECT_FALSE(w.monitor().tick(PageTimer::Timer1));
    }
  };
  w.engine.nextButton();
  EXPECT_EQ(w.monitor().skippedTicks(), 1);
  EXPECT_EQ(std::count(w.driver.commands.begin(), w.driver.commands.end(), "i125"), 0);
}

TEST(StatusMonitor, NothingIsReadInSimulationMode) {
  // Without a device, the page starts no timers, and explicit ticks of every timer make no driver
  // call at all.
  WizardFixture w(false);
  w.startAtPageOne();
  w.setup.PageOfMotor(1) = 4;
  w.engine.buildCurrentPage();
  EXPECT_TRUE(w.engine.frame().timers.empty());
  for (PageTimer t : {PageTimer::Timer1, PageTimer::Timer2, PageTimer::Timer4, PageTimer::TimerPosition})
    w.engine.statusMonitor().tick(t);
  EXPECT_TRUE(w.driver.calls.empty());
}

TEST(StatusMonitor, StopPictureKillsAllAndSaysSo) {
  MonitorOnPage w(4);
  // Stop sends the single control character 0x0B. When no device is set, the status instead says
  // nothing was sent.
  w.engine.stopPicture();
  EXPECT_EQ(w.driver.commands, Commands{std::string(1, '\x0B')});
  EXPECT_NE(w.host.status.find("Kill all sent"), std::string::npos) << w.host.status;
  w.link.SetDeviceNumber(link::kNoDevice);
  w.engine.stopPicture();
  EXPECT_NE(w.host.status.find("nothing was sent"), std::string::npos) << w.host.status;
}

TEST(PositionFrame, ShowFEButtonSwitchesWhatTheFrameShows) {
  PositionFrame frame;
  // Each call flips between the two modes, swapping both the frame and button captions.
  toggleFollowingError(frame);
  EXPECT_EQ(frame.caption, "Following Error");
  EXPECT_EQ(frame.buttonCaption, "Show Position");
  toggleFollowingError(frame);
  EXPECT_EQ(frame.caption, "Position");
  EXPECT_EQ(frame.buttonCaption, "Show Foll Err");
}

TEST(PositionFrame, ReadsSevenMotorsFromTheControlCharacterAndMotorEightFromItsRegister) {
  WizardFixture w;
  // Motors 1 to 7 come rounded from the reply to control character 0x10. Motor 8 comes from m862
  // divided by 3072, so 30720 gives 10.
  w.driver.replies[std::string(1, '\x10')] = "1 -2.6 3 4 5 6 7.4 8\r";
  w.driver.mVariables[862] = 3072 * 10;
  PositionFrame frame;
  EXPECT_EQ(readPositionFrame(w.link, frame), (std::array<long, 8>{1, -3, 3, 4, 5, 6, 7, 10}));
  EXPECT_EQ(w.driver.commands, (Commands{std::string(1, '\x10'), "m862"}));

  w.driver.clearRecords();
  // In following-error mode, the reply to 0x06 gives motors 1 to 7. Motor 8's error is computed on
  // the controller into m1023 and read back, so -15360 / 3072 gives -5.
  w.driver.replies[std::string(1, '\x06')] = "0 0 0 0 0 0 0 0\r";
  w.driver.replies["m1023"] = "-15360\r";  // m861 - m862: 5 counts behind
  toggleFollowingError(frame);
  const auto errors = readPositionFrame(w.link, frame);
  EXPECT_EQ(w.driver.commands, (Commands{std::string(1, '\x06'), "m1023=m861-m862", "m1023"}));
  EXPECT_EQ(errors[7], -5);
}

}  // namespace
}  // namespace kelvane::wizard
