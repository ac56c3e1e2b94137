/*
 * Tests the wizard's slip gain estimate: the plain formula and SlipGainEstimate's open, calculate
 * and close. The fixture drives a ControllerLink on device 0 over a FakeDriver that records
 * commands and serves canned replies. Every dialog a call should raise is queued first, with its
 * answer code and a piece of its text.
 */
#include "wizard/induction_slip_estimate.h"

#include <gtest/gtest.h>

#include "fake_driver.h"
#include "link/controller_link.h"
#include "manual_waiter.h"
#include "scripted_dialogs.h"

namespace kelvane::testing {
namespace {

using wizard::NamePlate;
using wizard::SlipGainEstimate;

class SlipGainEstimateTest : public ::testing::Test {
 protected:
  SlipGainEstimateTest() : link(driver, dialogs, waiter) { link.SetDeviceNumber(0); }
  FakeDriver driver;
  ScriptedDialogs dialogs;
  ManualWaiter waiter;
  link::ControllerLink link;
};

TEST(SlipGainFormulaTest, TheNamePlateExample) {
  // 60 Hz, 1750 rpm, 4 poles: 1.667 Hz of slip; amplifier 20 A for a 10 A motor.
  EXPECT_EQ(wizard::estimatedSlipGain(60, 1750, 4, 20, 10), 3093);
  // With the amplifier current equal to the motor current, 50 Hz, 1440 rpm and 4 poles give 1856.
  EXPECT_EQ(wizard::estimatedSlipGain(50, 1440, 4, 10, 10), 1856);
}

TEST_F(SlipGainEstimateTest, OpeningShowsTheControllersSlipGainWhenItIsPlausible) {
  struct Case {
    const char* reply;
    const char* shown;
  };
  // Replies from 3093 up to 499999 are shown as read; 500000, zero and negative replies are
  // replaced by 1000.
  for (const Case& c : {Case{"3093", "3093"}, Case{"499999", "499999"}, Case{"500000", "1000"},
                        Case{"0", "1000"}, Case{"-5", "1000"}}) {
    driver.replies["I178"] = c.reply;
    driver.iVariables[9] = 3;
    driver.commands.clear();
    EXPECT_EQ(SlipGainEstimate(link, 1, 4).open(), c.shown) << c.reply;
    // Opening always sends the same three commands: it reads I9, writes I9=2, then reads I178.
    EXPECT_EQ(driver.commands, (std::vector<std::string>{"I9", "I9=2", "I178"}));
  }
  link.SetDeviceNumber(link::kNoDevice);
  // Without a device, opening falls back to the 1000 default.
  EXPECT_EQ(SlipGainEstimate(link, 1, 4).open(), "1000");
}

TEST_F(SlipGainEstimateTest, CalculateNeedsFourPositiveNumbersAndThePoles) {
  struct Case {
    NamePlate plate;
    int poles;
    std::optional<std::string> result;
    const char* message;  // nullptr: none
  };
  // A comma decimal is accepted. A negative or zero entry, or a pole count of -999, yields 1000
  // together with a warning. A blank or non-numeric entry yields no result and a prompt to fill in
  // every field.
  const Case cases[] = {
      {{"60", "1750", "10", "20"}, 4, "3093", nullptr},
      {{"60", "1750", "10,0", "20"}, 4, "3093", nullptr},
      {{"60", "-1750", "10", "20"}, 4, "1000", "set to a safe value of 1000"},
      {{"60", "1750", "0", "20"}, 4, "1000", "set to a safe value of 1000"},
      {{"60", "1750", "10", "20"}, -999, "1000", "set to a safe value of 1000"},  // no six-step test yet
      {{"60", "", "10", "20"}, 4, std::nullopt, "You did not enter all the necessary parameters"},
      {{"sixty", "1750", "10", "20"}, 4, std::nullopt, "You did not enter all the necessary parameters"},
  };
  for (const Case& c : cases) {
    // Only the failing cases queue a dialog; valid plates must raise none.
    if (c.message != nullptr) dialogs.answerMessage(1, std::nullopt, c.message);
    EXPECT_EQ(SlipGainEstimate(link, 1, c.poles).calculate(c.plate), c.result) << c.plate.fullLoadSpeedRpm;
  }
}

TEST_F(SlipGainEstimateTest, CloseWritesAValidSlipGainAndAsksAboveTenPercent) {
  struct Case {
    const char* text;
    std::vector<std::pair<int, const char*>> answers;
    bool closes;
    const char* written;  // nullptr: nothing
  };
  // 84000 is written without a question, while 84001 triggers the above-ten-percent question.
  // Answer 6 writes the value and answer 7 leaves it unset. Zero, 8388608, a fraction and text are
  // all rejected without writing.
  const Case cases[] = {
      {"84000", {{1, "I178 has been set to 84000."}}, true, "I178=84000"},
      {"84001", {{6, "larger than 10%"}, {1, "has been set to 84001"}}, true, "I178=84001"},
      {"84001", {{7, "larger than 10%"}, {1, "is not set"}}, false, nullptr},
      {"0", {{1, "is not valid"}}, false, nullptr},
      {"8388608", {{1, "is not valid"}}, false, nullptr},
      {"12.5", {{1, "is not valid"}}, false, nullptr},
      {"abc", {{1, "is not valid"}}, false, nullptr},
  };
  for (const Case& c : cases) {
    for (const auto& [code, part] : c.answers) dialogs.answerMessage(code, std::nullopt, part);
    driver.commands.clear();
    EXPECT_EQ(SlipGainEstimate(link, 1, 4).close(c.text), c.closes) << c.text;
    if (c.written) {
      EXPECT_EQ(driver.commands, std::vector<std::string>{c.written}) << c.text;
    } else {
      EXPECT_TRUE(driver.commands.empty()) << c.text;
    }
  }
  link.SetDeviceNumber(link::kNoDevice);
  // Without a device, close succeeds even for text that is not a number.
  EXPECT_TRUE(SlipGainEstimate(link, 1, 4).close("not even a number"));
}

}  // namespace
}  // namespace kelvane::testing
