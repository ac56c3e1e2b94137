/*
 * Checks how the current protection turns four typed answers (the DAC's largest volts, the peak
 * current, the continuous current and the time allowed at peak) into the output limit Ix69, the
 * continuous limit Ix57 and the integrated-current limit Ix58. The static limit functions are
 * checked on their own first. The fixture then runs accept against a fake driver with scripted
 * dialogs, so the driver's command list shows what was written and each expected message must have
 * an answer waiting. With no device selected, the values are only shown in the notice.
 */
#include "tuning/current_protection.h"

#include <gtest/gtest.h>

#include "fake_driver.h"
#include "link/controller_link.h"
#include "manual_waiter.h"
#include "scripted_dialogs.h"

namespace kelvane::testing {
namespace {

using tuning::CurrentProtection;
using tuning::CurrentProtectionAnswers;
using tuning::CurrentProtectionEntries;

// The factory servo period in units of 1/8388608 ms, which the integrated-current limit scales by.
constexpr int32_t kFactoryI10 = 3713707;

TEST(CurrentProtectionArithmeticTest, LimitsFromTheAnswers) {
  // 10 V maps to the full 16-bit output of 32767; 5 V to half of it.
  EXPECT_EQ(CurrentProtection::outputLimit(10, 0), 32767);
  EXPECT_EQ(CurrentProtection::outputLimit(5, 0), 16384);  // 16383.5, half to even
  // A magnetizing current adds in quadrature: sqrt(32767^2 + 10000^2) = 34259, above 32767; the
  // edge cases below show accept capping it at 32767 with a message.
  EXPECT_EQ(CurrentProtection::outputLimit(10, 10000), 34259);
  EXPECT_EQ(CurrentProtection::continuousLimit(5, 10), 16384);  // 16383.5, half to even
  // 32767 x 3 / 10 = 9830.1, rounded to 9830.
  EXPECT_EQ(CurrentProtection::continuousLimit(3, 10), 9830);
  // (32767^2 - 16384^2) / 2^30 x 1 s x 1000 x 8388608 / 3713707 = 1693.95
  EXPECT_EQ(CurrentProtection::integratedCurrentLimit(32767, 16384, 0, 1, kFactoryI10), 1694);
  // A negative I10 counts by its size; none at all takes the factory servo period.
  EXPECT_EQ(CurrentProtection::integratedCurrentLimit(32767, 16384, 0, 1, -kFactoryI10), 1694);
  EXPECT_EQ(CurrentProtection::integratedCurrentLimit(32767, 16384, 0, 1, 0), 1694);
}

// The link is built on the fake driver, the dialogs and the waiter; the members are declared
// before it, so they exist when the constructor hands them over.
class CurrentProtectionTest : public ::testing::Test {
 protected:
  CurrentProtectionTest() : link(driver, dialogs, waiter) { link.SetDeviceNumber(0); }

  // A fresh protection for each call, with magnetizing current m; the answers member keeps what
  // was parsed.
  std::optional<tuning::CurrentProtectionSettings> accept(CurrentProtectionEntries entries, double m = 0,
                                                          int motor = 1) {
    CurrentProtection protection(link, m, kFactoryI10);
    return protection.accept(motor, entries, answers);
  }

  FakeDriver driver;
  ScriptedDialogs dialogs;
  ManualWaiter waiter;
  link::ControllerLink link;
  CurrentProtectionAnswers answers;
};

TEST_F(CurrentProtectionTest, TheWorkedExampleIsWrittenAndReported) {
  dialogs.answerMessage(1, "Notice",
                        "The following I variables were set; I369 = 32767, I357 = 16384, I358 = 1694");
  // For motor 3 the variables become I369, I357 and I358.
  const auto s = accept({"10", "10", "5", "1"}, 0, 3);
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(driver.commands, (std::vector<std::string>{"I369=32767", "I357=16384", "I358=1694"}));
  EXPECT_EQ(answers.maxDacVolts, 10);
  EXPECT_EQ(answers.maxInstantaneousTimeS, 1);
  EXPECT_EQ(dialogs.questions().back().style, 64);
}

TEST_F(CurrentProtectionTest, EdgeCases) {
  struct Case {
    const char* name;
    CurrentProtectionEntries entries;
    double magnetizing;
    std::vector<std::pair<int, const char*>> answers;  // code, text part (the last one is the notice)
    bool written;
  };
  // In the decimal-comma case, 7,5 V is read as 7.5 and gives 32767 x 0.75 = 24575. At 50 s the
  // integrated limit is about fifty times the 1 s figure, 84699.
  const Case cases[] = {
      {"an answer of 0", {"10", "10", "5", "0"}, 0, {{1, "Please enter a valid selection!"}}, false},
      {"an answer that is no number", {"10", "ten", "5", "1"}, 0, {{1, "valid selection"}}, false},
      {"a decimal comma", {"7,5", "10", "5", "1"}, 0, {{1, "I169 = 24575"}}, true},
      {"above 10 V", {"10.5", "10", "5", "1"}, 0, {{1, "DAC can not exceed 10 volts"}}, false},
      {"below 0 V", {"-1", "10", "5", "1"}, 0, {{1, "DAC should be larger than 0 volts"}}, false},
      {"magnetizing current lifts Ix69 past the limit",
       {"10", "10", "5", "1"},
       10000,
       {{1, "larger than 32767. For now, 32767 will be entered."}, {1, "I169 = 32767"}},
       true},
      {"equal current limits", {"10", "5", "5", "1"}, 0, {{1, "must be larger than Continuous"}}, false},
      {"20 A asks nothing", {"10", "40", "20", "1"}, 0, {{1, "I157 = 16384"}}, true},
      {"20.5 A asks", {"10", "41", "20.5", "1"}, 0, {{6, "too large"}, {1, "I157 = 16384"}}, true},
      {"20.5 A refused at the question", {"10", "41", "20.5", "1"}, 0, {{7, "too large"}}, false},
      {"negative continuous current", {"10", "-1", "-2", "1"}, 0, {{1, "can not be less than 0"}}, false},
      {"50 s asks nothing", {"10", "10", "5", "50"}, 0, {{1, "I158 = 84699"}}, true},
      {"51 s asks", {"10", "10", "5", "51"}, 0, {{6, "larger than 50 seconds"}, {1, "I158"}}, true},
      {"negative time", {"10", "10", "5", "-1"}, 0, {{1, "less than 0 seconds"}}, false},
      {"Ix58 beyond its range is entered as 8388607",
       {"10", "10", "1", "5000"},
       0,
       {{6, "larger than 50 seconds"}, {1, "higher than maximum value of 8388607"}, {1, "I158 = 8388607"}},
       true},
      {"Ix58 below 1", {"10", "10", "9.99", "0.001"}, 0, {{1, "less than 1 out of 8388607"}}, false},
      // A magnetizing current lifts the I2T margin above 0 while Ix69 (16332) stays below Ix57 (16384).
      {"Ix69 below Ix57", {"1", "10", "5", "1"}, 16000, {{1, "may be too close"}}, false},
  };
  // Each case gets its own driver, dialogs and link, so no command or leftover answer carries into
  // the next case; only the waiter is shared.
  for (const Case& c : cases) {
    FakeDriver d;
    ScriptedDialogs local;
    link::ControllerLink l(d, local, waiter);
    l.SetDeviceNumber(0);
    // Answers are matched by a part of the message text, and no title is checked.
    for (const auto& [code, part] : c.answers) local.answerMessage(code, std::nullopt, part);
    CurrentProtectionAnswers kept;
    const auto s = CurrentProtection(l, c.magnetizing, kFactoryI10).accept(1, c.entries, kept);
    EXPECT_EQ(s.has_value(), c.written) << c.name;
    // A refused entry writes nothing; an accepted one writes all three variables.
    EXPECT_EQ(d.commands.size(), c.written ? 3u : 0u) << c.name;
  }
}

TEST_F(CurrentProtectionTest, WithoutAControllerTheValuesAreOnlyShown) {
  // With no device, accept still reports the values in the notice but sends nothing.
  link.SetDeviceNumber(link::kNoDevice);
  dialogs.answerMessage(1, "Notice", "I169 = 32767, I157 = 16384, I158 = 1694");
  EXPECT_TRUE(accept({"10", "10", "5", "1"}).has_value());
  EXPECT_TRUE(driver.commands.empty());
}

TEST(CurrentProtectionAnswersTest, AnswersShowAgainAsTheyWereGiven) {
  // The numbers come back as short texts with no trailing zeros, and an empty set of answers gives
  // four empty texts.
  EXPECT_EQ(tuning::answerTexts({7.5, 10, 5, 0.25}), (std::array<std::string, 4>{"7.5", "10", "5", "0.25"}));
  EXPECT_EQ(tuning::answerTexts({}), (std::array<std::string, 4>{"", "", "", ""}));
}

}  // namespace
}  // namespace kelvane::testing
