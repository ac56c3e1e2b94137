/*
 * Drives single choices on individual wizard pages through the engine. Each test checks what the
 * choice sends to the fake controller, which setup fields it stores, and which labels and options
 * the page then shows. Most tests use OnPage, which places one motor on one page and clears the
 * records so only the choice under test is seen. A few tests build WizardFixture directly, because
 * another motor's setup or the system description must be set before the page is built. Dialog
 * answers are queued on the scripted dialogs before the call that raises them.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "wizard/page_settings.h"
#include "wizard_fixture.h"

namespace kelvane::wizard {
namespace {

// A fixture with motor `motor` shown on `page`.
struct OnPage : WizardFixture {
  // The order of steps matters. startAtPageOne confirms the system description first. Then the
  // motor, its type and its page are set, and only then is the page built, so the build sees the
  // chosen type. Clearing the records last drops the commands the build itself sent.
  OnPage(int motor, int page, int motorType = kDcBrush) {
    startAtPageOne();
    link.SetCurrentMotor(static_cast<int16_t>(motor));
    setup[motor].MotorType = static_cast<int16_t>(motorType);
    // Any type other than kDcBrush counts as commutated here; for example, kDcBrushless gives 1.
    setup[motor].Commutated = motorType == kDcBrush ? 0 : 1;
    setup.PageOfMotor(motor) = static_cast<int16_t>(page);
    engine.buildCurrentPage();
    driver.clearRecords();
  }
};

// The same DAC is selected twice, yet only one command may appear, so the second selection must
// write nothing.
TEST(PageChoices, DacThreeForMotorTwoIsSentOnce) {
  OnPage w(2, 3);
  w.engine.selectDac(2);
  w.engine.selectDac(2);
  EXPECT_EQ(w.driver.commands, std::vector<std::string>{"I202=$C00B"});
  EXPECT_EQ(w.engine.controls().dac.lblIx02, "  I202=$C00B");
}

TEST(PageChoices, AnOutputAnotherMotorDrivesIsNotRecommendedAndChoosingItWarns) {
  WizardFixture w;
  w.startAtPageOne();
  w.setup[1].Commutated = kTrue;  // motor 1 commutated on the $C002/$C003 pair
  w.setup[1].DacAddress = 0xC002;
  // Motor 1's setup is written before motor 2's page is built, because the preselected output and
  // the advice text are settled when the page is built.
  w.link.SetCurrentMotor(2);
  w.setup[2].MotorType = kDcBrush;
  w.setup[2].Commutated = kFalse;
  w.setup.PageOfMotor(2) = 3;
  w.engine.buildCurrentPage();
  EXPECT_EQ(w.engine.controls().dac.dacOption, 2);  // DAC 3 ($C00B), not DAC 2 ($C002)
  EXPECT_EQ(w.setup[2].DacAddress, 0xC00B);
  // The page's advice names the output it preselected.
  EXPECT_NE(w.engine.frame().instruction.find("you should use DAC channel  3."), std::string::npos)
      << w.engine.frame().instruction;
  w.dialogs.expectAllAnswered();  // a free output asks nothing

  // Each taken output is tried with its own queued warning. Calling expectAllAnswered after every
  // selection proves that each choice raises exactly that one warning.
  for (int taken : {1, 0}) {  // DAC 2 ($C002) and DAC 1 ($C003)
    SCOPED_TRACE(taken);
    w.dialogs.answerMessage(link::answer::kOk, "Warning", "Motor #1 already drives the commutation outputs");
    w.engine.selectDac(taken);
    w.dialogs.expectAllAnswered();
  }
}

// Option 0 is the high-true fault. With the page's other defaults, the whole word is 0xE0C000. It
// is sent as a decimal I125 value and kept in FlagWord, with polarity 1 stored alongside.
TEST(PageChoices, HighTrueFaultWithEnableKillThisMotorAndLimitsGivesE0C000) {
  OnPage w(1, 4);
  w.engine.selectAmpFault(0);
  EXPECT_EQ(w.driver.commands, std::vector<std::string>{"I125=" + std::to_string(0xE0C000)});
  EXPECT_EQ(w.setup[1].AmpFaultPolarity, 1);
  EXPECT_EQ(w.setup[1].FlagWord, 0xE0C000);
}

TEST(PageChoices, TwoAxisBoardWithAnAxb16OffersItsExpansionChannels) {
  WizardFixture w;
  // The system description is set before startAtPageOne so that the confirmation sees it. The same
  // six-entry list is then expected on the DAC, flag and encoder pages.
  w.engine.setSystemDescription(1, 1, true);
  w.startAtPageOne();
  const std::vector<int> options{0, 1, 8, 9, 10, 11};  // channels 1, 2, 9..12
  w.setup.PageOfMotor(1) = 3;
  w.engine.buildCurrentPage();
  EXPECT_EQ(w.engine.controls().dac.enabledDacs, options);
  EXPECT_EQ(w.engine.controls().dac.enabledPairs, (std::vector<int>{0, 4, 5}));

  w.setup.PageOfMotor(1) = 4;
  w.engine.buildCurrentPage();
  EXPECT_EQ(w.engine.controls().flags.flagComboItems,
            (std::vector<std::string>{"Flag Input Ch1", "Flag Input Ch2", "Flag Input Ch9", "Flag Input Ch10",
                                      "Flag Input Ch11", "Flag Input Ch12"}));
  w.driver.clearRecords();
  w.engine.selectFlagChannel(2);  // "Flag Input Ch9"
  const auto& c = w.engine.controls().flags;
  // The expected word is rebuilt with flagWord from the page's current options and channel index
  // 8. This way only the low 16 bits are fixed by the test, and the whole word must match the one
  // command sent.
  const long word = flagWord({8, c.ampFaultOption, c.ampEnableOption, c.killOption, c.posLimOption}).word;
  EXPECT_EQ(word & 0xFFFF, 0xC020);  // flag channel 9
  EXPECT_EQ(w.driver.commands, std::vector<std::string>{"I125=" + std::to_string(word)});

  w.setup.PageOfMotor(1) = 12;
  w.engine.buildCurrentPage();
  EXPECT_EQ(w.engine.controls().encoder.enabledEncoders, options);
}

TEST(PageChoices, EncoderTwoOnTheCommutationAndPositionPages) {
  OnPage commutation(1, 5, kDcBrushless);
  // On page 5 the choice sends the address and then a read of I905, channel 2's decode. The
  // fixture sets every channel's decode to 7, which is what fills lblcomdcd.
  commutation.engine.selectEncoder(1);
  EXPECT_EQ(commutation.driver.commands, (std::vector<std::string>{"I183=$C005", "I905"}));
  EXPECT_EQ(commutation.engine.controls().encoder.LblEnc, " I183=$C005");
  EXPECT_EQ(commutation.engine.controls().quadrature.lblcomdcd, "I905=7");
  EXPECT_EQ(commutation.setup[1].CommAddress, 0xC005);  // kept for the listing and the consistency check

  OnPage position(1, 12);
  // On the position page the same index sends a single entry, and stores channel 2 (index + 1) in
  // PositionChannel.
  position.engine.selectEncoder(1);
  EXPECT_EQ(position.driver.commands, std::vector<std::string>{"I103=$721"});
  EXPECT_EQ(position.setup[1].PositionChannel, 2);
}

TEST(PageChoices, DecodeTestPageShowsTheDecodeATestLeft) {
  OnPage w(1, 15);
  w.setup[1].PositionChannel = 1;
  w.driver.iVariables[900] = 3;  // the plot window inverted 7 to 3
  // decodeChangedByTest rereads the decode of position channel 1 (I900) and only refreshes the
  // label. Counting the commands that contain '=' proves nothing was written back.
  w.engine.decodeChangedByTest();
  EXPECT_EQ(w.engine.controls().quadrature.lbli900, "I900 = 3");
  EXPECT_EQ(std::count_if(w.driver.commands.begin(), w.driver.commands.end(),
                          [](const std::string& c) { return c.find('=') != std::string::npos; }),
            0);
}

TEST(PageChoices, EncoderPagesNameTheirOwnMotor) {
  for (int page : {5, 12, 13, 17, 18}) {
    SCOPED_TRACE(page);
    // Each page is built afresh for motor 3, so the label can only come from that page's own
    // build.
    OnPage third(3, page, kDcBrushless);
    EXPECT_EQ(third.engine.controls().encoder.Label8, " Motor #3");
  }
}

TEST(PageChoices, PageSevenShowsTheMultiplicationOfTheDecodeReadOnPageFive) {
  OnPage w(1, 5, kDcBrushless);  // the commutation encoder's decode reads 7: x4
  // The motor is built on page 5 first and then page 7 is built directly. The multiplication that
  // page 7 shows must therefore come from what the page 5 build stored.
  w.setup.PageOfMotor(1) = 7;
  w.engine.buildCurrentPage();
  EXPECT_EQ(w.engine.controls().commutationSize.TimesLabel, "(times 4)");
  EXPECT_NE(w.engine.frame().instruction.find("encoder counts (times 4) per revolution"), std::string::npos);
}

TEST(PageChoices, QuadratureKeepsTheDirectionSense) {
  struct Case {
    int decode;
    int option;
    std::vector<std::string> commands;
  } cases[] = {
      {7, 1, {"I900", "I900=6"}},
      {3, 0, {"I900", "I900=1"}},
      {4, 1, {"I900"}},
  };
  // For decode 7 with option 1, a read is followed by I900=6. For decode 3 with option 0, it is
  // followed by I900=1. Decode 4 with option 1 is only read and left as it is.
  for (const auto& c : cases) {
    OnPage w(1, 15);
    w.driver.iVariables[900] = c.decode;
    w.engine.selectQuadrature(c.option);
    EXPECT_EQ(w.driver.commands, c.commands) << c.decode;
  }
}

TEST(PageChoices, LoopScaleIsWrittenOnCommitOnBothLoopPages) {
  OnPage w(1, 12);
  // Typing 120 keystroke by keystroke sends nothing and keeps the text as typed.
  for (const char* typed : {"1", "12", "120"}) {
    // editLoopScale only updates the text box. Nothing is sent until commitLoopScale.
    w.engine.editLoopScale(typed);
    EXPECT_EQ(w.engine.controls().loopScale.txtLoopScale, typed);
  }
  EXPECT_TRUE(w.driver.commands.empty());
  w.engine.commitLoopScale();
  // A second commit with the same value sends nothing, so only one I108 appears.
  w.engine.commitLoopScale();
  EXPECT_EQ(w.driver.commands, std::vector<std::string>{"I108=120"});

  // Clearing the box is not rewritten while typing; the next digits are the user's own.
  w.driver.clearRecords();
  w.engine.editLoopScale("");
  EXPECT_EQ(w.engine.controls().loopScale.txtLoopScale, "");
  w.engine.editLoopScale("9");
  w.engine.editLoopScale("96");
  w.engine.commitLoopScale();
  EXPECT_EQ(w.driver.commands, std::vector<std::string>{"I108=96"});

  // An empty entry committed becomes 96 in the field.
  w.driver.clearRecords();
  w.engine.editLoopScale("200");
  // 200 is committed first, so the later fallback to 96 is a change and gets written rather than
  // skipped.
  w.engine.commitLoopScale();
  w.engine.editLoopScale("");
  w.engine.commitLoopScale();
  EXPECT_EQ(w.driver.commands, (std::vector<std::string>{"I108=200", "I108=96"}));
  EXPECT_EQ(w.engine.controls().loopScale.txtLoopScale, "96");

  // The same edit-and-commit on page 17 writes I109 instead of I108.
  w.setup.PageOfMotor(1) = 17;
  w.engine.buildCurrentPage();
  w.driver.clearRecords();
  w.engine.editLoopScale("200");
  w.engine.commitLoopScale();
  EXPECT_EQ(w.driver.commands, std::vector<std::string>{"I109=200"});
}

TEST(PageChoices, ServoFrequencySendsOnlyChangesAndRefusesDividerSixteen) {
  OnPage w(1, 1);
  // Option 2 is chosen twice and i10 is sent once, in the lowercase form shown.
  w.engine.selectPhaseClock(2);
  w.engine.selectPhaseClock(2);
  EXPECT_EQ(w.driver.commands, std::vector<std::string>{"i10=3713707"});
  EXPECT_EQ(w.engine.controls().servoClock.lbl_I10, "I10 = 3,713,707");
  // This notice is queued before the jumper toggles that follow.
  w.dialogs.answerMessage(link::answer::kOk, "Notice", "The higest value allowed for I10 is 8388608.");
  // Untick the factory-ticked E5 and E6: divider 8 is still valid, 16 is not.
  w.engine.toggleEJumper(2, false);
  w.engine.toggleEJumper(3, false);
  EXPECT_EQ(w.engine.controls().servoClock.lbl_I10, "ReConfigure");
  EXPECT_EQ(w.engine.controls().servoClock.lbl_SIT, "Undefined");
}

TEST(PageChoices, DacOffsetEntryIsLimitedAndWrittenThroughTheDriver) {
  OnPage w(1, 14);
  // The sign is toggled before typing. So 20000 is limited to 10923 and stored as -10923, and both
  // the I129 write and the volts label carry the minus sign.
  w.engine.toggleDacOffsetSign();
  w.engine.typeDacOffset("20000");
  EXPECT_EQ(w.engine.controls().dacOffset.TxtDac, "10923");
  EXPECT_EQ(w.engine.controls().dacOffset.VSDac, -10923);
  EXPECT_EQ(w.engine.controls().dacOffset.LblDac, "I129=-10923");
  EXPECT_EQ(w.engine.controls().dacOffset.LblDacVol, "-3.3334Volts");
  EXPECT_EQ(w.driver.iVariables[129], -10923);
}

TEST(PageChoices, OffsetPageShowsWhatACalibrationLeftAndItsSignWritesOnlyAChange) {
  OnPage w(1, 14);
  // Only VexaSetIVariable calls are counted, so reads made while refreshing the page do not show
  // up as writes.
  const auto writes = [&w] { return w.driver.callsTo("VexaSetIVariable"); };
  w.engine.toggleDacOffsetSign();  // "-" on zero is still zero
  EXPECT_TRUE(writes().empty());

  w.driver.iVariables[129] = -174;  // what a calibration left in the controller
  w.engine.offsetChangedByTest("0.1");
  const auto& c = w.engine.controls().dacOffset;
  EXPECT_EQ(c.LblDac, "i129=-174");
  EXPECT_EQ(c.TxtDac, "174");
  EXPECT_EQ(c.ComDDir, "-");
  EXPECT_EQ(c.StepSzTxT, "0.1");  // the step the user chose stays
  EXPECT_TRUE(writes().empty());
  // Only now, with -174 in the controller, does toggling the sign write, sending the magnitude 174
  // with the opposite sign.
  w.engine.toggleDacOffsetSign();
  EXPECT_EQ(writes(), std::vector<std::string>{"VexaSetIVariable 0 129 174"});
}

TEST(PageChoices, InterpolatorBoardQuestionNoFallsBackToTheEncoder) {
  OnPage w(1, 11);
  // Answering No to the interpolator question sends option 4 back to option 0. Option 3 then
  // leaves the quadrature control disabled.
  w.dialogs.answerMessage(link::answer::kNo, "Intrapolator board");
  w.engine.selectFeedbackSensor(4);
  EXPECT_EQ(w.engine.controls().feedbackSensor.posFbOption, 0);
  w.engine.selectFeedbackSensor(3);
  EXPECT_FALSE(w.engine.controls().quadrature.quadEnabled);
}

TEST(PageChoices, MotorTypeSetsCommutationAndThePhasingMenu) {
  OnPage w(1, 2);
  // Type 3 sets Commutated to 1 and the slip-and-flux caption. Type 2 shows the linear choice.
  // Type 1 hides it again and disables the phasing menu.
  w.engine.selectMotorType(3);
  EXPECT_EQ(w.setup[1].Commutated, 1);
  EXPECT_EQ(w.engine.controls().motorType.phasingMenuCaption, "Slip and Flux Tuning");
  w.engine.selectMotorType(2);
  EXPECT_TRUE(w.engine.controls().motorType.linearVisible);
  w.engine.selectMotorType(1);
  EXPECT_FALSE(w.engine.controls().motorType.phasingMenuEnabled);
  EXPECT_FALSE(w.engine.controls().motorType.linearVisible);
}

}  // namespace
}  // namespace kelvane::wizard
