// The offset calibration's entries, the lines it sends and the Ix04 it puts back.

#include "commissioning/offset_calibration.h"

#include <fstream>

#include "core_fixture.h"

namespace kelvane::testing {
namespace {

using commissioning::OffsetCalibration;

// The calibration runs on the fixture's link and session and on the ticking window.
struct OffsetCalibrationTest : CoreFixture {
  OffsetCalibration calibration{link, session, window};
};

TEST_F(OffsetCalibrationTest, EntriesOutsideTheirLimitsAreRefusedBeforeAnythingIsSent) {
  struct Case {
    const char* step;
    const char* volts;
    const char* title;  // nullptr: accepted
    const char* text;
  };
  // The limits are inclusive: step 0.000001 to 0.5 and volts 0.01 to 5, as the accepted first case
  // shows. "0.01;I130=0" fails as a number, so no extra command can ride on an entry.
  const std::vector<Case> cases = {
      {"0.5", "5", nullptr, nullptr},
      {"0.51", "1", "Warning!", "Your Calibration step size is too big. Please make it less than 0.5"},
      {"0.000009", "1", "Warning!", "Please make it larger than 0.000001"},
      {"0.01", "5.01", "Warning!", "Your Maximum DAC voltage limit is too big."},
      {"0.01", "0.009", "Warning!", "Please make it at least 0.01"},
      {"abc", "1", "Invalid number format", "Please check the numbers you entered"},
      {"0.01", "", "Invalid number format", "Please check the numbers you entered"},
      {"0.01;I130=0", "1", "Invalid number format", "Please check the numbers you entered"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.step) + " / " + c.volts);
    driver.clearRecords();
    if (c.title) {
      dialogs.answerMessage(link::answer::kOk, c.title, c.text);
    } else {
      // An accepted entry runs the whole calibration. The fake therefore needs a P998 reply, and
      // the closing Success and Notice messages need answers.
      driver.replies["P998"] = "2";
      dialogs.answerMessage(link::answer::kNo, "Success").answerMessage(link::answer::kOk, "Notice");
    }
    EXPECT_EQ(calibration.calibrate(1, c.step, c.volts), c.title == nullptr);
    dialogs.expectAllAnswered();
    // A refused entry sends nothing, and an accepted one sends something.
    EXPECT_EQ(driver.commands.empty(), c.title != nullptr);
  }
}

TEST_F(OffsetCalibrationTest, SendsTheSetupTheProgramAndTheStartThenPutsIx04Back) {
  driver.replies = {{"I104", "$3501\r"}, {"P998", "2"}};
  dialogs.answerMessage(link::answer::kNo, "Success").answerMessage(link::answer::kOk, "Notice");
  // "0,02" is read as 0.02, as P5's expression below shows.
  ASSERT_TRUE(calibration.calibrate(1, "0,02", "1"));
  // Motor 1's status is read with RX$5D; motor 2's is read with RX$99 in the refusal test.
  ASSERT_EQ(driver.commands.front(), "RX$5D") << "the motor's status is read before anything changes";
  driver.commands.erase(driver.commands.begin());

  const std::vector<std::string> head(driver.commands.begin(), driver.commands.begin() + 17);
  // I104 is read and then set from I103, and the parameters and M-variable definitions follow. P5
  // carries the step as an expression for the controller to work out.
  EXPECT_EQ(head, (std::vector<std::string>{"I104", "I104=I103", "P998=0", "P5=(0.02*32767.0/10.0)", "P6=0",
                                            "P7=128", "P8=2", "P9=4", "M0->x:0,24", "M85->x:$07F0,24",
                                            "M86->x:$07F1,24", "M90->X:$76,4,20,S", "M95->X:$7A,8,16,S",
                                            "M164->X:$6F,24,S", "P300=I109*32*P8", "DEL GAT", "DEL TRACE"}));
  std::ifstream golden(std::string(KELVANE_TEST_DATA) + "/offset_calibration_plc.txt");
  std::vector<std::string> program;
  for (std::string line; std::getline(golden, line);) program.push_back(line);
  // The golden program file has 161 lines and must match programLines() exactly.
  ASSERT_EQ(program.size(), 161u);
  EXPECT_EQ(OffsetCalibration::programLines(), program);
  // What the program walks is read before it is downloaded, so that it can be put back.
  EXPECT_EQ(std::vector<std::string>(driver.commands.begin() + 17, driver.commands.begin() + 20),
            (std::vector<std::string>{"M90", "M95", "I5"}));
  const std::vector<std::string> body(driver.commands.begin() + 20, driver.commands.begin() + 20 + 161);
  // The body occupies commands 20 to 180: 17 setup lines, plus 3 reads, plus 161 lines.
  EXPECT_EQ(body, program);
  // 20 + 161 = 181: I5=2, open loop with #1o0 and Enaplc31 follow the download.
  EXPECT_EQ(driver.commands[181], "I5=2");
  EXPECT_EQ(driver.commands[182], "#1o0");
  EXPECT_EQ(driver.commands[183], "Enaplc31");
  // 0.02 V: a tick every 250 ms.
  EXPECT_EQ(window.intervals, std::vector<int>{250});
  // The clean-up kills the motor and clears both PLCs and program 999. It then restores I5, M95
  // and M90 to 0 and I104 to the value read, with the reply's CR stripped.
  const std::vector<std::string> tail(driver.commands.end() - 8, driver.commands.end());
  EXPECT_EQ(tail,
            (std::vector<std::string>{"#1k", "open plc 30 clr cls", "open plc 31 clr cls",
                                      "open prog 999 clr cls", "I5=0", "M95=0", "M90=0", "I104=$3501"}));
}

// The offset register drives the motor whatever the end switches say: a motor that must not move is refused
// with nothing sent but the status read.
TEST_F(OffsetCalibrationTest, AMotorThatMustNotMoveIsRefusedBeforeAnythingChanges) {
  // Each of the four flags on its own refuses motor 2.
  for (bool FakeDriver::MotorStatus::*flag :
       {&FakeDriver::MotorStatus::positiveLimit, &FakeDriver::MotorStatus::negativeLimit,
        &FakeDriver::MotorStatus::followingErrorLatched, &FakeDriver::MotorStatus::faultInput}) {
    driver.clearRecords();
    driver.status[1] = {};
    driver.status[1].ampEnabled = false;
    driver.status[1].*flag = true;
    driver.iVariables[200] = 1;
    dialogs.answerMessage(link::answer::kOk, "Warning");
    EXPECT_FALSE(calibration.calibrate(2, "0.01", "1"));
    dialogs.expectAllAnswered();
    // Only the status read for motor 2 is sent.
    EXPECT_EQ(driver.commands, std::vector<std::string>{"RX$99"});
    // The progress window is never shown.
    EXPECT_EQ(window.shown, 0);
  }
}

TEST_F(OffsetCalibrationTest, MotorTwoRegistersAndThreshold) {
  // Motor 2 uses its own register addresses and I209, where motor 1 uses $76, $7A, $6F and I109.
  const auto lines = OffsetCalibration::setupCommands(2, "0.01");
  for (const char* expected :
       {"M90->X:$B2,4,20,S", "M95->X:$B6,8,16,S", "M164->X:$AB,24,S", "P300=I209*32*P8"})
    EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;
}

TEST_F(OffsetCalibrationTest, Ix04ComesBackHoweverTheWindowCloses) {
  driver.replies = {{"I104", "$3501\r"}};
  dialogs.answerMessage(link::answer::kOk, "Notice", "All the motors were killed.");
  window.beforeTick = [](int tick, commissioning::TaskForm& form) {
    // Cancelling on the third tick still returns true, sets Cancelled and ends with I104 restored.
    if (tick == 3) form.cancel();
  };
  ASSERT_TRUE(calibration.calibrate(1, "0.01", "1"));
  EXPECT_EQ(driver.commands.back(), "I104=$3501");
  EXPECT_TRUE(session.Cancelled);
}

TEST_F(OffsetCalibrationTest, WithoutAControllerNothingIsSent) {
  // Without a device the window is shown once, with maxTicks bounding its loop, and nothing is
  // sent.
  link.SetDeviceNumber(link::kNoDevice);
  window.maxTicks = 1;
  ASSERT_TRUE(calibration.calibrate(1, "0.01", "1"));
  EXPECT_EQ(window.shown, 1);
  EXPECT_TRUE(driver.commands.empty());
}

TEST(TypedNumberTest, PlainNumbersOnlyWithACommaReadAsAPoint) {
  using commissioning::readTypedNumber;
  // A comma reads as a point, and the text is normalised to "0.02". Spaces around the number are
  // trimmed, and a leading point is allowed.
  EXPECT_EQ(readTypedNumber("0,02")->text, "0.02");
  EXPECT_EQ(readTypedNumber(" -1.5 ")->value, -1.5);
  EXPECT_EQ(readTypedNumber(".5")->value, 0.5);
  // Empty text, exponents, a second separator, expressions and letters are all refused.
  for (const char* bad : {"", "1e3", "1.2.3", "0.01*2", "1,2,3", "x"})
    EXPECT_FALSE(readTypedNumber(bad)) << bad;
}

}  // namespace
}  // namespace kelvane::testing
