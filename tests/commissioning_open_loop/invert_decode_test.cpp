/*
 * Tests that inverting an encoder decode reads the decode I-variable of a channel, writes its
 * opposite back and reports the change, through three entry points: the bare inversion, the plot
 * window's and the main window's button. Each test drives a ControllerLink over a fake driver that
 * keeps I-variables and records every command, with scripted dialogs answering the messages. When
 * no device is selected, none of the entry points may send a command or show a dialog.
 */
#include "commissioning/invert_decode.h"

#include <gtest/gtest.h>

#include "fake_driver.h"
#include "link/controller_link.h"
#include "manual_waiter.h"
#include "scripted_dialogs.h"

namespace kelvane::testing {
namespace {

using namespace commissioning;

class InvertDecodeTest : public ::testing::Test {
 protected:
  // Device 0 is selected so the link reaches the fake driver; the last test clears it to
  // kNoDevice.
  InvertDecodeTest() : link(driver, dialogs, waiter) { link.SetDeviceNumber(0); }
  FakeDriver driver;
  ScriptedDialogs dialogs;
  ManualWaiter waiter;
  link::ControllerLink link;
};

TEST_F(InvertDecodeTest, DecodesTurnToTheirOppositeAndBack) {
  struct Case {
    int channel, variable, decode, inverted;
  };
  // In these cases the decode variable is 900 + 5 x (channel - 1): channel 16 gives 900 + 75 =
  // I975. Decodes 7 and 3, 1 and 5, 6 and 2 swap with each other, while 4 and 0 are expected to
  // come back unchanged.
  const Case cases[] = {{1, 900, 7, 3},  {1, 900, 3, 7}, {2, 905, 1, 5},
                        {16, 975, 6, 2}, {3, 910, 4, 4}, {3, 910, 0, 0}};
  for (const Case& c : cases) {
    driver.iVariables[c.variable] = c.decode;
    // Cleared for each case so the command count below sees only this inversion.
    driver.commands.clear();
    const auto inverted = InvertDecode(link, c.channel);
    ASSERT_TRUE(inverted.has_value());
    EXPECT_EQ(inverted->name, "I" + std::to_string(c.variable));
    EXPECT_EQ(inverted->value, std::to_string(c.inverted));
    EXPECT_EQ(driver.iVariables[c.variable], c.inverted);
    // A decode without an opposite is read twice and never written.
    EXPECT_EQ(driver.commands.size(), c.decode == c.inverted ? 2u : 3u) << c.decode;
  }
  // Taking the opposite twice must return the decode it started from.
  EXPECT_EQ(oppositeDecode(oppositeDecode(7)), 7);
}

TEST_F(InvertDecodeTest, ThePlotWindowTellsTheNewDecode) {
  driver.iVariables[900] = 7;
  // Answered only if a Notice carries exactly this text, trailing space included.
  dialogs.answerMessage(1, "Notice", "The Encoder Decode I900 for this motor has been set to 3. ");
  EXPECT_TRUE(invertDecodeFromPlot(link, 1));
  EXPECT_EQ(dialogs.questions().at(0).text, "The Encoder Decode I900 for this motor has been set to 3. ");
  EXPECT_EQ(dialogs.questions().at(0).style, 64);
}

TEST_F(InvertDecodeTest, TheMainWindowButtonReportsTheLabelAndTheStoredDecode) {
  driver.iVariables[915] = 4;  // no opposite: the message still reports it
  dialogs.answerMessage(1, "Notice", "I915 for this motor has been set to 4. ");
  const auto result = invertCommutationDecode(link, 4);
  ASSERT_TRUE(result.has_value());
  // The label is two spaces, then the variable and the decode stored in it.
  EXPECT_EQ(result->label, "  I915=4");
  EXPECT_FLOAT_EQ(result->decode, 4.0f);
}

TEST_F(InvertDecodeTest, ThePlotInvertsTheVelocityEncoderFromItsDirectionPageOn) {
  // Pages 15 and 18 return the first channel given and pages 19 and 22 the second, so the switch
  // lies between pages 18 and 19.
  EXPECT_EQ(plotDecodeChannel(15, 1, 2), 1);
  EXPECT_EQ(plotDecodeChannel(18, 1, 2), 1);
  EXPECT_EQ(plotDecodeChannel(19, 1, 2), 2);
  EXPECT_EQ(plotDecodeChannel(22, 1, 2), 2);
}

TEST_F(InvertDecodeTest, WithoutAControllerNothingIsSentOrShown) {
  // With no device, every entry point returns empty or false before it touches the driver or the
  // dialogs.
  link.SetDeviceNumber(link::kNoDevice);
  EXPECT_FALSE(InvertDecode(link, 1).has_value());
  EXPECT_FALSE(invertDecodeFromPlot(link, 1));
  EXPECT_FALSE(invertCommutationDecode(link, 1).has_value());
  EXPECT_TRUE(driver.commands.empty());
  EXPECT_TRUE(dialogs.questions().empty());
}

}  // namespace
}  // namespace kelvane::testing
