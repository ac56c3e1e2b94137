/*
 * Checks MotorRun over a ControllerLink whose FakeDriver logs every command line, with scripted
 * dialogs and a manually advanced clock. The tests pin the exact lines a run sends: a read before
 * each variable's first change, then the changes, and on finish or scope exit the kills, the
 * program clears and the saved values in reverse order. They also cover the block on enabling and
 * moving after a kill, replies that are not values, refused and confirmed kills, and a controller
 * reset seen through the Y:$7F0 stamp.
 */
#include "link/motor_run.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "fake_driver.h"
#include "link/controller_link.h"
#include "manual_waiter.h"
#include "scripted_dialogs.h"

namespace kelvane::link {
namespace {

using testing::FakeDriver;
using Commands = std::vector<std::string>;

class MotorRunTest : public ::testing::Test {
 protected:
  MotorRunTest() { link.SetDeviceNumber(0); }

  // The commands sent since the last call.
  Commands sentSince(size_t& from) {
    // Copies driver.commands from index `from` to the end and moves `from` to the end, so
    // successive calls return slices that do not overlap: with five commands and from 2, it
    // returns the last three and from becomes 5.
    Commands lines(driver.commands.begin() + static_cast<long>(from), driver.commands.end());
    from = driver.commands.size();
    return lines;
  }

  FakeDriver driver;
  testing::ScriptedDialogs dialogs;
  testing::ManualWaiter waiter;
  // Declared after driver, dialogs and waiter, so those are built first, because members are
  // constructed in declaration order.
  ControllerLink link{driver, dialogs, waiter};
};

TEST_F(MotorRunTest, KillsClearsItsProgramsThenPutsBackLastChangeFirst) {
  driver.iVariables[129] = -40;
  driver.iVariables[179] = 0;
  size_t mark = 0;
  {
    MotorRun run(link);
    EXPECT_TRUE(run.change("I129", "0"));
    EXPECT_TRUE(run.change("I179", "3276.8"));
    EXPECT_TRUE(run.change("I129", "5"));  // a second change keeps the first value
    run.killsOnExit(1);
    run.usesTestPrograms();
    EXPECT_TRUE(run.finish());
    EXPECT_TRUE(run.finish()) << "a second way out does nothing more";
  }
  // Each variable is read once before its first change, and the later I129=5 sends no read. After
  // the kill and the three program clears, the saved values go back last change first: I179=0,
  // then I129=-40.
  EXPECT_EQ(sentSince(mark),
            (Commands{"I129", "I129=0", "I179", "I179=3276.8", "I129=5", "#1k", "open plc 30 clr cls",
                      "open plc 31 clr cls", "open prog 999 clr cls", "I179=0", "I129=-40"}));
}

TEST_F(MotorRunTest, AnyWayOutOfTheScopePutsBack) {
  driver.iVariables[104] = 1234;
  try {
    MotorRun run(link);
    run.change("I104", "I103");
    throw std::runtime_error("lost");
  } catch (const std::runtime_error&) {
  }
  // The run's destructor is reached while the exception unwinds the scope, and it writes back the
  // 1234 read before the change.
  EXPECT_EQ(driver.commands.back(), "I104=1234");
}

// A reply that is not a value is a failed link: the run says so and writes nothing back for it.
TEST_F(MotorRunTest, AnUnreadableValueIsNeverWrittenBack) {
  for (const std::string& reply :
       std::vector<std::string>{"abc\r", "nan\r", std::string(38, '9') + "\r", "ERR003\r", "", "1 2\r"}) {
    // A fresh driver and link for each reply keeps each case's command log to itself.
    FakeDriver peer;
    ControllerLink other(peer, dialogs, waiter);
    other.SetDeviceNumber(0);
    peer.replies["I100"] = reply;
    MotorRun run(other);
    EXPECT_FALSE(run.change("I100", "0")) << reply;
    EXPECT_TRUE(run.linkLost()) << reply;
    EXPECT_FALSE(run.finish()) << reply;
    EXPECT_EQ(peer.commands, Commands{"I100"}) << "nothing but the question went out for " << reply;
  }
}

TEST_F(MotorRunTest, AfterAKillNothingEnablesOrMovesUntilTheRunEnds) {
  driver.iVariables[100] = 1;
  MotorRun run(link);
  run.change("I100", "1");
  EXPECT_FALSE(run.stopped());
  link.SendCommand("#1O0");
  link.KillAll();
  EXPECT_TRUE(run.stopped());
  size_t mark = driver.commands.size();
  // Ten enabling, open-loop, jog, home, PLC-enable and program-run lines in mixed case and spacing
  // each return 0 and are counted, not sent.
  for (const char* line :
       {"#1O0", "#1o5", "#1 j/", "#1J=1000", "#2hm", "Enaplc31", "ENABLE PLC 30", "B999R", "&1B999R", "#1j+"})
    EXPECT_EQ(link.SendCommand(line), 0) << line;
  EXPECT_EQ(link.blockedLines(), 10);
  EXPECT_TRUE(sentSince(mark).empty());
  EXPECT_FALSE(run.change("I130", "100")) << "a stopped run changes nothing more";
  // Killing, reading and putting back still go out.
  for (const char* line : {"#1k", "I100=1", "#1hmz", "open plc 31 clr cls", "P996=999", "I5=0"})
    link.SendCommand(line);
  EXPECT_EQ(sentSince(mark), (Commands{"#1k", "I100=1", "#1hmz", "open plc 31 clr cls", "P996=999", "I5=0"}));
  run.finish();
  // finish ends the stopped state, so the jog line refused above now reaches the driver.
  link.SendCommand("#1j/");
  EXPECT_EQ(driver.commands.back(), "#1j/") << "the next run may move again";
}

TEST_F(MotorRunTest, AKillButtonStopsTheRunAsCtrlKDoes) {
  MotorRun run(link);
  link.KillMotor(2);
  EXPECT_EQ(driver.commands.back(), "#2K");
  EXPECT_TRUE(run.stopped());
  MotorRun inner(link);
  EXPECT_TRUE(inner.stopped()) << "a run inside a stopped one is stopped too";
}

TEST_F(MotorRunTest, TheAmplifierProbeDoesNotSwitchAKilledMotorOn) {
  driver.status[0].ampEnabled = false;
  MotorRun run(link);
  link.KillAll();
  const size_t before = driver.commands.size();
  // rfind at position 0 is a prefix test: every line CheckAmpFault sends after the kill must start
  // with RX$.
  link.CheckAmpFault();
  // Reading the motor's status changes nothing.
  for (size_t k = before; k < driver.commands.size(); ++k)
    EXPECT_EQ(driver.commands[k].rfind("RX$", 0), 0u)
        << "no Ix00=1, no #1O0 after the kill: " << driver.commands[k];
}

TEST_F(MotorRunTest, ARefusedKillIsReportedNotTakenForSuccess) {
  driver.refused = {"#1k"};
  MotorRun run(link);
  run.killsOnExit(1);
  EXPECT_FALSE(run.finish());
  EXPECT_TRUE(run.killRefused());
}

// A kill is called done only when every amplifier reads as off; the status follows a kill a moment later.
TEST_F(MotorRunTest, TheKillIsConfirmedByReadingEveryAmplifierBack) {
  using Check = ControllerLink::KillCheck;
  for (auto& motor : driver.status) motor.ampEnabled = false;
  EXPECT_EQ(link.ConfirmAllKilled(), Check::Confirmed);

  driver.status[2].ampEnabled = true;
  // The waiter's clock moves only as the link waits, so the elapsed time shows how long
  // ConfirmAllKilled kept looking before it reported one motor still enabled.
  const int64_t start = waiter.nowMs();
  EXPECT_EQ(link.ConfirmAllKilled(), Check::StillEnabled);
  EXPECT_GE(waiter.nowMs() - start, 500) << "looked again for a moment before saying so";

  // With no replies at all, the check reports NoAnswer rather than confirmed or still enabled.
  driver.silent = true;
  EXPECT_EQ(link.ConfirmAllKilled(), Check::NoAnswer);
}

// A controller reset during a run (its stamp at Y:$7F0 reads otherwise) gets nothing more but the run's kill:
// not its next line, not a single value put back. Without a reset the stamp costs one read at each end.
TEST_F(MotorRunTest, AControllerResetDuringTheRunGetsNothingButItsKill) {
  link.watchResets(true);
  driver.iVariables[129] = -40;
  driver.replies["P998"] = "0";
  for (const bool reset : {false, true}) {
    SCOPED_TRACE(reset ? "reset" : "no reset");
    // Both rounds start from the same stamp, and the reset round changes it after the first change
    // is made.
    driver.replies["RY$7F0"] = "4711";
    size_t mark = driver.commands.size();
    MotorRun run(link);
    run.killsOnExit(1);
    EXPECT_TRUE(run.change("I129", "0"));
    if (reset) driver.replies["RY$7F0"] = "0";
    // Letting kResetCheckMs pass makes the next line re-read the stamp before it goes out.
    waiter.advance(ControllerLink::kResetCheckMs);
    const int32_t answered = link.SendCommand("P998");
    if (reset) {
      EXPECT_EQ(answered, -1) << "as an unanswered line";
    } else {
      EXPECT_GT(answered, 0);
    }
    EXPECT_EQ(run.mayMove(), !reset);
    EXPECT_EQ(run.finish(), !reset);
    EXPECT_EQ(link.controllerReset(), reset);
    // With a reset, the stamp read that sees the change is followed only by #1k, with no P998 and
    // no I129=-40. Without one, the stamp is read again before P998 and twice more on finish, then
    // come the kill and the write-back.
    const Commands expected =
        reset ? Commands{"RY$7F0", "I129", "I129=0", "RY$7F0", "#1k"}
              : Commands{"RY$7F0", "I129", "I129=0", "RY$7F0", "P998", "RY$7F0", "RY$7F0", "#1k", "I129=-40"};
    EXPECT_EQ(sentSince(mark), expected);
  }
}

}  // namespace
}  // namespace kelvane::link
