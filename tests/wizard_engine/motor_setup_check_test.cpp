// The setup record's values as the controller reads them back: plain decimal text in the comparison and
// in the write-back, whatever the size of the value.
#include "wizard/motor_setup_check.h"

#include <gtest/gtest.h>

#include "fake_driver.h"
#include "link/controller_link.h"
#include "manual_waiter.h"
#include "scripted_dialogs.h"

namespace kelvane::wizard {
namespace {

using testing::FakeDriver;
using testing::ManualWaiter;
using testing::ScriptedDialogs;

struct TextCase {
  double value;
  const char* text;
};

class StoredValueTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(StoredValueTextTest, IsPlainDecimal) {
  EXPECT_EQ(storedValueText(GetParam().value), GetParam().text);
}

// Positive values carry a leading space where negatives carry the minus sign. Whole values have no
// decimal point, and 1e-7 is spelled out in digits rather than as an exponent.
INSTANTIATE_TEST_SUITE_P(Values, StoredValueTextTest,
                         ::testing::Values(TextCase{100000, " 100000"}, TextCase{200000, " 200000"},
                                           TextCase{8388607, " 8388607"}, TextCase{-200000, "-200000"},
                                           TextCase{0.5, " 0.5"}, TextCase{1e-7, " 0.0000001"}));

class StoredValueRoundTrip : public ::testing::Test {
 protected:
  // Every call goes to device 0, which the compare call below names first.
  void SetUp() override { link.SetDeviceNumber(0); }
  FakeDriver driver;
  ScriptedDialogs dialogs;
  ManualWaiter waiter;
  link::ControllerLink link{driver, dialogs, waiter};
  MotorSetup setup;
};

TEST_F(StoredValueRoundTrip, ALargeValueTheControllerHoldsIsNoMismatch) {
  // Motor 1's CommCycleSize is checked against I171. The text " 200000" follows the separating
  // space, which gives the double space in the compare call. A match means no dialog and no write.
  setup[1].CommCycleSize = 200000;
  driver.iVariables = {{171, 200000}};
  EXPECT_EQ(CheckGlobalIVariables(link, setup, 1), MismatchChoice::None);
  EXPECT_EQ(driver.callsTo("compare_Ivar"), std::vector<std::string>{"compare_Ivar 0 171  200000"});
}

TEST_F(StoredValueRoundTrip, ALargeValueIsWrittenBackAsTheControllerAcceptsIt) {
  setup[1].CommCycleSize = 200000;
  driver.iVariables = {{171, 0}};
  // Answering the Warning with choice 1 asks for the write-back, which sends the same
  // leading-space text after I171=.
  dialogs.answerTrouble(1, "Warning");
  EXPECT_EQ(CheckGlobalIVariables(link, setup, 1), MismatchChoice::WriteBack);
  EXPECT_EQ(driver.commands, std::vector<std::string>{"I171= 200000"});
}

}  // namespace
}  // namespace kelvane::wizard
