/*
 * Tests the per-motor setup records, their reset, and the comparison of stored setup values with
 * the controller's I-variables through a fake driver. The reset tests check the defaults, pages
 * and globals. The CheckStoredTest fixture puts the link on device 0, fills parts of the setup and
 * checks the resulting compare_Ivar calls, the mismatch question and the write-back commands.
 */
#include "wizard/motor_setup.h"

#include <gtest/gtest.h>

#include "fake_driver.h"
#include "manual_waiter.h"
#include "scripted_dialogs.h"
#include "wizard/motor_setup_check.h"

namespace kelvane::wizard {
namespace {

using testing::FakeDriver;
using testing::ManualWaiter;
using testing::ScriptedDialogs;

// In a fresh record the channel fields default to the motor's own number (3 here), the decode
// fields to 4, and values with no default to -999.
TEST(MotorSetupReset, FreshRecordHoldsTheDefaults) {
  MotorSetup setup;
  const MotorSetupRecord& r = setup[3];
  EXPECT_EQ(r.MotorNumber, 3);
  EXPECT_EQ(r.MotorType, kDcBrush);
  EXPECT_EQ(r.Linear, 0);
  EXPECT_EQ(r.UnitsPerPolePair, -999.0F);
  EXPECT_EQ(r.CountsPerUnit, -999);
  EXPECT_EQ(r.AutoDetectPoles, -1);
  EXPECT_EQ(r.AmpFaultPolarity, 0);
  EXPECT_EQ(r.UseLimits, -1);
  EXPECT_EQ(r.PositionChannel, 3);
  EXPECT_EQ(r.VelocityChannel, 3);
  EXPECT_EQ(r.CommChannel, 3);
  EXPECT_EQ(r.PickedChannel, 3);
  EXPECT_EQ(r.PositionSensor, -999);
  EXPECT_EQ(r.VelocitySensor, -999);
  EXPECT_EQ(r.PhaseSensor, -999);
  EXPECT_EQ(r.CommDecode, 4);
  EXPECT_EQ(r.StoredDecode, -999.0F);
  EXPECT_EQ(r.HomeCapture, -999.0F);
  EXPECT_EQ(r.HomeFlagSelect, -999.0F);
  EXPECT_EQ(r.Commutated, 0);
  EXPECT_EQ(r.SetupBegun, 0);
  EXPECT_EQ(r.Poles, -999);
  EXPECT_EQ(r.PositionDecode, 4);
  EXPECT_EQ(r.VelocityDecode, 4);
  EXPECT_EQ(r.PhaseDecode, 4);
}

// Motor 0 resets all eight motors: each record returns to its defaults and the globals are
// cleared. With restart every motor's page becomes 2, without it 0.
TEST(MotorSetupReset, AllMotorsWithAndWithoutRestart) {
  for (const bool restart : {true, false}) {
    MotorSetup setup;
    for (int m = 1; m <= 8; ++m) {
      setup.PageOfMotor(m) = 15;
      setup[m].MotorType = kDcBrushless;
      setup[m].SetupBegun = kTrue;
    }
    setup.globals().I10 = 3713707.0F;
    setup.ResetMotorSetup(0, restart);
    for (int m = 1; m <= 8; ++m) {
      EXPECT_EQ(setup.PageOfMotor(m), restart ? 2 : 0) << "motor " << m;
      EXPECT_EQ(setup[m].MotorType, kDcBrush);
      EXPECT_EQ(setup[m].SetupBegun, 0);
    }
    EXPECT_FALSE(isSet(setup.globals().I10));
  }
}

// A single motor number resets only that record; other motors, all pages and the globals stay as
// they were.
TEST(MotorSetupReset, OneMotorLeavesTheOthersAndThePages) {
  MotorSetup setup;
  for (int m = 1; m <= 8; ++m) {
    setup[m].PositionSensor = kSensorEncoder;
    setup.PageOfMotor(m) = 12;
  }
  setup.globals().I900 = 3.0F;
  setup.ResetMotorSetup(5, true);
  for (int m = 1; m <= 8; ++m) {
    EXPECT_EQ(setup[m].PositionSensor, m == 5 ? kNotSet : kSensorEncoder) << "motor " << m;
    EXPECT_EQ(setup.PageOfMotor(m), 12);
  }
  EXPECT_EQ(setup.globals().I900, 3.0F);
}

// Non-negative values get a leading blank, which gives the double blank in the compare_Ivar calls
// and the "I900= 3" form of the write-back commands.
TEST(StoredValueText, LeadingBlankOnlyForNonNegative) {
  EXPECT_EQ(storedValueText(3713707), " 3713707");
  EXPECT_EQ(storedValueText(0), " 0");
  EXPECT_EQ(storedValueText(-1), "-1");
  EXPECT_EQ(storedValueText(0.5), " 0.5");
}

class CheckStoredTest : public ::testing::Test {
 protected:
  // The link needs a device number for comparisons to reach the driver; with kNoDevice nothing is
  // compared.
  void SetUp() override { link.SetDeviceNumber(0); }
  FakeDriver driver;
  ScriptedDialogs dialogs;
  ManualWaiter waiter;
  link::ControllerLink link{driver, dialogs, waiter};
  MotorSetup setup;
};

// Motor 0 checks the globals: only the set ones are compared, I901 before I10, and matching values
// ask nothing.
TEST_F(CheckStoredTest, GlobalsComparedInOrderAndUnsetNeverCompared) {
  setup.globals().I901 = 2.0F;
  setup.globals().I10 = 3713707.0F;
  driver.iVariables = {{901, 2}, {10, 3713707}};
  EXPECT_EQ(CheckGlobalIVariables(link, setup, 0), MismatchChoice::None);
  EXPECT_EQ(driver.callsTo("compare_Ivar"),
            (std::vector<std::string>{"compare_Ivar 0 901  2", "compare_Ivar 0 10  3713707"}));
  EXPECT_TRUE(dialogs.questions().empty());
}

// Motor 2's values go to variables numbered from the motor: I202, I225 and I270. StoredDecode goes
// to I905 for comm channel 2. Values are sent as decimal, so 0xC00A appears as 49162.
TEST_F(CheckStoredTest, MotorRecordComparedAgainstItsOwnNumbers) {
  MotorSetupRecord& r = setup[2];
  r.DacAddress = 0xC00A;
  r.FlagWord = 0xC004;
  r.CommCycles = 1;
  r.CommChannel = 2;
  r.StoredDecode = 7;
  driver.iVariables = {{202, 0xC00A}, {225, 0xC004}, {270, 1}, {905, 7}};
  EXPECT_EQ(CheckGlobalIVariables(link, setup, 2), MismatchChoice::None);
  EXPECT_EQ(driver.callsTo("compare_Ivar"),
            (std::vector<std::string>{"compare_Ivar 0 202  49162", "compare_Ivar 0 225  49156",
                                      "compare_Ivar 0 270  1", "compare_Ivar 0 905  7"}));
}

TEST_F(CheckStoredTest, NothingComparedWithoutController) {
  link.SetDeviceNumber(link::kNoDevice);
  setup.globals().I900 = 3.0F;
  EXPECT_EQ(CheckGlobalIVariables(link, setup, 0), MismatchChoice::None);
  EXPECT_TRUE(driver.calls.empty());
}

// choice is the answer's index in the three-choice box, and reset tells whether all motors should
// end up reset.
struct MismatchCase {
  int choice;
  MismatchChoice result;
  std::vector<std::string> commands;  // sent after the comparison
  bool reset;
};

class MismatchTest : public CheckStoredTest, public ::testing::WithParamInterface<MismatchCase> {};

// I900 differs, so the comparison stops at the first call and asks once. WriteBack resends every
// set global, I902 included. StartOver resets all motors with restart, so page 4 becomes 2 and
// I900 is cleared. Ignore sends and changes nothing.
TEST_P(MismatchTest, FirstMismatchAsksAndCarriesOutTheChoice) {
  const MismatchCase& c = GetParam();
  setup.globals().I900 = 3.0F;
  setup.globals().I902 = 1.0F;
  setup.PageOfMotor(4) = 9;
  driver.iVariables = {{900, 7}, {902, 1}};  // I900 differs
  dialogs.answerTrouble(c.choice, "Warning");
  EXPECT_EQ(CheckGlobalIVariables(link, setup, 0), c.result);
  ASSERT_EQ(dialogs.questions().size(), 1U);
  const auto& q = dialogs.questions()[0];
  EXPECT_EQ(
      q.text,
      "One or more of the 'global' motor setup I-variables in VEXA do not match the values in your session "
      "file.  Therefore, you can:");
  EXPECT_EQ(q.choices, (std::vector<std::string>{
                           "Re-vexaDownloada these specific I-variable(s) to VEXA and continue on.",
                           "Start over the setup again for all motors.",
                           "Ignore this problem and continue\r(NOT RECOMMENDED!)"}));
  // The first mismatch ends the comparison.
  EXPECT_EQ(driver.callsTo("compare_Ivar").size(), 1U);
  EXPECT_EQ(driver.commands, c.commands);
  EXPECT_EQ(setup.PageOfMotor(4), c.reset ? 2 : 9);
  EXPECT_EQ(isSet(setup.globals().I900), !c.reset);
}

INSTANTIATE_TEST_SUITE_P(
    Choices, MismatchTest,
    ::testing::Values(MismatchCase{1, MismatchChoice::WriteBack, {"I900= 3", "I902= 1"}, false},
                      MismatchCase{2, MismatchChoice::StartOver, {}, true},
                      MismatchCase{3, MismatchChoice::Ignore, {}, false}));

// A motor mismatch writes back that motor's set values, each to its own variable: 0xC002 goes to
// I102 as 49154 and StoredDecode 3 to I905. The question omits the word 'global'.
TEST_F(CheckStoredTest, MotorMismatchWritesBackEachToItsOwnVariable) {
  setup[1].DacAddress = 0xC002;
  setup[1].CommChannel = 2;
  setup[1].StoredDecode = 3;
  driver.iVariables = {{102, 0xC002}, {900, 3}, {905, 7}};
  dialogs.answerTrouble(1);
  EXPECT_EQ(CheckGlobalIVariables(link, setup, 1), MismatchChoice::WriteBack);
  EXPECT_EQ(
      dialogs.questions().at(0).text,
      "One or more of the motor setup I-variables in VEXA do not match the values in your session file.  "
      "Therefore, you can:");
  EXPECT_EQ(driver.commands, (std::vector<std::string>{"I102= 49154", "I905= 3"}));
  EXPECT_EQ(driver.iVariables[905], 3);
  EXPECT_EQ(driver.iVariables[900], 3);  // the other channel's decode is left alone
}

}  // namespace
}  // namespace kelvane::wizard
