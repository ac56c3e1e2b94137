/*
 * Tests the start-up and communications flows of the connection against the fixture's fake driver.
 * Each test scripts the dialog answers and the driver's behaviour, such as its device list, open
 * results, model and error texts. It then calls startUp, communicationsMenu, communicationsButton
 * or exit and checks the recorded questions, the link's device number, the window title and the
 * driver calls made. Parameterised tables walk the branches of a failed open, another controller
 * model and the communications menu.
 */
#include <gtest/gtest.h>

#include "connection_fixture.h"

namespace kelvane::link {
namespace {

using testing::QuestionKind;

// With an empty description list the driver reports no devices, so the only question is the
// simulation one; No makes startUp return Exit without opening any device.
TEST_F(ConnectionTest, NoDeviceAsksForSimulationAndNoEnds) {
  driver.descriptions.clear();
  dialogs.answerStandard(QuestionKind::YesNo, StandardAnswer::No, "simulation Run Mode?");
  EXPECT_EQ(connection->startUp(""), Outcome::Exit);
  EXPECT_EQ(dialogs.questions().at(0).text,
            "Do you want to run in simulation Run Mode? (Communication can not be established with the VEXA. "
            "Please go to the control panel and load a device to talk to VEXA.)");
  EXPECT_TRUE(driver.openedDevices.empty());
}

// With Yes no device is opened, the title listener receives the simulation title, and the reset
// hook is called once with (0, false).
TEST_F(ConnectionTest, NoDeviceYesRunsInSimulation) {
  driver.descriptions.clear();
  dialogs.answerStandard(QuestionKind::YesNo, StandardAnswer::Yes);
  std::string shown;
  connection->setTitleListener([&](const std::string& t) { shown = t; });
  EXPECT_EQ(connection->startUp(""), Outcome::Continue);
  EXPECT_EQ(link.DeviceNumber(), kNoDevice);
  EXPECT_EQ(shown, kSimTitle);
  EXPECT_EQ(resets, (std::vector<std::pair<int, bool>>{{0, false}}));
}

// A device number on the command line skips the selection list: device 2 is opened directly and
// nothing is asked. Location 2 gives " Serial Communication", and the two blanks before "-VEXA1"
// come from the prefix's trailing blank.
TEST_F(ConnectionTest, CommandLineDeviceOpensWithoutTheSelectionDialog) {
  driver.descriptions = {"a", "b", "c"};
  driver.location = 2;
  EXPECT_EQ(connection->startUp("2"), Outcome::Continue);
  EXPECT_EQ(driver.openedDevices, std::vector<int32_t>{2});
  EXPECT_TRUE(dialogs.questions().empty());
  EXPECT_EQ(connection->title(), "Kelvane Version 1.2.3 12/12/2026  -VEXA1 (2) Serial Communication");
  EXPECT_EQ(resets.size(), 1U);
}

// Each choice reads "Device N: " followed by the driver's description, N being its index; choosing
// index 1 leaves the link on device 1.
TEST_F(ConnectionTest, SelectionDialogListsTheDevicesWithDescriptions) {
  driver.descriptions = {"built-in simulated VEXA1", "tcp 127.0.0.1:7531"};
  dialogs.answerChoose(1);
  EXPECT_EQ(connection->startUp(""), Outcome::Continue);
  ASSERT_EQ(dialogs.questions().size(), 1U);
  EXPECT_EQ(dialogs.questions()[0].choices,
            (std::vector<std::string>{"Device 0: built-in simulated VEXA1", "Device 1: tcp 127.0.0.1:7531"}));
  EXPECT_EQ(link.DeviceNumber(), 1);
}

// Choosing -1 stands for cancelling the list: the connection goes to simulation without any open
// call and shows the simulation title.
TEST_F(ConnectionTest, SelectionCancelledRunsInSimulationWithoutOpening) {
  dialogs.answerChoose(-1);
  EXPECT_EQ(connection->startUp(""), Outcome::Continue);
  EXPECT_EQ(link.DeviceNumber(), kNoDevice);
  EXPECT_TRUE(driver.openedDevices.empty());
  EXPECT_EQ(connection->title(), kSimTitle);
}

// One row per answer path when the first open of device 0 fails. tryAgain answers the first
// question, secondOpenWorks is the result of the open after choosing again, and browse is used
// only after a Yes followed by a second failure.
struct OpenFailureCase {
  const char* name;
  StandardAnswer tryAgain;
  bool secondOpenWorks;
  StandardAnswer browse;  // asked when the second open fails
  Outcome outcome;
  int32_t device;
};

class OpenFailureTest : public ConnectionTest, public ::testing::WithParamInterface<OpenFailureCase> {};

TEST_P(OpenFailureTest, TryAgainExitOrSimulation) {
  const OpenFailureCase& c = GetParam();
  // The opens return these results in turn: the first always fails, the second follows the case.
  driver.openResults = {false, c.secondOpenWorks};
  dialogs.answerStandard(QuestionKind::YesNoCancel, c.tryAgain);
  // The selection list and the browse question are reached only after Yes, so they are scripted
  // only on that path.
  if (c.tryAgain == StandardAnswer::Yes) {
    dialogs.answerChoose(0);
    if (!c.secondOpenWorks) dialogs.answerStandard(QuestionKind::YesNo, c.browse);
  }
  EXPECT_EQ(connection->startUp("0"), c.outcome);
  EXPECT_EQ(link.DeviceNumber(), c.device);
  ASSERT_FALSE(dialogs.questions().empty());
  EXPECT_EQ(dialogs.questions()[0].text,
            "The communication to vexa has not been established. Do you want to try again? (Press Yes to try "
            "again, No to exit the program  or Cancel to run in simulation mode)");
  // After Yes and a second failure, the browse question is the last one asked.
  if (c.tryAgain == StandardAnswer::Yes && !c.secondOpenWorks) {
    EXPECT_EQ(dialogs.questions().back().text,
              "The communication to vexa has not been established. Do you want to browse the program in "
              "simulation mode? (Press No to exit the program)");
  }
  // When the program goes on, the title names simulation mode exactly when no device is left open.
  if (c.outcome == Outcome::Continue) {
    EXPECT_EQ(connection->title().find(" - Simulation mode") != std::string::npos, c.device == kNoDevice);
  }
}

// Example: YesFailsAgainBrowse fails the first open, answers Yes, chooses device 0, fails again
// and answers Yes to browsing, giving Continue with kNoDevice. YesFailsAgainExit answers No
// instead, giving Exit with the device number still 0.
INSTANTIATE_TEST_SUITE_P(Answers, OpenFailureTest,
                         ::testing::Values(OpenFailureCase{"NoEnds", StandardAnswer::No, false,
                                                           StandardAnswer::No, Outcome::Exit, 0},
                                           OpenFailureCase{"CancelSimulates", StandardAnswer::Cancel, false,
                                                           StandardAnswer::No, Outcome::Continue, kNoDevice},
                                           OpenFailureCase{"YesNewDeviceOpens", StandardAnswer::Yes, true,
                                                           StandardAnswer::No, Outcome::Continue, 0},
                                           OpenFailureCase{"YesFailsAgainBrowse", StandardAnswer::Yes, false,
                                                           StandardAnswer::Yes, Outcome::Continue, kNoDevice},
                                           OpenFailureCase{"YesFailsAgainExit", StandardAnswer::Yes, false,
                                                           StandardAnswer::No, Outcome::Exit, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A device that does not open, or a device file with mistakes, is explained where the user decides what to do
// next: the driver's reason and the file's problems follow the question's own text.
struct ReasonCase {
  const char* name;
  // linkError is the driver's reason and problems the device file's text; an empty string for
  // either adds nothing to the question.
  const char* linkError;
  const char* problems;
  const char* added;  // what follows the question's text
};

class FailureReasonTest : public ConnectionTest, public ::testing::WithParamInterface<ReasonCase> {};

TEST_P(FailureReasonTest, TryAgainQuestionSaysWhy) {
  const ReasonCase& c = GetParam();
  // Every open fails, and the No answer ends the run after the first question, so only that
  // question's text is checked.
  driver.openSucceeds = false;
  driver.linkError = c.linkError;
  driver.configurationProblems = c.problems;
  dialogs.answerStandard(QuestionKind::YesNoCancel, StandardAnswer::No);
  EXPECT_EQ(connection->startUp("0"), Outcome::Exit);
  EXPECT_EQ(
      dialogs.questions().at(0).text,
      std::string("The communication to vexa has not been established. Do you want to try again? (Press "
                  "Yes to try again, No to exit the program  or Cancel to run in simulation mode)") +
          c.added);
}

// Each non-empty part follows a blank line. The reason is prefixed with "Device 0 did not open: ",
// and the problems follow "Problems in the device file:" without their final newline. When both
// are given, the reason comes first.
INSTANTIATE_TEST_SUITE_P(
    Reasons, FailureReasonTest,
    ::testing::Values(ReasonCase{"NoneGiven", "", "", ""},
                      ReasonCase{"MissingPlantFile", "plant file /tmp/none.json: cannot be read", "",
                                 "\n\nDevice 0 did not open: plant file /tmp/none.json: cannot be read"},
                      ReasonCase{"DeviceFileMistakes", "",
                                 "devices.conf:3: unknown kind \"usb\"\ndevices.conf:4: no port\n",
                                 "\n\nProblems in the device file:\ndevices.conf:3: unknown kind "
                                 "\"usb\"\ndevices.conf:4: no port"},
                      ReasonCase{
                          "Both", "connection refused", "devices.conf:3: no port\n",
                          "\n\nDevice 0 did not open: connection refused\n\nProblems in the device file:\n"
                          "devices.conf:3: no port"}),
    [](const auto& info) { return std::string(info.param.name); });

// With no devices, the device file's problems are appended to the simulation question after a
// blank line.
TEST_F(ConnectionTest, WithoutDevicesTheSimulationQuestionNamesTheDeviceFileProblems) {
  driver.descriptions.clear();
  driver.configurationProblems = "devices.conf:1: unknown kind \"pci\"\n";
  dialogs.answerStandard(QuestionKind::YesNo, StandardAnswer::No, "simulation Run Mode?");
  EXPECT_EQ(connection->startUp(""), Outcome::Exit);
  EXPECT_NE(dialogs.questions().at(0).text.find("load a device to talk to VEXA.)\n\nProblems in the device "
                                                "file:\ndevices.conf:1: unknown kind \"pci\""),
            std::string::npos)
      << dialogs.questions().at(0).text;
}

// From a connected state the menu chooses device 0 again and the open fails with a reason. That
// reason follows the second question's text, which says the program remains in simulation run
// mode, and No to the Warning ends the program.
TEST_F(ConnectionTest, CommunicationsThatCannotOpenSayWhy) {
  connected();
  driver.openSucceeds = false;
  driver.linkError = "connect to 127.0.0.1:7531: Connection refused";
  dialogs.answerChoose(0);
  dialogs.answerStandard(QuestionKind::StandardMessage, StandardAnswer::Ok, "simulation Run Mode?");
  dialogs.answerMessage(answer::kNo, "Warning");
  EXPECT_EQ(connection->communicationsMenu(), Outcome::Exit);
  EXPECT_NE(dialogs.questions().at(1).text.find(
                "remain in simulation run mode. \n\nDevice 0 did not open: connect to 127.0.0.1:7531: "
                "Connection refused"),
            std::string::npos)
      << dialogs.questions().at(1).text;
}

struct TypeCase {
  const char* name;
  StandardAnswer answer;
  Outcome outcome;
  int32_t device;
  const char* titleEnd;
};

class OtherTypeTest : public ConnectionTest, public ::testing::WithParamInterface<TypeCase> {};

// Type 2 makes the opened controller another model, so the browse question is asked. Yes goes to
// simulation and closes the device once, No exits, and Cancel keeps device 0 with an "Un-verified
// Communication" title.
TEST_P(OtherTypeTest, NonVexa1AtStartUp) {
  const TypeCase& c = GetParam();
  driver.vexaType = 2;
  dialogs.answerStandard(QuestionKind::YesNoCancel, c.answer, "Is this VEXA?");
  EXPECT_EQ(connection->startUp("0"), c.outcome);
  EXPECT_EQ(
      dialogs.questions().at(0).text,
      "It has been detected that you are not using a VEXA. Do you want to browse the program? Press cancel "
      "if you are sure that you are using a VEXA. ");
  EXPECT_EQ(link.DeviceNumber(), c.device);
  if (c.outcome == Outcome::Exit) return;
  EXPECT_EQ(connection->title(), std::string("Kelvane Version 1.2.3 12/12/2026 ") + c.titleEnd);
  // A refused device is not left open.
  EXPECT_EQ(driver.callsTo("CloseVexaDevice").size(), c.device == kNoDevice ? 1U : 0U);
}

INSTANTIATE_TEST_SUITE_P(Answers, OtherTypeTest,
                         ::testing::Values(TypeCase{"YesSimulates", StandardAnswer::Yes, Outcome::Continue,
                                                    kNoDevice, " - Simulation mode"},
                                           TypeCase{"NoEnds", StandardAnswer::No, Outcome::Exit, 0, ""},
                                           TypeCase{"CancelKeepsUnverified", StandardAnswer::Cancel,
                                                    Outcome::Continue, 0,
                                                    " -VEXA1 (0) Un-verified Communication"}),
                         [](const auto& info) { return std::string(info.param.name); });

// With the fixture's defaults, device 0 opens over Ethernet. The Yes to the Warning leads to
// exactly one VexaDownloadA call, which names the Mvar.VXA file in the program folder.
TEST_F(ConnectionTest, CommunicationsMenuReconnectsAndDownloadsDefinitions) {
  dialogs.answerChoose(0).answerMessage(answer::kYes, "Warning");
  EXPECT_EQ(connection->communicationsMenu(), Outcome::Continue);
  EXPECT_EQ(link.DeviceNumber(), 0);
  EXPECT_EQ(connection->title(), "Kelvane Version 1.2.3 12/12/2026  -VEXA1 (0) Ethernet Communication");
  EXPECT_EQ(driver.callsTo("VexaDownloadA"),
            std::vector<std::string>{"VexaDownloadA 0 0 0 0 /opt/kelvane/Mvar.VXA 1 1 1 1"});
  EXPECT_EQ(dialogs.questions().back().style, 4);
}

// devices is the number of devices the driver lists, choose the list answer, opens and type the
// open result and controller model, standard the answers to the other boxes, and plcAnswer the
// Warning's answer. titles holds the expected titles after the list.
struct MenuCase {
  const char* name;
  int devices;
  int choose;  // -1 cancel
  bool opens;
  int type;
  std::vector<StandardAnswer> standard;  // the standard boxes' answers in order
  int plcAnswer;                         // 0: the warning is not reached
  Outcome outcome;
  int32_t device;
  std::vector<std::string> titles;  // of every question, in order
};

class CommunicationsMenuTest : public ConnectionTest, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(CommunicationsMenuTest, Branches) {
  const MenuCase& c = GetParam();
  // The list is filled with "d" descriptions; with zero devices no list is shown, so no choice is
  // scripted.
  driver.descriptions.resize(static_cast<std::size_t>(c.devices), "d");
  driver.openSucceeds = c.opens;
  driver.vexaType = c.type;
  if (c.devices > 0) dialogs.answerChoose(c.choose);
  for (const StandardAnswer a : c.standard) {
    // The box kind follows the path taken: a plain message after a cancelled list or a failed
    // open, a Yes/No/Cancel model question when the chosen device opened, and a Yes/No simulation
    // question when there are no devices.
    const bool yesNoCancel = c.devices > 0 && c.choose >= 0 && c.opens;
    const bool message = c.devices > 0 && (c.choose < 0 || !c.opens);
    dialogs.answerStandard(message       ? QuestionKind::StandardMessage
                           : yesNoCancel ? QuestionKind::YesNoCancel
                                         : QuestionKind::YesNo,
                           a);
  }
  if (c.plcAnswer != 0) dialogs.answerMessage(c.plcAnswer, "Warning");
  EXPECT_EQ(connection->communicationsMenu(), c.outcome);
  EXPECT_EQ(link.DeviceNumber(), c.device);
  auto titles = titlesOfQuestions();
  // The selection list appears only when there are devices; it is removed so only the boxes after
  // it are compared.
  if (c.devices > 0) titles.erase(titles.begin());  // the selection list
  EXPECT_EQ(titles, c.titles);
  // The definitions are downloaded exactly once when the menu continues with a device open, and
  // never otherwise.
  EXPECT_EQ(driver.callsTo("VexaDownloadA").size(),
            c.outcome == Outcome::Continue && c.device >= 0 ? 1U : 0U);
}

// Example: OtherTypeCancelKeeps lists one device, chooses 0, opens it as type 3, answers Cancel to
// "Is it VEXA?" and Yes to the Warning, so device 0 stays and the download happens. In
// WarningNoEnds a type-1 device only meets the Warning, and kNo exits with device 0 still set.
INSTANTIATE_TEST_SUITE_P(
    Branches, CommunicationsMenuTest,
    ::testing::Values(
        MenuCase{"NothingSelected",
                 1,
                 -1,
                 true,
                 1,
                 {StandardAnswer::Ok},
                 answer::kYes,
                 Outcome::Continue,
                 kNoDevice,
                 {"simulation Run Mode?", "Warning"}},
        MenuCase{"OpenFails",
                 1,
                 0,
                 false,
                 1,
                 {StandardAnswer::Ok},
                 answer::kYes,
                 Outcome::Continue,
                 kNoDevice,
                 {"simulation Run Mode?", "Warning"}},
        MenuCase{"OtherTypeCancelKeeps",
                 1,
                 0,
                 true,
                 3,
                 {StandardAnswer::Cancel},
                 answer::kYes,
                 Outcome::Continue,
                 0,
                 {"Is it VEXA?", "Warning"}},
        MenuCase{
            "OtherTypeNoEnds", 1, 0, true, 3, {StandardAnswer::No}, 0, Outcome::Exit, 0, {"Is it VEXA?"}},
        MenuCase{"NoDevicesYes",
                 0,
                 0,
                 true,
                 1,
                 {StandardAnswer::Yes},
                 answer::kYes,
                 Outcome::Continue,
                 kNoDevice,
                 {"simulation Run Mode?", "Warning"}},
        MenuCase{"NoDevicesNoEnds",
                 0,
                 0,
                 true,
                 1,
                 {StandardAnswer::No},
                 0,
                 Outcome::Exit,
                 kNoDevice,
                 {"simulation Run Mode?"}},
        MenuCase{"WarningNoEnds", 1, 0, true, 1, {}, answer::kNo, Outcome::Exit, 0, {"Warning"}}),
    [](const auto& info) { return std::string(info.param.name); });

// On a type-2 controller the button's question names VEXA2 or VexaPlus and offers simulation; Yes
// leaves no device.
TEST_F(ConnectionTest, TerminalButtonOnAVexa2AsksAboutSimulation) {
  driver.vexaType = 2;
  dialogs.answerChoose(0).answerStandard(QuestionKind::YesNoCancel, StandardAnswer::Yes,
                                         "simulation Run Mode?");
  EXPECT_EQ(connection->communicationsButton(), Outcome::Continue);
  EXPECT_EQ(link.DeviceNumber(), kNoDevice);
  EXPECT_EQ(
      dialogs.questions().back().text,
      "It has been detected that you are using a VEXA2 or VexaPlus. Do you want to run in simulation Run "
      "Mode? Press cancel if you are sure that you are using a VEXA1. ");
}

// For a VEXA1 the selection list is the only question, and device 0 is opened once.
TEST_F(ConnectionTest, TerminalButtonOpensAVexa1WithoutQuestions) {
  dialogs.answerChoose(0);
  EXPECT_EQ(connection->communicationsButton(), Outcome::Continue);
  EXPECT_EQ(link.DeviceNumber(), 0);
  EXPECT_EQ(driver.openedDevices, std::vector<int32_t>{0});
  EXPECT_EQ(dialogs.questions().size(), 1U);
}

// Without devices, No to the simulation question ends the program from the button too.
TEST_F(ConnectionTest, TerminalButtonWithoutDevicesNoEnds) {
  driver.descriptions.clear();
  dialogs.answerStandard(QuestionKind::YesNo, StandardAnswer::No, "simulation Run Mode?");
  EXPECT_EQ(connection->communicationsButton(), Outcome::Exit);
}

// Exit on an open device makes exactly two driver calls: command logging is switched off with the
// log file name, and then device 0 is closed.
TEST_F(ConnectionTest, ExitSwitchesLoggingOffAndCloses) {
  connected();
  connection->exit();
  EXPECT_EQ(driver.calls,
            (std::vector<std::string>{"VexaSetCommandLogging 0 0 vexac.log", "CloseVexaDevice 0"}));
}

// In simulation no device is open, so exit makes no driver call.
TEST_F(ConnectionTest, ExitInSimulationTouchesNothing) {
  connection->exit();
  EXPECT_TRUE(driver.calls.empty());
}

}  // namespace
}  // namespace kelvane::link
