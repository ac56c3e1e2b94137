#include "link/controller_link.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "fake_driver.h"
#include "link/command_text.h"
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
  // Every test starts with device 0 open. The simulation-mode test switches to kNoDevice.
  LinkTest() { link.SetDeviceNumber(0); }

  FakeDriver driver;
  ScriptedDialogs dialogs;
  ManualWaiter waiter{10'000};
  ControllerLink link{driver, dialogs, waiter};
};

// ---- SendCommand and the reply buffer ---------------------------------------------------------------------

TEST_F(LinkTest, ReplyBufferIsAlways255CharactersPaddedWithBlanks) {
  driver.replies["ver"] = "VEXA1 firmware 1.17\r";
  // Passing 128 limits the reply to 128 characters, so the driver is asked for 129 to leave room
  // for the terminating zero. The default size asks for 256. The return value, 20, is the length
  // of the reply.
  EXPECT_EQ(link.SendCommand("ver", 128), 20);
  EXPECT_EQ(driver.calls.back(), "VexaGetResponseA 0 129 ver") << "128 characters and the terminating zero";
  ASSERT_EQ(link.ResponseBuffer().size(), 255u);
  // The buffer always holds 255 characters: here the 20-character reply followed by 235 blanks.
  EXPECT_EQ(link.ResponseBuffer(), std::string("VEXA1 firmware 1.17\r") + std::string(235, ' '));
  EXPECT_EQ(link.replyLine(), "VEXA1 firmware 1.17");

  driver.replies["I130"] = "2000\r";
  link.SendCommand("I130");
  EXPECT_EQ(driver.calls.back(), "VexaGetResponseA 0 256 I130");
  // The shorter reply is padded with blanks, and the blanks overwrite the tail of the longer "ver"
  // reply that was in the buffer before.
  EXPECT_EQ(link.ResponseBuffer().substr(0, 6), "2000\r ") << "the longer old reply must not shine through";
  EXPECT_DOUBLE_EQ(link.replyValue(), 2000);
}

TEST_F(LinkTest, AReplyOf255CharactersFitsWhole) {
  // A reply of 254 digits plus the carriage return is exactly 255 characters, and the count
  // returned is 255.
  const std::string reply = std::string(254, '7') + "\r";
  driver.replies["list"] = reply;
  EXPECT_EQ(link.SendCommand("list"), 255);
  EXPECT_EQ(link.ResponseBuffer(), reply);
}

TEST_F(LinkTest, AnOverlongReplyStaysInsideTheBuffer) {
  // A 1000-character reply must still return a positive count and leave the buffer at 255
  // characters.
  driver.replies["list"] = std::string(1000, '7');
  EXPECT_GT(link.SendCommand("list"), 0);
  EXPECT_EQ(link.ResponseBuffer().size(), 255u);
}

TEST_F(LinkTest, NoAnswerLeavesABlankBufferNotTheLastReply) {
  driver.replies["I130"] = "2000\r";
  link.SendCommand("I130");
  // With the driver dead, SendCommand returns a count below 1. The buffer is reset to all blanks,
  // so replyValue reads 0 rather than the earlier 2000.
  driver.dead = true;
  EXPECT_LT(link.SendCommand("I130"), 1);
  EXPECT_EQ(link.ResponseBuffer(), std::string(255, ' '));
  EXPECT_DOUBLE_EQ(link.replyValue(), 0);
}

// ---- I-variables of the open device -----------------------------------------------------------------------

TEST_F(LinkTest, IVariableHelpersUseTheOpenDeviceAndLeaveTheReplyBuffer) {
  // The I-variable helpers address the device set here (3) through direct driver calls, not text
  // commands. That is why the "ver" reply stays readable afterwards.
  link.SetDeviceNumber(3);
  driver.replies["ver"] = "1.17\r";
  link.SendCommand("ver");
  driver.iVariables = {{10, 3713707}, {129, -250}};

  EXPECT_EQ(link.getIVariableLong(10), 3713707);
  EXPECT_EQ(link.getIVariable(129), -250);
  // Variable 19 is not in the driver's table, so the default argument of 7 is returned.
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
  // With kNoDevice every check reports no problem, and SendCommand returns 0 without calling the
  // driver, raising a question or sleeping.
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

  // The streamed front() is evaluated only when the expectation fails, and then calls is not
  // empty.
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
// The message texts are compared character for character with the text the dialog shows.
const char* const kGantryAmpFaultText =
    "The amplifier fault signal for second gantry motor (as seen by VEXA) is true, and you may not proceed "
    "until "
    "the fault condition is removed.  Please check your amplifier and make sure this signal is wired "
    "correctly and "
    "that you have properly specified HIGH-true or LOW-true iterpretation.";

// One row of the table: which motor is checked (3, or the gantry motor 4), its status, its Ix00
// value, the refusal expected and the command lines expected once status reads are removed.
struct AmpCase {
  const char* name;
  bool gantry;
  FakeDriver::MotorStatus status;
  int activation;         // Ix00 before the check
  MotionRefusal refusal;  // None: the motor may move
  Commands commands;      // the lines sent, the status reads left out
};

// Readable test names in the listing.
void PrintTo(const AmpCase& c, std::ostream* out) {
  std::ostream& os = *out;
  os << c.name;
}

// rfind with position 0 tests for a prefix, so only lines that start with "RX$" are dropped.
Commands withoutStatusReads(const Commands& commands) {
  Commands kept;
  for (const auto& line : commands)
    if (line.rfind("RX$", 0) != 0) kept.push_back(line);
  return kept;
}

class AmpFaultCheck : public LinkTest, public ::testing::WithParamInterface<AmpCase> {};

// Only a disabled amplifier with nothing else against moving is enabled to see its fault line; Ix00 is always
// put back.
TEST_P(AmpFaultCheck, ReadsFirstAndProbesOnlyWhenNothingElseRefuses) {
  const AmpCase& c = GetParam();
  link.SetCurrentMotor(3);
  link.SetGantryMotor(4);
  const int motor = c.gantry ? 4 : 3;
  driver.status[motor - 1] = c.status;
  driver.iVariables[motor * 100] = c.activation;
  if (c.refusal != MotionRefusal::None) dialogs.answerMessage(answer::kOk, "Warning");

  const bool refused = c.gantry ? link.CheckGantryAmpFault() : link.CheckAmpFault();

  EXPECT_EQ(refused, c.refusal != MotionRefusal::None);
  EXPECT_EQ(link.lastRefusal(), c.refusal);
  EXPECT_EQ(withoutStatusReads(driver.commands), c.commands);
  EXPECT_EQ(driver.commands.at(0), "RX" + HexAddress(static_cast<uint32_t>(60 * motor + 33)))
      << "the status comes first";
  // Ix00 must read the same value afterwards that it had before, whether or not the probe ran.
  EXPECT_EQ(driver.iVariables[motor * 100], c.activation);
  ASSERT_EQ(dialogs.questions().size(), refused ? 1u : 0u);
  if (refused) {
    EXPECT_EQ(dialogs.questions()[0].style, 16);
  }
  if (c.refusal == MotionRefusal::AmpFault) {
    EXPECT_EQ(dialogs.questions()[0].text, c.gantry ? kGantryAmpFaultText : kAmpFaultText);
  }
}

// killed() differs from the default status only in having ampEnabled set to false. killedWith adds
// one flag to that, and enabledWith sets one flag on the default status.
FakeDriver::MotorStatus killed() {
  FakeDriver::MotorStatus s;
  s.ampEnabled = false;
  return s;
}
FakeDriver::MotorStatus killedWith(bool FakeDriver::MotorStatus::*flag) {
  FakeDriver::MotorStatus s = killed();
  s.*flag = true;
  return s;
}
FakeDriver::MotorStatus enabledWith(bool FakeDriver::MotorStatus::*flag) {
  FakeDriver::MotorStatus s;
  s.*flag = true;
  return s;
}

// The probe sets Ix00 to 1, sends an open-loop zero command, kills the motor, and then writes Ix00
// back to the value it had before (0 or 1).
const Commands kProbe3Inactive{"I300=1", "#3O0", "#3K", "I300=0"};
const Commands kProbe3Active{"I300=1", "#3O0", "#3K", "I300=1"};

// Enabled motors are only read. A disabled motor is probed only when no limit, latched following
// error or fault input already refuses. The gantry rows check motor 4 and I400.
INSTANTIATE_TEST_SUITE_P(
    Table, AmpFaultCheck,
    ::testing::Values(AmpCase{"EnabledNoFault", false, {}, 1, MotionRefusal::None, {}},
                      AmpCase{"EnabledFault",
                              false,
                              enabledWith(&FakeDriver::MotorStatus::ampFault),
                              1,
                              MotionRefusal::AmpFault,
                              {}},
                      AmpCase{"DisabledInactive", false, killed(), 0, MotionRefusal::None, kProbe3Inactive},
                      AmpCase{"DisabledFaultShowsWhenProbed", false,
                              killedWith(&FakeDriver::MotorStatus::ampFault), 1, MotionRefusal::AmpFault,
                              kProbe3Active},
                      AmpCase{"GantryDisabledFault",
                              true,
                              killedWith(&FakeDriver::MotorStatus::ampFault),
                              0,
                              MotionRefusal::AmpFault,
                              {"I400=1", "#4O0", "#4K", "I400=0"}},
                      AmpCase{"GantryEnabledNoFault", true, {}, 0, MotionRefusal::None, {}},
                      // Seen without enabling: nothing is sent but the status read.
                      AmpCase{"FaultInputOfAnActiveMotor",
                              false,
                              killedWith(&FakeDriver::MotorStatus::faultInput),
                              1,
                              MotionRefusal::AmpFault,
                              {}},
                      AmpCase{"OnPositiveLimit",
                              false,
                              killedWith(&FakeDriver::MotorStatus::positiveLimit),
                              1,
                              MotionRefusal::Limit,
                              {}},
                      AmpCase{"OnNegativeLimit",
                              false,
                              killedWith(&FakeDriver::MotorStatus::negativeLimit),
                              0,
                              MotionRefusal::Limit,
                              {}},
                      AmpCase{"FollowingErrorLatched",
                              false,
                              killedWith(&FakeDriver::MotorStatus::followingErrorLatched),
                              1,
                              MotionRefusal::FollowingError,
                              {}},
                      AmpCase{"GantryFollowingErrorLatched",
                              true,
                              killedWith(&FakeDriver::MotorStatus::followingErrorLatched),
                              1,
                              MotionRefusal::FollowingError,
                              {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The reply "abc" for motor 1's status ($5D) cannot be read, so the check refuses with
// StatusUnreadable and sends no probe. The refusal is then cleared, and with a dead driver
// CheckBeforeMotion refuses the same way and sends nothing but status reads.
TEST_F(LinkTest, AStatusThatCannotBeReadRefusesWithoutEnabling) {
  driver.status[0] = killed();
  driver.replies["RX$5D"] = "abc\r";
  dialogs.answerMessage(answer::kOk).answerMessage(answer::kOk);
  EXPECT_TRUE(link.CheckAmpFault());
  EXPECT_EQ(link.lastRefusal(), MotionRefusal::StatusUnreadable);
  EXPECT_EQ(driver.commands, Commands{"RX$5D"});

  link.clearRefusal();
  driver.replies.clear();
  driver.dead = true;
  EXPECT_TRUE(link.CheckBeforeMotion(1));
  EXPECT_EQ(link.lastRefusal(), MotionRefusal::StatusUnreadable);
  EXPECT_EQ(withoutStatusReads(driver.commands), Commands{});
}

// The probe holds the amplifier enabled only until the controller shows it enabled or in fault, and never
// longer than the limit.
struct ProbeCase {
  const char* name;
  int enabledAfterMs;  // the status shows the amplifier enabled; -1: never
  int faultAfterMs;    // -1: no fault
  int minHeldMs;
  int maxHeldMs;
};

void PrintTo(const ProbeCase& c, std::ostream* out) {
  *out << c.name;
}

class FaultProbe : public ::testing::TestWithParam<ProbeCase> {};

// onCommand stores the clock time at which "#1O0" and "#1K" go out. onEvents runs on each event
// pass and raises the status flags once the scripted delay since enabling has passed. The
// difference killedAt - enabledAt is therefore how long the amplifier was held enabled.
TEST_P(FaultProbe, KillComesAsSoonAsTheLineAnswers) {
  const ProbeCase& c = GetParam();
  FakeDriver driver;
  ScriptedDialogs dialogs;
  if (c.faultAfterMs >= 0) dialogs.answerMessage(answer::kOk, "Warning");
  ManualWaiter waiter{86'399'700};  // near midnight on a seconds-since-midnight clock: no matter
  ControllerLink link{driver, dialogs, waiter};
  link.SetDeviceNumber(0);
  driver.status[0] = killed();
  int64_t enabledAt = -1;
  int64_t killedAt = -1;
  driver.onCommand = [&](const std::string& command) {
    if (command == "#1O0") enabledAt = waiter.nowMs();
    if (command == "#1K") killedAt = waiter.nowMs();
  };
  waiter.onEvents = [&] {
    if (enabledAt < 0) return;
    const int64_t since = waiter.nowMs() - enabledAt;
    if (c.enabledAfterMs >= 0 && since >= c.enabledAfterMs) driver.status[0].ampEnabled = true;
    if (c.faultAfterMs >= 0 && since >= c.faultAfterMs) driver.status[0].ampFault = true;
  };

  // The check refuses exactly when a fault was scripted to appear.
  EXPECT_EQ(link.CheckAmpFault(), c.faultAfterMs >= 0);

  ASSERT_GE(enabledAt, 0);
  EXPECT_GE(killedAt - enabledAt, c.minHeldMs);
  EXPECT_LE(killedAt - enabledAt, c.maxHeldMs);
  EXPECT_LE(killedAt - enabledAt, kFaultProbeLimitMs);
  if (c.maxHeldMs > 0) {
    // Holding for any time must include at least one event pass, so that window events are handled
    // during the wait.
    EXPECT_GT(waiter.eventPasses(), 0) << "window events (Ctrl+K) get through while holding";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FaultProbe,
    ::testing::Values(ProbeCase{"SeenEnabledAfter3Ms", 3, -1, 3, 5}, ProbeCase{"FaultAtOnce", -1, 0, 0, 2},
                      ProbeCase{"FaultAfter6Ms", -1, 6, 6, 8},
                      ProbeCase{"NeverSeenEnabled", -1, -1, kFaultProbeLimitMs, kFaultProbeLimitMs + 2}),
    [](const auto& info) { return std::string(info.param.name); });

// The first event pass throws, and the exception escapes from CheckAmpFault. At that point only
// status reads have been sent and I100 is still 0, so the pass comes before anything is enabled.
TEST_F(LinkTest, AKillWaitingBeforeTheProbeStopsItBeforeAnythingIsEnabled) {
  struct Stop {};
  driver.status[0] = killed();
  driver.iVariables[100] = 0;
  waiter.onEvents = [] { throw Stop{}; };  // Ctrl+C's way out of a wait
  EXPECT_THROW(link.CheckAmpFault(), Stop);
  EXPECT_EQ(withoutStatusReads(driver.commands), Commands{});
  EXPECT_EQ(driver.iVariables[100], 0);
}

// Motor 6 is both on its positive limit and in amplifier fault. The limit refusal comes first,
// only the status at $189 (60*6+33 = 393) is read, and a single message is shown.
TEST_F(LinkTest, BeforeMotionTheLatchAndTheLimitsComeBeforeAnyProbe) {
  driver.status[5] = killedWith(&FakeDriver::MotorStatus::positiveLimit);
  driver.status[5].ampFault = true;
  dialogs.answerMessage(answer::kOk);
  EXPECT_TRUE(link.CheckBeforeMotion(6));
  EXPECT_EQ(link.lastRefusal(), MotionRefusal::Limit);
  EXPECT_EQ(driver.commands, Commands{"RX$189"});
  ASSERT_EQ(dialogs.questions().size(), 1u) << "one refusal, one message";
}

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

// Motor 1 is current and motor 2 is the gantry motor. The message depends on which of the two
// limits are set, and the gantry versions name the second gantry motor. No limit means no refusal
// and no message.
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

// A limit check on a disabled motor whose I200 is 0 sends no command line at all and leaves I200
// unchanged.
TEST_F(LinkTest, LimitCheckEnablesNothing) {
  link.SetCurrentMotor(2);
  driver.status[1].ampEnabled = false;
  driver.iVariables[200] = 0;
  EXPECT_FALSE(link.CheckLimits());
  EXPECT_EQ(driver.iVariables[200], 0);
  EXPECT_EQ(driver.commands, Commands{});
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

// For motor 5 the flags are M531, M532 and M543, read in that order. Putting a reply of 1 in the
// buffer first shows that each flag is read from its own fresh reply. The cursor must be the arrow
// while the message is shown.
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

// Ix00 and then Ix01 are read for each motor from motor 1 up, and reading stops at motor 3 because
// I301 is 1. The notice uses style 320. The busy cursor is switched to the default for the notice
// and then put back.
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

// With no active motor, both variables are read for each of 8 motors, which makes 16 calls.
TEST_F(LinkTest, NoNoticeWhenNoMotorIsActive) {
  link.NotifyMotorsKilled();
  EXPECT_EQ(driver.callsTo("VexaGetIVariable").size(), 16u);
  EXPECT_TRUE(dialogs.questions().empty());
}

// After "don't show" is ticked once, the next call returns without any driver call and without a
// second question.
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

// KillAll goes to the open device (2) as character 11 through VexaSendCharA, with no other call.
TEST_F(LinkTest, KillAllSendsCharacter11Alone) {
  link.SetDeviceNumber(2);
  link.KillAll();
  EXPECT_EQ(driver.calls, Commands{"VexaSendCharA 2 11"});
}

}  // namespace
}  // namespace kelvane::link
