// The countdown notice of a long wait: nothing for a short wait, one notice re-labelled per whole second, and
// gone when the wait ends however it ends.
#include "link/wait_progress.h"

#include <gtest/gtest.h>

#include "scripted_dialogs.h"

namespace kelvane::link {
namespace {

TEST(WaitProgress, QuietForASecondThenCountsDownAndGoesAway) {
  testing::ScriptedDialogs dialogs;
  {
    WaitProgress progress(dialogs, "Phasing", "The rotor is held in place", 2900, 10000);
    for (int64_t t = 10000; t <= 10990; t += 10) progress.update(t);
    EXPECT_FALSE(progress.shown());
    for (int64_t t = 11000; t <= 12900; t += 10) progress.update(t);
    EXPECT_TRUE(progress.shown());
  }
  const std::vector<std::string> expected{
      "busy Phasing|" + WaitProgress::text("The rotor is held in place", 2, 3),
      "busy Phasing|" + WaitProgress::text("The rotor is held in place", 1, 3),
      "busy Phasing|" + WaitProgress::text("The rotor is held in place", 0, 3), "hide busy"};
  EXPECT_EQ(dialogs.events(), expected);
}

TEST(WaitProgress, AShortWaitShowsNothing) {
  testing::ScriptedDialogs dialogs;
  {
    WaitProgress progress(dialogs, "Step Move", "The step move runs", 4000, 0);
    progress.update(400);  // the move reported its end
  }
  EXPECT_TRUE(dialogs.events().empty());
}

}  // namespace
}  // namespace kelvane::link
