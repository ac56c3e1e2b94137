#include "link/controller_link.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "fake_driver.h"
#include "manual_waiter.h"
#include "scripted_dialogs.h"

namespace kelvane::link {
namespace {

using testing::FakeDriver;
using testing::ManualWaiter;
using testing::QuestionKind;
using testing::ScriptedDialogs;
using Commands = std::vector<std::string>;

class LinkTest : public ::testing::Test {
 protected:
  LinkTest() { link.SetDeviceNumber(0); }

  FakeDriver driver;
  ScriptedDialogs dialogs;
  ManualWaiter waiter{10'000};
  ControllerLink link{driver, dialogs, waiter};
};

// ---- SendCommand and the reply buffer ---------------------------------------------------------------------

TEST_F(LinkTest, ReplyBufferIsAlways255CharactersPaddedWithBlanks) {
  driver.replies["ver"] = "VEXA1 firmware 1.17\r";
  EXPECT_EQ(link.SendCommand("ver", 128), 20);
  EXPECT_EQ(driver.calls.back(), "VexaGetResponseA 0 129 ver") << "128 characters and the terminating zero";
  ASSERT_EQ(link.ResponseBuffer().size(), 255u);
  EXPECT_EQ(link.ResponseBuffer(), std::string("VEXA1 firmware 1.17\r") + std::string(235, ' '));
  EXPECT_EQ(link.replyLine(), "VEXA1 firmware 1.17");

  driver.replies["I130"] = "2000\r";
  link.SendCommand("I130");
  EXPECT_EQ(driver.calls.back(), "VexaGetResponseA 0 256 I130");
  EXPECT_EQ(link.ResponseBuffer().substr(0, 6), "2000\r ") << "the longer old reply must not shine through";
  EXPECT_DOUBLE_EQ(link.replyValue(), 2000);
}

TEST_F(LinkTest, AReplyOf255CharactersFitsWhole) {
  const std::string reply = std::string(254, '7') + "\r";
  driver.replies["list"] = reply;
  EXPECT_EQ(link.SendCommand("list"), 255);
  EXPECT_EQ(link.ResponseBuffer(), reply);
}

TEST_F(LinkTest, AnOverlongReplyStaysInsideTheBuffer) {
  driver.replies["list"] = std::string(1000, '7');
  EXPECT_GT(link.SendCommand("list"), 0);
  EXPECT_EQ(link.ResponseBuffer().size(), 255u);
}

TEST_F(LinkTest, NoAnswerLeavesABlankBufferNotTheLastReply) {
  driver.replies["I130"] = "2000\r";
  link.SendCommand("I130");
  driver.dead = true;
  EXPECT_LT(link.SendCommand("I130"), 1);
  EXPECT_EQ(link.ResponseBuffer(), std::string(255, ' '));
  EXPECT_DOUBLE_EQ(link.replyValue(), 0);
}

// ---- I-variables of the open device -----------------------------------------------------------------------

TEST_F(LinkTest, IVariableHelpersUseTheOpenDeviceAndLeaveTheReplyBuffer) {
  link.SetDeviceNumber(3);
  driver.replies["ver"] = "1.17\r";
  link.SendCommand("ver");
  driver.iVariables = {{10, 3713707}, {129, -250}};

  EXPECT_EQ(link.getIVariableLong(10), 3713707);
  EXPECT_EQ(link.getIVariable(129), -250);
  EXPECT_EQ(link.getIVariable(19, 7), 7) << "an unknown variable reads as the default";
  link.setIVariable(129, 120);
  EXPECT_TRUE(link.iVariableEquals(129, "120"));
  EXPECT_FALSE(link.iVariableEquals(129, "121"));

  EXPECT_EQ(driver.callsTo("VexaGetIVariableLong"), Commands{"VexaGetIVariableLong 3 10"});
  EXPECT_EQ(driver.callsTo("VexaSetIVariable"), Commands{"VexaSetIVariable 3 129 120"});
  EXPECT_EQ(link.replyLine(), "1.17") << "the helpers do not go through the shared reply buffer";
}

// ---- simulation mode
// ------------------------------------------------------------------------------------------

TEST_F(LinkTest, InSimulationModeNothingIsSentAndNoFaultReported) {
  for (auto& motor : driver.status) motor = {false, true, true, true};  // everything would be wrong
  driver.mVariables = {{131, 1}, {132, 1}, {143, 1}};
  driver.iVariables = {{100, 1}, {101, 1}};
  link.SetDeviceNumber(kNoDevice);

  EXPECT_EQ(link.SendCommand("I130"), 0);
  EXPECT_FALSE(link.CheckAmpFault());
  EXPECT_FALSE(link.CheckGantryAmpFault());
  EXPECT_FALSE(link.CheckLimits());
  EXPECT_FALSE(link.CheckGantryLimits());
  EXPECT_EQ(link.CheckStatusFlags(), 0);
  link.NotifyMotorsKilled();
  link.ClearTestPrograms();
  link.KillAll();

  EXPECT_TRUE(driver.calls.empty()) << driver.calls.front();
  EXPECT_TRUE(dialogs.questions().empty());
  EXPECT_EQ(waiter.sleptMs(), 0);
}

// ---- amplifier fault --------------------------------------------------------------------------------------

const char* const kAmpFaultText =
    "The amplifier fault signal (as seen by VEXA) is true, and you may not proceed until the fault condition "
    "is "
    "removed.  Please check your amplifier and make sure this signal is wired correctly and that you have "
    "properly "
    "specified HIGH-true or LOW-true iterpretation.";
const char* const kGantryAmpFaultText =
    "The amplifier fault signal for second gantry motor (as seen by VEXA) is true, and you may not proceed "
    "until "
    "the fault condition is removed.  Please check your amplifier and make sure this signal is wired "
    "correctly and "
    "that you have properly specified HIGH-true or LOW-true iterpretation.";

struct AmpCase {
  const char* name;
  bool gantry;
  bool enabled;
  bool fault;
  int activation;  // Ix00 before the check
  Commands commands;
};

// Readable test names in the listing.
void PrintTo(const AmpCase& c, std::ostream* out) {
  std::ostream& os = *out;
  os << c.name;
}

class AmpFaultCheck : public LinkTest, public ::testing::WithParamInterface<AmpCase> {};

TEST_P(AmpFaultCheck, EnablesOnlyADisabledAmplifierAndRestoresIx00) {
  const AmpCase& c = GetParam();
  link.SetCurrentMotor(3);
  link.SetGantryMotor(4);
  const int motor = c.gantry ? 4 : 3;
  driver.status[motor - 1].ampEnabled = c.enabled;
  driver.status[motor - 1].ampFault = c.fault;
  driver.iVariables[motor * 100] = c.activation;
  if (c.fault) dialogs.answerMessage(answer::kOk, "Warning", c.gantry ? kGantryAmpFaultText : kAmpFaultText);

  const bool faulted = c.gantry ? link.CheckGantryAmpFault() : link.CheckAmpFault();

  EXPECT_EQ(faulted, c.fault);
  EXPECT_EQ(driver.commands, c.commands);
  EXPECT_EQ(driver.iVariables[motor * 100], c.activation);
  EXPECT_EQ(driver.callsTo("VexaAmpFault"), Commands{"VexaAmpFault 0 " + std::to_string(motor - 1)});
  if (c.fault) {
    ASSERT_EQ(dialogs.questions().size(), 1u);
    EXPECT_EQ(dialogs.questions()[0].style, 16);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, AmpFaultCheck,
    ::testing::Values(
        AmpCase{"EnabledNoFault", false, true, false, 1, {}},
        AmpCase{"EnabledFault", false, true, true, 1, {}},
        AmpCase{"DisabledInactive", false, false, false, 0, {"I300=1", "#3O0", "#3K", "I300=0"}},
        AmpCase{"DisabledActiveFault", false, false, true, 1, {"I300=1", "#3O0", "#3K", "I300=1"}},
        AmpCase{"GantryDisabledFault", true, false, true, 0, {"I400=1", "#4O0", "#4K", "I400=0"}},
        AmpCase{"GantryEnabledNoFault", true, true, false, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The amplifier stays enabled until the clock reaches the start rounded to a whole second, plus one second.
struct WaitCase {
  int64_t startMs;
  int64_t killAtMs;
};

// Readable test names in the listing.
void PrintTo(const WaitCase& c, std::ostream* out) {
  std::ostream& os = *out;
  os << "start " << c.startMs << " ms";
}

class EnableWait : public ::testing::TestWithParam<WaitCase> {};

TEST_P(EnableWait, KillComesAtTheRoundedSecondPlusOne) {
  FakeDriver driver;
  ScriptedDialogs dialogs;
  ManualWaiter waiter{GetParam().startMs};
  ControllerLink link{driver, dialogs, waiter};
  link.SetDeviceNumber(0);
  driver.status[0].ampEnabled = false;
  int64_t killedAt = -1;
  int64_t enabledAt = -1;
  driver.onCommand = [&](const std::string& command) {
    if (command == "#1O0") enabledAt = waiter.nowMs();
    if (command == "#1K") killedAt = waiter.nowMs();
  };

  EXPECT_FALSE(link.CheckAmpFault());

  EXPECT_EQ(enabledAt, GetParam().startMs);
  EXPECT_GE(killedAt, GetParam().killAtMs);
  EXPECT_LT(killedAt, GetParam().killAtMs + 20);  // within a poll interval or two
  EXPECT_GT(waiter.eventPasses(), 0) << "window events must get through while waiting";
}

INSTANTIATE_TEST_SUITE_P(Table, EnableWait,
                         ::testing::Values(WaitCase{0, 1000}, WaitCase{499, 1000}, WaitCase{500, 2000},
                                           WaitCase{12'345, 13'000},
                                           // one second before midnight on a seconds-since-midnight clock
                                           WaitCase{86'399'400, 86'400'000},
                                           WaitCase{86'399'700, 86'401'000}));

// ---- limits -----------------------------------------------------------------------------------------------

const char* const kAdvice =
    ", and you may not proceed until the limit condition is removed.  Please check your limit switches and "
    "make "
    "sure this normally grounded signal is wired correctly.";

struct LimitCase {
  bool gantry;
  bool positive;
  bool negative;
  std::string text;  // "" = no message
};

// Readable test names in the listing.
void PrintTo(const LimitCase& c, std::ostream* out) {
  std::ostream& os = *out;
  os << (c.gantry ? "gantry" : "motor") << " +" << c.positive << " -" << c.negative;
}

class LimitCheck : public LinkTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(LimitCheck, MessageByWhichLimitIsActive) {
  const LimitCase& c = GetParam();
  link.SetCurrentMotor(1);
  link.SetGantryMotor(2);
  const int motor = c.gantry ? 2 : 1;
  driver.status[motor - 1].positiveLimit = c.positive;
  driver.status[motor - 1].negativeLimit = c.negative;
  if (!c.text.empty()) dialogs.answerMessage(answer::kOk, "Warning", c.text);

  EXPECT_EQ(c.gantry ? link.CheckGantryLimits() : link.CheckLimits(), !c.text.empty());
  if (!c.text.empty()) {
    ASSERT_EQ(dialogs.questions().size(), 1u);
    EXPECT_EQ(dialogs.questions()[0].text, c.text);
    EXPECT_EQ(dialogs.questions()[0].style, 16);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, LimitCheck,
    ::testing::Values(
        LimitCase{false, false, false, ""}, LimitCase{true, false, false, ""},
        LimitCase{
            false, true, true,
            std::string("Both the positive and the negative position signal (as seen by VEXA) are true") +
                kAdvice},
        LimitCase{false, false, true,
                  std::string("The negative position signal (as seen by VEXA) is true") + kAdvice},
        LimitCase{false, true, false,
                  std::string("The positive position signal (as seen by VEXA) is true") + kAdvice},
        LimitCase{
            true, true, true,
            std::string("Both the positive and the negative position signal of the second gantry motor (as "
                        "seen by VEXA) are true") +
                kAdvice},
        LimitCase{
            true, false, true,
            std::string("The negative position signal of the second gantry motor (as seen by VEXA) is true") +
                kAdvice},
        LimitCase{
            true, true, false,
            std::string("The positive position signal of the second gantry motor (as seen by VEXA) is true") +
                kAdvice}));

TEST_F(LinkTest, LimitCheckOnAnInactiveMotorLeavesIx00AtZero) {
  link.SetCurrentMotor(2);
  driver.status[1].ampEnabled = false;
  driver.iVariables[200] = 0;
  EXPECT_FALSE(link.CheckLimits());
  EXPECT_EQ(driver.iVariables[200], 0);
  EXPECT_EQ(driver.commands, (Commands{"I200=1", "#2O0", "#2K", "I200=0"}));
}

// ---- status flags -----------------------------------------------------------------------------------------

struct FlagCase {
  int m31, m32, m43;
  int result;
  const char* text;  // nullptr = no message
};

// Readable test names in the listing.
void PrintTo(const FlagCase& c, std::ostream* out) {
  std::ostream& os = *out;
  os << "M31=" << c.m31 << " M32=" << c.m32 << " M43=" << c.m43;
}

class StatusFlags : public LinkTest, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(StatusFlags, MessageByCountAndLastFlag) {
  const FlagCase& c = GetParam();
  link.SetCurrentMotor(5);
  driver.mVariables = {{531, c.m31}, {532, c.m32}, {543, c.m43}};
  driver.replies["P1"] = "1\r";
  link.SendCommand("P1");  // a reply of 1 already in the buffer is no flag
  driver.clearRecords();
  if (c.text) dialogs.answerMessage(answer::kOk, "Warning", c.text);

  EXPECT_EQ(link.CheckStatusFlags(), c.result);

  EXPECT_EQ(driver.commands, (Commands{"M531", "M532", "M543"}));
  if (c.text) {
    EXPECT_EQ(dialogs.questions().at(0).text, c.text);
    EXPECT_EQ(dialogs.questions().at(0).style, 16);
    EXPECT_EQ(dialogs.cursor(), MouseCursor::Arrow);
  } else {
    EXPECT_TRUE(dialogs.events().empty());
  }
}

const char* const kPositive =
    "Positive End Limit (-Lim) is triggered. Please jog your motor out of the Positive End Limit";
const char* const kNegative =
    "Negative End Limit (+Lim) is triggered. Please jog your motor out of the Negative End Limit";
const char* const kAmp = "Amplifier Fault is triggered. Please Cycle Power or Reset your Amplifier.";
const char* const kAll =
    "Your Limit Switches may not be Functioning - VEXA has detected signals from of both positive and "
    "negative "
    "limit. Are they connected to approperiate Power Supplies?";

INSTANTIATE_TEST_SUITE_P(Table, StatusFlags,
                         ::testing::Values(FlagCase{0, 0, 0, 0, nullptr}, FlagCase{1, 0, 0, 1, kPositive},
                                           FlagCase{0, 1, 0, 1, kNegative}, FlagCase{0, 0, 1, 1, kAmp},
                                           FlagCase{1, 1, 0, 1, kNegative},  // count 2, last code 3
                                           FlagCase{1, 0, 1, 1, kAmp}, FlagCase{1, 1, 1, 1, kAll},
                                           FlagCase{2, 0, 0, 0, nullptr},  // only exactly 1 is a flag
                                           FlagCase{-1, 0, 0, 0, nullptr}));

// ---- killed-motors notice ---------------------------------------------------------------------------------

const char* const kKilledText =
    "One or more active motors will be killed before this test begins.  If you are using Brushless DC motors "
    "to "
    "reactivate these motors, it will be necessary to rephase them before applying open loop commands or "
    "closing "
    "their position loops again.";

TEST_F(LinkTest, NoticeWhenAnyMotorIsActiveReadingUpToTheFirstActive) {
  driver.iVariables[301] = 1;  // motor 3: Ix00 = 0, Ix01 = 1
  dialogs.setCursor(MouseCursor::Busy);
  dialogs.answerMessage(answer::kOk, "Notice", kKilledText);

  link.NotifyMotorsKilled();

  EXPECT_EQ(dialogs.questions().at(0).style, 320);
  EXPECT_EQ(driver.callsTo("VexaGetIVariable"),
            (Commands{"VexaGetIVariable 0 100", "VexaGetIVariable 0 101", "VexaGetIVariable 0 200",
                      "VexaGetIVariable 0 201", "VexaGetIVariable 0 300", "VexaGetIVariable 0 301"}));
  EXPECT_EQ(dialogs.events(), (Commands{"cursor Busy", "cursor Default", "cursor Busy"}));
}

TEST_F(LinkTest, NoNoticeWhenNoMotorIsActive) {
  link.NotifyMotorsKilled();
  EXPECT_EQ(driver.callsTo("VexaGetIVariable").size(), 16u);
  EXPECT_TRUE(dialogs.questions().empty());
}

TEST_F(LinkTest, TickingDontShowSilencesTheNoticeForTheRun) {
  driver.iVariables[800] = 1;
  dialogs.answerMessageTickingDontShow(answer::kOk);
  link.NotifyMotorsKilled();
  EXPECT_TRUE(dialogs.dontShowAgain());
  driver.clearRecords();

  link.NotifyMotorsKilled();
  EXPECT_TRUE(driver.calls.empty());
  EXPECT_EQ(dialogs.questions().size(), 1u);
}

// ---- test programs and kill all ---------------------------------------------------------------------------

TEST_F(LinkTest, ClearTestProgramsEmptiesBothPlcsAndProgram999) {
  link.ClearTestPrograms();
  EXPECT_EQ(driver.commands,
            (Commands{"open plc 30 clr cls", "open plc 31 clr cls", "open prog 999 clr cls"}));
}

TEST_F(LinkTest, KillAllSendsCharacter11Alone) {
  link.SetDeviceNumber(2);
  link.KillAll();
  EXPECT_EQ(driver.calls, Commands{"VexaSendCharA 2 11"});
}

}  // namespace
}  // namespace kelvane::link
