/*
 * Runs Connection's session start-up against the scripted fake driver and dialogs: the PLC
 * warning, the M-variable download, command logging, the firmware date check, the reset stamp, the
 * system description, simulation mode, recovery of a lost link, draining of responses and the
 * reply probe. SessionTest first opens device 0 and clears the records, so each test sees only the
 * commands and questions its own calls produce. Each test queues dialog answers in the order the
 * questions are expected to come, then checks the driver's command list, its recorded calls and
 * the question texts.
 */
#include <gtest/gtest.h>

#include "connection_fixture.h"

namespace kelvane::link {
namespace {

using testing::QuestionKind;

class SessionTest : public ConnectionTest {
 protected:
  // The defaults let a whole session pass: a date that the check accepts, I900, I915 and I930
  // answering 7 (an eight-channel system, channel code 3), and I182 answering 0 rather than an
  // address.
  void SetUp() override {
    connected();
    driver.replies["date"] = "06/15/98\r";
    for (const int n : {900, 915, 930}) driver.iVariables[n] = 7;
    driver.replies["I182"] = "0\r";
  }
};

TEST_F(SessionTest, StartOnAVexa1RunsEveryStepInOrder) {
  // With random 0.25 the session's stamp comes out as 375000. It is the first command sent, and
  // ResetStamp returns the same value.
  random = 0.25;
  dialogs.answerMessage(answer::kYes, "Warning").answerMessage(answer::kYes, "System Description");
  EXPECT_EQ(connection->startSession(), Outcome::Continue);
  EXPECT_EQ(connection->ResetStamp(), 375000);
  // The order matters. The stamp is written first, then <24>, then the date, then the I-variable
  // reads that describe the system, and the probe I182 comes last.
  EXPECT_EQ(driver.commands, (std::vector<std::string>{"wy$7F0, 375000", "<24>", "date", "I900", "I915",
                                                       "I930", "I945", "I960", "I9=2", "I182"}));
  EXPECT_EQ(driver.callsTo("VexaDownloadA"),
            std::vector<std::string>{"VexaDownloadA 0 0 0 0 /opt/kelvane/Mvar.VXA 1 1 1 1"});
  EXPECT_EQ(driver.callsTo("VexaSetCommandLogging"),
            std::vector<std::string>{"VexaSetCommandLogging 0 -1 vexac.log"});
  EXPECT_EQ(driver.callsTo("VexaCommandLog"),
            std::vector<std::string>{"VexaCommandLog 0 Kelvane Log created:12/24/2026 ; 09:05:00"});
  // The download ran under the hourglass, which was put back afterwards.
  EXPECT_EQ(dialogs.cursor(), MouseCursor::Default);
  // The first question is the PLC warning. The tuning programs and variable definitions are
  // replaced only after it is answered Yes.
  EXPECT_EQ(
      dialogs.questions().at(0).text,
      "Your PLC 30, 31, motion program 999, I, P and M variables 1..1023 definitions will be changed. Would "
      "you like to Continue?(if you want to save them press No to exit, save the parameters and then restart "
      "the program)");
  EXPECT_TRUE(connection->systemDescription().confirmed);
}

// A No to the warning stops the session before anything is downloaded.
TEST_F(SessionTest, PlcWarningNoEndsBeforeAnyDownload) {
  dialogs.answerMessage(answer::kNo, "Warning");
  EXPECT_EQ(connection->startSession(), Outcome::Exit);
  EXPECT_TRUE(driver.callsTo("VexaDownloadA").empty());
}

// An I182 reply that looks like an address marks another controller model. The two Yes answers get
// past the warning and the system description, then the Notice ends the session before command
// logging is set up.
TEST_F(SessionTest, ReplyProbeAnsweringAnAddressEndsWithTheNotice) {
  driver.replies["I182"] = "$C000\r";
  dialogs.answerMessage(answer::kYes).answerMessage(answer::kYes).answerMessage(answer::kOk, "Notice");
  EXPECT_EQ(connection->startSession(), Outcome::Exit);
  EXPECT_EQ(
      dialogs.questions().back().text,
      "It has been detected that you are probably not using a VEXA1!  This software is designed to work only "
      "with VEXA1.  If you are uncertain about which type of VEXA you have, contact Corvane or your Corvane "
      "representative.");
  EXPECT_TRUE(driver.callsTo("VexaSetCommandLogging").empty());
}

// A refused download is reported in a style 48 box that names the definition file's full path.
TEST_F(SessionTest, MissingDefinitionFileIsReported) {
  driver.dead = true;  // the fake refuses every download while dead
  dialogs.answerMessage(answer::kOk, "Warning");
  EXPECT_FALSE(connection->downloadMVariables());
  ASSERT_EQ(dialogs.questions().size(), 1U);
  EXPECT_NE(dialogs.questions()[0].text.find("/opt/kelvane/Mvar.VXA"), std::string::npos);
  EXPECT_EQ(dialogs.questions()[0].style, 48);
}

struct DateCase {
  const char* name;
  const char* reply;
  bool ok;
  // This field decides both whether an answer is queued and whether a dialog is expected.
  const char* message;  // empty: none
};

class FirmwareDateTest : public SessionTest, public ::testing::WithParamInterface<DateCase> {};

TEST_P(FirmwareDateTest, CheckFirmwareDate) {
  const DateCase& c = GetParam();
  driver.replies["date"] = c.reply;
  if (*c.message != '\0') dialogs.answerMessage(answer::kOk, "Warning");
  EXPECT_EQ(connection->CheckFirmwareDate(), c.ok);
  if (*c.message == '\0') {
    EXPECT_TRUE(dialogs.questions().empty());
  } else {
    ASSERT_EQ(dialogs.questions().size(), 1U);
    EXPECT_EQ(dialogs.questions()[0].text, c.message);
    // Every date complaint, whether the date is old or missing, uses style 16.
    EXPECT_EQ(dialogs.questions()[0].style, 16);
  }
}

constexpr const char* kNotDetected =
    "The date on your VEXA1's firmware has not been detected. This version may not function properly with "
    "this "
    "software. Go to terminal window and type 'date', and see if your PROM date is after 6/1/96.";

// 5/30/96 is accepted and 05/29/96 is rejected, so the boundary lies between them. A month-name
// date also passes. An empty reply, a non-date and an impossible day such as 02/30 all give the
// same not-detected notice.
INSTANTIATE_TEST_SUITE_P(
    Replies, FirmwareDateTest,
    ::testing::Values(
        DateCase{"Recent", "06/15/98\r", true, ""}, DateCase{"FirstAccepted", "5/30/96\r", true, ""},
        DateCase{"MonthName", "Jan 3, 2001\r", true, ""},
        DateCase{
            "OutOfDate", "05/29/96\r", false,
            "The date on your VEXA1's firmware \ris May 29, 1996.  This version is out dated and may not "
            "function properly with this software.  Please contact Corvane for an updated firmware version."},
        DateCase{"Missing", "", false, kNotDetected}, DateCase{"NotADate", "ERR003\r", false, kNotDetected},
        DateCase{"ImpossibleDay", "02/30/98\r", false, kNotDetected}),
    [](const auto& info) { return std::string(info.param.name); });

// With no device open, the date check passes without touching the driver.
TEST_F(SessionTest, FirmwareDateWithoutControllerIsAcceptedUnasked) {
  link.SetDeviceNumber(kNoDevice);
  EXPECT_TRUE(connection->CheckFirmwareDate());
  EXPECT_TRUE(driver.calls.empty());
}

// With random 0.5 the session writes 750000. The read-back then matches the stored stamp, so only
// the read is sent and no motor setup is reset.
TEST_F(SessionTest, ResetNotDetectedWritesNothing) {
  random = 0.5;
  dialogs.answerMessage(answer::kYes).answerMessage(answer::kYes);
  ASSERT_EQ(connection->startSession(), Outcome::Continue);
  driver.clearRecords();
  driver.replies["ry$7F0"] = "750000\r";
  EXPECT_TRUE(connection->CheckControllerReset());
  EXPECT_EQ(driver.commands, std::vector<std::string>{"ry$7F0"});
  EXPECT_TRUE(resets.empty());
}

struct ResetCase {
  int answer;
  bool restart;
};

class ResetDetectedTest : public SessionTest, public ::testing::WithParamInterface<ResetCase> {};

TEST_P(ResetDetectedTest, AsksRestartsOnYesAndWritesANewStamp) {
  driver.replies["ry$7F0"] = "12\r";  // the stamp is still 0: no session has written one
  random = 0.1;
  // The answer changes only whether setups are reset. The new stamp is written either way.
  dialogs.answerMessage(GetParam().answer, "Warning");
  EXPECT_FALSE(connection->CheckControllerReset());
  EXPECT_EQ(
      dialogs.questions().at(0).text,
      "It has been detected that VEXA has been possibly reset.  As a result, some or all of the I-variables "
      "set so far have been changed.  To ensure successful tuning, you should start motor setup for all "
      "motors all over again.  Do you wish to do this (recommended)?");
  // A Yes calls the resetMotorSetup hook once, with motor 0 and restart true. A No leaves the hook
  // uncalled.
  const std::vector<std::pair<int, bool>> restartAll = {{0, true}};
  EXPECT_EQ(resets, (GetParam().restart ? restartAll : std::vector<std::pair<int, bool>>{}));
  // Random 0.1 gives the new stamp 1500 here, so the scale differs from the session's own stamp.
  EXPECT_EQ(driver.commands, (std::vector<std::string>{"ry$7F0", "wy$7F0,1500"}));
  EXPECT_EQ(connection->ResetStamp(), 1500);
}

INSTANTIATE_TEST_SUITE_P(Answers, ResetDetectedTest,
                         ::testing::Values(ResetCase{answer::kYes, true}, ResetCase{answer::kNo, false}));

// A stamp of 0 would look like one never written. A tiny random value therefore still yields 1,
// not 0.
TEST_F(SessionTest, ResetStampIsNeverZero) {
  driver.replies["ry$7F0"] = "5\r";
  random = 0.00001;
  dialogs.answerMessage(answer::kNo);
  EXPECT_FALSE(connection->CheckControllerReset());
  EXPECT_EQ(connection->ResetStamp(), 1);
}

struct SystemCase {
  const char* name;
  // Each I-variable listed answers 7 and marks one more channel group as present.
  std::vector<int> present;  // I-variables answering 7
  const char* text;
  int channels;
  int board;
};

class SystemDescriptionTest : public SessionTest, public ::testing::WithParamInterface<SystemCase> {};

TEST_P(SystemDescriptionTest, TextAndCodes) {
  const SystemCase& c = GetParam();
  // The default I-variables are cleared so that only this case's groups answer.
  driver.iVariables.clear();
  for (const int n : c.present) driver.iVariables[n] = 7;
  dialogs.answerMessage(answer::kNo, "System Description");
  const SystemDescription system = connection->describeSystem();
  // A No leaves the description unconfirmed. The question is the text followed by "Is this
  // correct?", shown in a style 4 box.
  EXPECT_EQ(system.text, c.text);
  EXPECT_EQ(system.SystemChannels, c.channels);
  EXPECT_EQ(system.ExpansionBoard, c.board);
  EXPECT_FALSE(system.confirmed);
  EXPECT_EQ(dialogs.questions().at(0).text, std::string(c.text) + "Is this correct?");
  EXPECT_EQ(dialogs.questions().at(0).style, 4);
}

// I945 and I960 raise the expansion board code to 1 and then 2, while the channel code stays at 3
// once I930 is present.
INSTANTIATE_TEST_SUITE_P(
    Systems, SystemDescriptionTest,
    ::testing::Values(
        SystemCase{"TwoChannels", {900}, "You have a Vexa Compact. \r", 1, 0},
        SystemCase{"FourChannels", {900, 915}, "You have a VEXA with Channels 1 through 4. \r", 2, 0},
        SystemCase{"EightChannels", {900, 915, 930}, "You have a VEXA with Channels 1 through 8. \r", 3, 0},
        SystemCase{"Axb16",
                   {900, 915, 930, 945},
                   "You have a VEXA with Channels 1 through 8. \rYou also have an AXB-16 (Channels 9 through "
                   "12). \r",
                   3,
                   1},
        SystemCase{
            "Axb16Option1",
            {900, 915, 930, 945, 960},
            "You have a VEXA with Channels 1 through 8. \rYou also have an AXB-16 (Channels 9 through 12). "
            "\rYou also have an AXB-16 Option 1(Channels 13 through 16). ",
            3,
            2}),
    [](const auto& info) { return std::string(info.param.name); });

// In simulation the system is assumed to be eight-axis (code 3), the question uses a standard
// Yes/No box, and the driver is never called.
TEST_F(SessionTest, SimulatedSystemAsksInAStandardBox) {
  link.SetDeviceNumber(kNoDevice);
  dialogs.answerStandard(QuestionKind::YesNo, StandardAnswer::Yes, "Simulated mode !");
  const SystemDescription system = connection->describeSystem();
  EXPECT_EQ(system.SystemChannels, 3);
  EXPECT_TRUE(system.confirmed);
  EXPECT_EQ(
      dialogs.questions().at(0).text,
      "Kelvane will simulate 8-axis enabled VEXA-PC. Press Yes to continue, or No to set the simulation "
      "configuration differently.");
  EXPECT_TRUE(driver.calls.empty());
}

// The order is the PLC warning, the simulated-system question, the offer to establish
// communications (answered No), and then the dry-run notice. The session still continues.
TEST_F(SessionTest, SessionInSimulationEndsWithEnsureConnection) {
  link.SetDeviceNumber(kNoDevice);
  dialogs.answerMessage(answer::kYes, "Warning")
      .answerStandard(QuestionKind::YesNo, StandardAnswer::Yes, "Simulated mode !")
      .answerMessage(answer::kNo, "Notice")
      .answerMessage(answer::kOk, "Notice");
  EXPECT_EQ(connection->startSession(), Outcome::Continue);
  EXPECT_EQ(
      dialogs.questions()[2].text,
      "Communications with VEXA1 has not been established yet.  Would you like to establish communications "
      "now?");
  EXPECT_EQ(
      dialogs.questions()[3].text,
      "This program will remain in 'dry-run' mode until\rcommunications have been successfully established.");
  EXPECT_TRUE(driver.calls.empty());
}

// A working link is checked with a single ver request through VexaGetResponseA. It asks nothing
// and leaves busy() false.
TEST_F(SessionTest, EnsureConnectionProbesWithVer) {
  driver.replies["ver"] = "1.16F\r";
  EXPECT_EQ(connection->EnsureConnection(), Outcome::Continue);
  EXPECT_EQ(driver.callsTo("VexaGetResponseA"), std::vector<std::string>{"VexaGetResponseA 0 129 ver"});
  EXPECT_TRUE(dialogs.questions().empty());
  EXPECT_FALSE(connection->busy());
}

// Declining to re-establish a dead link keeps device 0 selected and continues.
TEST_F(SessionTest, LostCommunicationNoKeepsTheDeviceSelected) {
  driver.dead = true;
  dialogs.answerMessage(answer::kNo, "Warning").answerMessage(answer::kOk, "Notice");
  EXPECT_EQ(connection->EnsureConnection(), Outcome::Continue);
  EXPECT_EQ(link.DeviceNumber(), 0);
  EXPECT_EQ(dialogs.questions()[0].text,
            "Communications with VEXA1 has been lost.  Would you like to re-establish communications now?");
}

struct LostCase {
  const char* name;
  StandardAnswer answer;
  Outcome outcome;
  int32_t device;
};

class LostVexa2Test : public SessionTest, public ::testing::WithParamInterface<LostCase> {};

// If the reselected device reports type 2, the dry-run question follows. Yes drops to no device,
// No exits and keeps device 0, and Cancel continues on device 0.
TEST_P(LostVexa2Test, ReselectingFindsAnotherModel) {
  const LostCase& c = GetParam();
  driver.dead = true;
  driver.vexaType = 2;
  dialogs.answerMessage(answer::kYes, "Warning")
      .answerChoose(0)
      .answerStandard(QuestionKind::YesNoCancel, c.answer, "Dry Run Mode?");
  EXPECT_EQ(connection->EnsureConnection(), c.outcome);
  EXPECT_EQ(link.DeviceNumber(), c.device);
  EXPECT_EQ(
      dialogs.questions().back().text,
      "It has been detected that you are using a VEXA2 or VexaPlus. Do you want to run in Dry Run Mode? "
      "Press cancel if you are sure that you are using a VEXA. ");
  EXPECT_FALSE(connection->busy());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, LostVexa2Test,
    ::testing::Values(LostCase{"YesDryRun", StandardAnswer::Yes, Outcome::Continue, kNoDevice},
                      LostCase{"NoEnds", StandardAnswer::No, Outcome::Exit, 0},
                      LostCase{"CancelKeeps", StandardAnswer::Cancel, Outcome::Continue, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A device that reports type 0 brings no dry-run question, and the title marks the communication
// as unverified.
TEST_F(SessionTest, ReselectingADeviceOfNoTypeAsksNothingAndKeepsIt) {
  driver.dead = true;
  driver.vexaType = 0;
  dialogs.answerMessage(answer::kYes, "Warning").answerChoose(0);
  EXPECT_EQ(connection->EnsureConnection(), Outcome::Continue);
  EXPECT_EQ(link.DeviceNumber(), 0);
  EXPECT_EQ(dialogs.questions().size(), 2U);  // the lost-link question and the selection, no "Dry Run Mode?"
  EXPECT_NE(connection->title().find(" Un-verified Communication"), std::string::npos);
}

// The title loses the device name in parentheses and names simulation mode instead.
TEST_F(SessionTest, ContinuingInSimulationClosesTheDeviceAndNamesNone) {
  connection->continueInSimulation();
  EXPECT_FALSE(link.isOpen());
  EXPECT_EQ(connection->title().find("VEXA1 ("), std::string::npos);
  EXPECT_NE(connection->title().find("Simulation mode"), std::string::npos);
}

// A selection dialog lets window events through; a second EnsureConnection arriving then must not ask again.
struct ReenteringSelector : DeviceSelector {
  Connection* connection = nullptr;
  bool busySeen = false;
  // This runs while the outer EnsureConnection is still in progress. It records busy(), and the
  // nested call must return Continue without adding a question. Returning -1 selects no device.
  int32_t VexaSelect() override {
    busySeen = connection->busy();
    EXPECT_EQ(connection->EnsureConnection(), Outcome::Continue);
    return -1;
  }
};

// This Connection has no hooks. With no device open, only the two Notices appear, which shows the
// nested call asked nothing.
TEST_F(SessionTest, EnsureConnectionIsNotReentered) {
  ReenteringSelector reentering;
  Connection guarded(link, reentering, ProgramInfo{}, {});
  reentering.connection = &guarded;
  link.SetDeviceNumber(kNoDevice);
  dialogs.answerMessage(answer::kYes, "Notice").answerMessage(answer::kOk, "Notice");
  EXPECT_EQ(guarded.EnsureConnection(), Outcome::Continue);
  EXPECT_TRUE(reentering.busySeen);
  EXPECT_EQ(dialogs.questions().size(), 2U);
  EXPECT_FALSE(guarded.busy());
}

// Lines keep coming past each 10000 read, so the first Yes allows another 10000 and the No stops
// at 20000. The question uses a style 20 box, and <24> is the first command sent.
TEST_F(SessionTest, DrainAsksAfterTenThousandLinesAndStopsOnNo) {
  driver.endlessLines = 25000;
  dialogs.answerMessage(answer::kYes, "VEXA Not Responding To Communications")
      .answerMessage(answer::kNo, "VEXA Not Responding To Communications");
  EXPECT_EQ(connection->DrainResponses(), answer::kNo);
  EXPECT_EQ(driver.linesRead, 20000);
  EXPECT_EQ(dialogs.questions()[0].style, 20);
  EXPECT_EQ(dialogs.questions()[0].text,
            "Communications to VEXA may have been lost.  Do you want to keep trying?");
  EXPECT_EQ(driver.commands.front(), "<24>");
}

// Three lines and then silence stay under the threshold, so no question is asked.
TEST_F(SessionTest, DrainOfAQuietControllerAsksNothing) {
  driver.endlessLines = 3;
  connection->DrainResponses();
  EXPECT_EQ(driver.linesRead, 3);
  EXPECT_TRUE(dialogs.questions().empty());
}

// With no controller, the probe returns 1 without any driver call.
TEST_F(SessionTest, ProbeAnswersOneWithoutController) {
  link.SetDeviceNumber(kNoDevice);
  EXPECT_EQ(connection->probeReplyFormat(), 1);
  EXPECT_TRUE(driver.calls.empty());
}

}  // namespace
}  // namespace kelvane::link
