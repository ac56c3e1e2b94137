/*
 * Tests the open-loop tuning step for an induction motor. It runs against a fake driver, scripted
 * dialogs and a host that records progress windows and returns a fixed velocity trace. The fixture
 * selects motor 2 with CommChannel 3 and has P996 answer "123", so a move finishes and plots
 * unless a test changes one driver value or dialog answer to reach another outcome. Dialog answers
 * are queued with answerMessage before the call that shows them. The last tests cover the progress
 * window's ticking, the slip-gain file's layout and its all-or-nothing write.
 */
#include "wizard/induction_tuning.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "fake_driver.h"
#include "link/controller_link.h"
#include "manual_waiter.h"
#include "scripted_dialogs.h"
#include "wizard/induction_progress.h"
#include "wizard/induction_texts.h"

namespace kelvane::testing {
namespace {

using wizard::InductionMoveEntries;
using wizard::InductionTuning;

// Stands in for the window side. It logs each progress window as "task caption interval" and hands
// back velocity as the gathered data, or nothing once velocity is reset.
class RecordingHost : public wizard::InductionMoveHost {
 public:
  void showProgress(int16_t taskCode, const std::string& caption, int intervalMs) override {
    progress.push_back(std::to_string(taskCode) + " " + caption + " " + std::to_string(intervalMs));
  }
  std::optional<std::vector<double>> uploadAndPlot(int magnitudePercent) override {
    plottedMagnitude = magnitudePercent;
    return velocity;
  }
  std::vector<std::string> progress;
  // Stays -1 when uploadAndPlot was never called.
  int plottedMagnitude = -1;
  std::optional<std::vector<double>> velocity;
};

class InductionTuningTest : public ::testing::Test {
 protected:
  // With I200 and I201 at 1 the checks before motion pass; with I201 at 0 the move first asks to
  // enable it.
  InductionTuningTest() : link(driver, dialogs, waiter) {
    link.SetDeviceNumber(0);
    link.SetCurrentMotor(2);  // the checks before motion look at the selected motor
    record = wizard::MotorSetupRecord::freshFor(2);
    record.CommChannel = 3;
    driver.iVariables[200] = 1;
    driver.iVariables[201] = 1;
    // P996 reading 123 is the handshake the progress window waits for, so moves end as finished; a
    // reading of 999 counts as a cancelled window.
    driver.replies["P996"] = "123";
    // Each velocity sample equals its index (0 to 999), so every line of the saved file shows
    // which sample it took.
    std::vector<double> v(1000);
    for (size_t k = 0; k < v.size(); ++k) v[k] = double(k);
    host.velocity = v;
  }
  // Removes the slip-gain file so one test never sees another's output; the pid in the name keeps
  // parallel runs apart.
  ~InductionTuningTest() override { std::filesystem::remove(file); }
  bool sent(const std::string& command) const {
    return std::find(driver.commands.begin(), driver.commands.end(), command) != driver.commands.end();
  }

  FakeDriver driver;
  ScriptedDialogs dialogs;
  ManualWaiter waiter;
  link::ControllerLink link;
  wizard::MotorSetupRecord record;
  RecordingHost host;
  std::string file =
      (std::filesystem::temp_directory_path() / ("kelvane-SGfile6-" + std::to_string(::getpid()) + ".txt"))
          .string();
  // Declared last because members are built in declaration order, and it needs link, record, host
  // and file to exist first.
  InductionTuning tuning{link, 2, record, host, file};
};

// Zeros on the controller get offered replacements (1000 for magnetizing, 0 for slip gain) after a
// notice for each; non-zero values are kept as read; with no device, 777 is offered for both and
// the move counts as tested.
TEST_F(InductionTuningTest, OpeningReadsTheControllerAndOffersValuesForZeros) {
  driver.iVariables[277] = 0;
  driver.iVariables[278] = 0;
  dialogs.answerMessage(6, "Notice", "magnetizing current must be larger than 0");
  dialogs.answerMessage(7, "Notice", "slip gain must be larger than 0");
  const InductionMoveEntries e = tuning.open();
  EXPECT_EQ(e.magnetizing, "1000");
  EXPECT_EQ(e.slipGain, "0");
  EXPECT_FALSE(tuning.moveTested());

  driver.iVariables[277] = 800;
  driver.iVariables[278] = 3093;
  const InductionMoveEntries kept = tuning.open();
  EXPECT_EQ(kept.magnetizing, "800");
  EXPECT_EQ(kept.slipGain, "3093");

  link.SetDeviceNumber(link::kNoDevice);
  const InductionMoveEntries simulated = tuning.open();
  EXPECT_EQ(simulated.magnetizing, "777");
  EXPECT_EQ(simulated.slipGain, "777");
  EXPECT_TRUE(tuning.moveTested());
}

TEST_F(InductionTuningTest, EntriesOutOfRangeSendNothing) {
  struct Case {
    InductionMoveEntries entries;  // magnitude, time, slip gain, magnetizing
    const char* message;
  };
  // Each case breaks one rule: fractional or over-100 magnitude, zero time, slip gain 0 or past
  // 8388606, magnetizing 0 or 32768, and an empty time field that asks for the button again.
  const Case cases[] = {
      {{"101", "500", "3000", "800"}, "magnitude must be between 1% and 100%"},
      {{"10.5", "500", "3000", "800"}, "magnitude must be between 1% and 100%"},
      {{"10", "0", "3000", "800"}, "between 1 and 30000 msec"},
      {{"10", "500", "0", "800"}, "slip gain must be between 0 and 8388606"},
      {{"10", "500", "8388608", "800"}, "slip gain must be between 0 and 8388606"},
      {{"10", "500", "3000", "0"}, "mag. current must be between 1 and 30000"},
      {{"10", "500", "3000", "32768"}, "mag. current must be between 1 and 30000"},
      {{"10", "", "3000", "800"}, "'Do Open Loop Move' button again"},
  };
  for (const Case& c : cases) {
    dialogs.answerMessage(1, std::nullopt, c.message);
    EXPECT_EQ(tuning.doOpenLoopMove(c.entries), InductionTuning::Outcome::Refused) << c.message;
  }
  // Refusal happens before anything reaches the controller, across all eight cases.
  EXPECT_TRUE(driver.commands.empty());
}

TEST_F(InductionTuningTest, AMoveIsMeasuredOnTheCommutationEncoderAndSaved) {
  ASSERT_EQ(tuning.doOpenLoopMove({"20", "500", "3093", "800"}), InductionTuning::Outcome::Plotted);
  // The move first points I203 and I204 at $722 for commutation channel 3, sets P999 to the motor,
  // then writes the magnetizing current (I277) and slip gain (I278).
  const std::vector<std::string> start(driver.commands.begin(), driver.commands.begin() + 5);
  EXPECT_EQ(start, (std::vector<std::string>{"I203=$722", "I204=$722", "P999=2", "I277=800", "I278=3093"}));
  EXPECT_TRUE(sent("#2o0"));
  EXPECT_TRUE(sent("I19=10"));
  EXPECT_EQ(driver.callsTo("DownloadOpenLoopTestProgramForVEXA1"),
            std::vector<std::string>{"DownloadOpenLoopTestProgramForVEXA1 0 2 20 500 1 0 0"});
  // Magnetizing runs as task 6 at interval 0, then the move runs as task 5 at 10 ms.
  EXPECT_EQ(host.progress, (std::vector<std::string>{"6 Magnetizing The Rotor For Testing... 0",
                                                     "5 Open Loop Test In Progress... 10"}));
  EXPECT_EQ(host.plottedMagnitude, 20);
  // The motor's own channels come back, in the record and in the controller.
  const std::vector<std::string> end(driver.commands.end() - 2, driver.commands.end());
  EXPECT_EQ(end, (std::vector<std::string>{"I203=$721", "I204=$721"}));
  EXPECT_EQ(record.PositionChannel, 2);
  EXPECT_EQ(record.VelocityChannel, 2);
  EXPECT_TRUE(tuning.moveTested());

  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 101u);
  EXPECT_EQ(lines[0], "3093\r");
  EXPECT_EQ(lines[1], "0\r");
  EXPECT_EQ(lines[2], "10\r");  // every N/100-th sample of 1000
  EXPECT_EQ(lines[100], "990\r");
}

// Whatever ends the move early, the last two commands must put I203 and I204 back to $721 and no
// slip-gain file may be left.
TEST_F(InductionTuningTest, RefusedOrStoppedMovesStillRestoreTheChannels) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::vector<std::pair<int, const char*>> answers;
    InductionTuning::Outcome outcome;
  };
  const Case cases[] = {
      {"commutation left off",
       [this] { driver.iVariables[201] = 0; },
       {{7, "I201 =0. May I enable it"}},
       InductionTuning::Outcome::Refused},
      {"amplifier fault",
       [this] { driver.status[1].ampFault = true; },
       {{1, "amplifier fault"}},
       InductionTuning::Outcome::NoMotion},
      {"progress window cancelled",
       [this] { driver.replies["P996"] = "999"; },
       {},
       InductionTuning::Outcome::NotFinished},
      {"nothing gathered",
       [this] { host.velocity.reset(); },
       {{1, "no gathered data"}},
       InductionTuning::Outcome::NoData},
  };
  for (const Case& c : cases) {
    // Assigning a fresh FakeDriver drops the previous case's commands, replies and status, so "the
    // last two commands" refer to this case only.
    FakeDriver d;
    driver = d;
    driver.iVariables[200] = driver.iVariables[201] = 1;
    driver.replies["P996"] = "123";
    // Removing the file first makes the exists check below prove that this case wrote nothing.
    std::filesystem::remove(file);
    c.arrange();
    for (const auto& [code, part] : c.answers) dialogs.answerMessage(code, std::nullopt, part);
    EXPECT_EQ(tuning.doOpenLoopMove({"20", "500", "3093", "800"}), c.outcome) << c.name;
    const std::vector<std::string> end(driver.commands.end() - 2, driver.commands.end());
    EXPECT_EQ(end, (std::vector<std::string>{"I203=$721", "I204=$721"})) << c.name;
    EXPECT_FALSE(std::filesystem::exists(file)) << c.name;
  }
}

TEST_F(InductionTuningTest, CommutationIsEnabledWhenTheUserAgrees) {
  driver.iVariables[201] = 0;
  dialogs.answerMessage(6, "Notice", "I201 =0. May I enable it by setting it to 1?");
  dialogs.answerMessage(1, "Notice", "I201 is set to 1.");
  EXPECT_EQ(tuning.doOpenLoopMove({"20", "500", "3093", "800"}), InductionTuning::Outcome::Plotted);
  EXPECT_TRUE(sent("I201=1"));
}

// Only the close before any move shows the I277 notice; the single queued question proves the
// second close stays silent.
TEST_F(InductionTuningTest, ClosingWithoutAMovePointsOutTheUntestedMagnetizingCurrent) {
  driver.iVariables[277] = 800;
  driver.iVariables[278] = 3093;
  tuning.open();
  dialogs.answerMessage(1, "Notice", "(I277) will not be implemented until this setting is tested");
  tuning.close();
  ASSERT_EQ(tuning.doOpenLoopMove({"20", "500", "3093", "800"}), InductionTuning::Outcome::Plotted);
  tuning.close();  // no notice after a move
  EXPECT_EQ(dialogs.questions().size(), 1u);
}

// Kill sends only "<11>" and then reports success.
TEST_F(InductionTuningTest, KillButtonsKillAllAndSaySo) {
  dialogs.answerMessage(1, "Success", "Motor killed.");
  tuning.kill();
  EXPECT_EQ(driver.commands, std::vector<std::string>{"<11>"});
}

// The move (task 5) ends on the P996 handshake or after 600 ticks at 10 ms. Magnetizing (task 6)
// always ends finished, after 10 ticks at the default interval or 20 at 50 ms. Percent is 99 when
// the limit ran out.
TEST(InductionProgressTest, TheMoveEndsWithTheControllersHandshakeOrItsLimit) {
  struct Case {
    const char* name;
    int16_t task;
    int intervalMs;
    int finishAfterTicks;  // 0: never
    int ticks;             // until the window closes
    bool finished;
  };
  const Case cases[] = {
      {"move reported after 30 ticks", 5, 10, 30, 30, true},
      {"move never reported: 2 x 50 ticks and 5 s", 5, 10, 0, 100 + 500, false},
      {"magnetizing at the default interval", 6, 0, 0, 10, true},
      {"magnetizing at 50 ms", 6, 50, 0, 20, true},
  };
  for (const Case& c : cases) {
    FakeDriver driver;
    ScriptedDialogs dialogs;
    ManualWaiter waiter;
    link::ControllerLink link(driver, dialogs, waiter);
    link.SetDeviceNumber(0);
    driver.replies["P996"] = "0";
    wizard::InductionProgress progress(link, c.task, c.intervalMs);
    int ticks = 0;
    // The 10000-tick cap keeps a window that never closes from hanging the test.
    for (bool open = true; open && ticks < 10000;) {
      ++ticks;
      if (ticks == c.finishAfterTicks) driver.replies["P996"] = "123";
      open = progress.tick();
    }
    EXPECT_EQ(ticks, c.ticks) << c.name;
    EXPECT_EQ(progress.finished(), c.finished) << c.name;
    EXPECT_EQ(progress.percent(), c.finished ? 100 : 99) << c.name;
  }
}

TEST(InductionProgressTest, CancelAsksTheMoveToStop) {
  FakeDriver driver;
  ScriptedDialogs dialogs;
  ManualWaiter waiter;
  link::ControllerLink link(driver, dialogs, waiter);
  link.SetDeviceNumber(0);
  wizard::InductionProgress progress(link, 5, 10);
  // Cancelling writes P996=999, and the next tick closes the window as cancelled.
  progress.cancel();
  EXPECT_FALSE(progress.tick());
  EXPECT_TRUE(progress.cancelled());
  EXPECT_EQ(driver.commands, std::vector<std::string>{"P996=999"});
}

TEST(SlipGainFileTest, TheSlipGainThenAHundredVelocities) {
  // The leading blank of " 3093" is dropped, and 250 samples of 1.5 still give exactly 100
  // velocity lines.
  const auto lines = wizard::slipGainFileLines(" 3093", std::vector<double>(250, 1.5));
  ASSERT_EQ(lines.size(), 101u);
  EXPECT_EQ(lines[0], "3093");
  EXPECT_EQ(lines[100], "1.5");
  const auto few = wizard::slipGainFileLines("5", {1, 2, 3});  // fewer samples than lines: repeated
  EXPECT_EQ(few.size(), 101u);
  EXPECT_EQ(few[100], "3");
}

TEST(SlipGainFileTest, AFailedWriteKeepsTheOldFile) {
  const auto dir = std::filesystem::temp_directory_path() / ("kelvane-sg-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto path = (dir / "SGfile6.txt").string();
  ASSERT_TRUE(wizard::writeFileAtomically(path, {"old"}));
  // A target folder that does not exist fails and must leave the old file untouched.
  EXPECT_FALSE(wizard::writeFileAtomically((dir / "missing" / "SGfile6.txt").string(), {"new"}));
  // A read-only folder blocks creating the new file beside the old one; permissions are restored
  // before reading so cleanup can delete the folder.
  std::filesystem::permissions(dir, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  const bool written = wizard::writeFileAtomically(path, {"new"});
  std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  // Root may write anyway; either the whole new file or the old one, never a mix.
  EXPECT_EQ(line, written ? "new\r" : "old\r");
  // Exactly one entry in the folder shows no temporary file was left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()),
            1);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kelvane::testing
