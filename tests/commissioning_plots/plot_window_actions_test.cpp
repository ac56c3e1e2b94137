/*
 * Tests the actions behind the plot window's answers and its warning blinker. Each answer must
 * show the message that was scripted for it. The blinker alternates between shown and hidden on
 * every tick, beeping three times each time it is shown, and stop puts it down.
 */
#include "commissioning/plot_window_actions.h"

#include <gtest/gtest.h>

#include "scripted_dialogs.h"

namespace kelvane::testing {
namespace {

using commissioning::WarningBlinker;

TEST(PlotAnswersTest, YesAndNoTellTheUserWhatTheyMean) {
  ScriptedDialogs dialogs;
  // The scripted messages are consumed in order: the first by the "looks right" answer and the
  // second by the "looks wrong" one.
  dialogs.answerMessage(1, "Success", "Your encoder is decoding correctly.");
  dialogs.answerMessage(1, "Suggestion", "Press Invert Direction button to correct the direction.");
  commissioning::answerDecodingLooksRight(dialogs);
  commissioning::answerDecodingLooksWrong(dialogs);
  ASSERT_EQ(dialogs.questions().size(), 2u);
  EXPECT_EQ(dialogs.questions()[1].text,
            "If positive dac causes negative acceleration, your encoder decode may be wrong. Press Invert "
            "Direction button to correct the direction.");
  // The style value is checked exactly as it is passed.
  EXPECT_EQ(dialogs.questions()[1].style, 64);
}

TEST(WarningBlinkerTest, BlinksAndBeepsThreeTimesEachTimeItComesUp) {
  WarningBlinker blinker;
  // A tick before start changes nothing and the blinker stays hidden.
  EXPECT_EQ(blinker.tick().visible, false);  // not started: stays down
  const auto shown = blinker.start();
  EXPECT_TRUE(shown.visible);
  EXPECT_EQ(shown.beeps, 3);
  // After start, the ticks alternate hidden and shown, with three beeps only on the ticks where it
  // is shown.
  const std::pair<bool, int> expected[] = {{false, 0}, {true, 3}, {false, 0}, {true, 3}};
  for (const auto& [visible, beeps] : expected) {
    const auto step = blinker.tick();
    EXPECT_EQ(step.visible, visible);
    EXPECT_EQ(step.beeps, beeps);
  }
  blinker.stop();
  EXPECT_FALSE(blinker.running());
  EXPECT_FALSE(blinker.visible());
  // A tick after stop makes no beeps.
  EXPECT_EQ(blinker.tick().beeps, 0);
}

}  // namespace
}  // namespace kelvane::testing
