// Filter arithmetic and the filter windows' core on a scripted driver: the coefficients and corrected gain,
// the lines written, removal, and the refusals.

#include <gtest/gtest.h>

#include "fake_driver.h"
#include "link/controller_link.h"
#include "manual_waiter.h"
#include "scripted_dialogs.h"
#include "tuning/filter_setup.h"
#include "tuning/tuning_texts.h"

namespace kelvane::tuning {
namespace {

namespace answer = link::answer;

TEST(FilterDesign, LowPassNotchAndRemovalArithmetic) {
  const auto first = firstOrderLowPass(10000, 100, 0.000442);
  EXPECT_NEAR(first.d1, -0.78265, 1e-5);
  EXPECT_NEAR(first.kp, 0.21735 * 10000, 0.1);
  EXPECT_EQ(first.n1, 0);
  EXPECT_EQ(first.d2, 0);
  // Removing it brings the gain back up to rounding.
  const auto removed = removeFilter(2174, 0, 0, first.d1, 0);
  EXPECT_TRUE(removed.needed);
  EXPECT_NEAR(removed.kp, 10000, 3);

  const auto second = secondOrderLowPass(10000, 100, 0.000442);
  // Unity gain at low frequency: Kp' x (1 + N1 + N2) / (1 + D1 + D2) = Kp x (w Ts)^2 / den / (w Ts)^2 x den.
  EXPECT_NEAR(second.kp / (1 + second.d1 + second.d2), 10000, 1e-6 * 10000);

  // The zero sits at 0.9 × 50 = 45 Hz and the pole at 1.45 × 50 = 72.5 Hz.
  const auto notch = automaticNotch(50);
  EXPECT_EQ(notch.zeroHz, 45);
  EXPECT_EQ(notch.zeroDamping, 0.1);
  EXPECT_EQ(notch.poleHz, 72);  // 72.5 to the even neighbour
  EXPECT_EQ(notch.poleDamping, 0.8);
  const auto n = notchFilter(10000, notch, 0.000442);
  // The loop gain at low frequency stays: Kp' (1 + N1 + N2) / (1 + D1 + D2) = Kp.
  EXPECT_NEAR(n.kp * (1 + n.n1 + n.n2) / (1 + n.d1 + n.d2), 10000, 1e-6 * 10000);

  // With no filter terms there is nothing to undo.
  EXPECT_FALSE(removeFilter(5000, 0, 0, 0, 0).needed);
  // Restoring would divide by 1 + D1 ≈ 1e-7, giving about 8e13, so the 50000 fallback is reported
  // instead.
  const auto tooHigh = removeFilter(8000000, 0, 0, -0.9999999, 0);
  EXPECT_TRUE(tooHigh.replacedTooHigh);
  EXPECT_EQ(tooHigh.kp, 50000);
}

// `link` is declared last because it holds references to the driver, dialogs and waiter, which
// must be constructed first.
class FilterWindow : public ::testing::Test {
 protected:
  FilterWindow() {
    link.SetDeviceNumber(0);
    link.SetCurrentMotor(2);
    // The driver starts from Kp 10000 on motor 2, with every filter term and I260 at zero.
    driver.iVariables = {{10, 3707392}, {230, 10000}, {236, 0}, {237, 0}, {238, 0}, {239, 0}, {260, 0}};
  }
  // Only assignments count as writes; the queries the window sends contain no '='.
  std::vector<std::string> writes() const {
    std::vector<std::string> w;
    for (const auto& c : driver.commands) {
      if (c.find('=') != std::string::npos) w.push_back(c);
    }
    return w;
  }
  testing::FakeDriver driver;
  testing::ScriptedDialogs dialogs;
  testing::ManualWaiter waiter;
  link::ControllerLink link{driver, dialogs, waiter};
};

TEST_F(FilterWindow, LowPassIsCalculatedThenImplemented) {
  FilterSetup lp(link, FilterKind::LowPass);
  lp.activate();
  EXPECT_EQ(lp.title(), "Low Pass Filter Setup for Motor #2");
  EXPECT_EQ(lp.rowLabels()[0], "I230 - Kp");
  EXPECT_TRUE(lp.filterButtonsEnabled());
  ASSERT_TRUE(lp.design(false));
  EXPECT_TRUE(writes().empty());  // calculating writes nothing
  // I10's 3707392 / 8388608 ms ≈ 0.442 ms and Kp 10000 give 2173.4, shown as 2173.
  EXPECT_EQ(lp.proposed()[0], "2173");
  ASSERT_TRUE(lp.design(true));
  ASSERT_EQ(writes().size(), 5u);
  EXPECT_EQ(writes()[0], "I230=2173");
  EXPECT_EQ(writes()[1], "I236=0");
  EXPECT_EQ(writes()[3].substr(0, 12), "I238=-0.7826");
}

TEST_F(FilterWindow, PresentFilterBlocksANewOneUntilRemoved) {
  // A non-zero I238 reply makes the window see a filter already in place.
  driver.replies["I238"] = "-0.78\r";
  driver.replies["I230"] = "2200\r";
  FilterSetup notch(link, FilterKind::Notch);
  dialogs.answerMessage(answer::kOk, texts::kNotice, texts::kRemovePreviousFilter);
  notch.activate();
  EXPECT_FALSE(notch.filterButtonsEnabled());
  // Dropping the I238 reply once the terms are cleared lets the re-read find no filter, so the
  // buttons come back.
  driver.onCommand = [&](const std::string& c) {
    if (c == "I236..239=0") driver.replies.erase("I238");
  };
  notch.removeFilter();
  dialogs.expectAllAnswered();
  // The restored gain is 2200 / (1 - 0.78) = 10000.
  EXPECT_EQ(writes(), (std::vector<std::string>{"I236..239=0", "I230=10000"}));
  EXPECT_TRUE(notch.filterButtonsEnabled());
}

TEST_F(FilterWindow, NotchFieldRefusals) {
  struct Case {
    NotchFields fields;
    const char* message;
  };
  const std::vector<Case> cases = {
      {{"0.5", true, "", "", "", ""}, texts::kResonantRange},
      {{"100001", true, "", "", "", ""}, texts::kResonantRange},
      {{"50", false, "45", "0.1", "0.5", "0.8"}, texts::kFrequencyRange},
      {{"50", false, "45", "0.0001", "72", "0.8"}, texts::kDampingRatioRange},
      {{"50", false, "45", "0.1", "72", "2.1"}, texts::kDampingRatioRange},
      {{"50", false, "4x", "0.1", "72", "0.8"}, texts::kInvalidFormat},
  };
  // Each expected message is queued before design() so the scripted dialogs can match it; a
  // refusal returns false and writes nothing.
  for (const Case& c : cases) {
    FilterSetup notch(link, FilterKind::Notch);
    notch.notch() = c.fields;
    dialogs.answerMessage(answer::kOk, std::nullopt, c.message);
    EXPECT_FALSE(notch.design(true)) << c.message;
  }
  dialogs.expectAllAnswered();
  EXPECT_TRUE(writes().empty());
  FilterSetup lp(link, FilterKind::LowPass);
  lp.lowPass().cutoff = "0";
  dialogs.answerMessage(answer::kOk, texts::kBadValue, texts::kCutoffPositive);
  EXPECT_FALSE(lp.design(true));
}

}  // namespace
}  // namespace kelvane::tuning
