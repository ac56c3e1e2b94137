// The routines on a scripted port: argument checks, link failures, the six-step handshake, and the shape of
// every downloaded program (one PLC 31 that the controller can compile and start).
#include "routines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>

#include "fake_port.h"
#include "vexalink_routines.h"

namespace kelvane::driver {
namespace {

using testing::FakePort;

// One row of the parameterised suite: start runs one routine against the given port and returns
// its status, and enables says whether the last line it sends must contain "ENA PLC 31".
struct RoutineCase {
  const char* name;
  std::function<int(CommandPort&)> start;
  bool enables;  // the program starts at once (the tuning PLC waits for its caller's enable)
};

// Every argument here lies inside the ranges that OutOfRangeArgumentsSendNothing probes from
// outside; the gantry move has 2 as its second field, which the gantry test below shows driving
// motors 1 and 2.
const RoutineCase kRoutines[] = {
    {"step",
     [](CommandPort& p) {
       return startClosedLoopMove(p, {1, 0, 1000, 500, true, false});
     },
     true},
    {"parabolic",
     [](CommandPort& p) {
       return startClosedLoopMove(p, {1, 0, 4000, 500, false, true});
     },
     true},
    {"gantry_step",
     [](CommandPort& p) {
       return startClosedLoopMove(p, {1, 2, 1000, 500, false, false});
     },
     true},
    {"open_loop", [](CommandPort& p) { return startOpenLoopTest(p, 1, 10, 300, 2); }, true},
    {"six_step", [](CommandPort& p) { return startSixStepTest(p, 1, 5.5); }, true},
    {"auto_tuning", [](CommandPort& p) { return downloadAutoTuning(p, 1, 0, true, false); }, false},
    {"gantry_tuning", [](CommandPort& p) { return downloadAutoTuning(p, 1, 2, false, true); }, false},
};

// Lets gtest print a case by its name in failure messages instead of a dump of its bytes.
void PrintTo(const RoutineCase& c, std::ostream* os) {
  *os << c.name;
}

class EveryRoutine : public ::testing::TestWithParam<RoutineCase> {};

TEST_P(EveryRoutine, DownloadsOneBalancedPlcAndStartsIt) {
  FakePort port;
  // Asserted so that the checks below look at a completed download, not at lines cut short by a
  // failure.
  ASSERT_EQ(GetParam().start(port), VEXA_ROUTINE_STARTED);
  const auto& sent = port.sent;
  // std::find takes the first match, so the program checked is the one between the first OPEN PLC
  // 31 CLEAR and the first CLOSE.
  const auto open = std::find(sent.begin(), sent.end(), "OPEN PLC 31 CLEAR");
  const auto close = std::find(sent.begin(), sent.end(), "CLOSE");
  ASSERT_NE(open, sent.end());
  ASSERT_NE(close, sent.end());
  // Nesting depth of the program's conditionals: a line starting with "IF (" opens one (rfind at
  // position 0 is a prefix test) and "ENDIF" closes one. IF, IF, ENDIF, ENDIF reads 1, 2, 1, 0,
  // and a drop below zero fails on the ENDIF that has no IF.
  int depth = 0;
  for (auto it = open + 1; it != close; ++it) {
    if (it->rfind("IF (", 0) == 0) ++depth;
    if (*it == "ENDIF") --depth;
    ASSERT_GE(depth, 0) << *it;
  }
  EXPECT_EQ(depth, 0) << "every IF has its ENDIF";
  // 123 in P996 is the value SimPort::runUntilFinished waits for as the sign that a program has
  // ended.
  EXPECT_NE(std::find(open, close, "P996=123"), close) << "the program reports its end";
  EXPECT_NE(std::find(open, close, "DISABLE PLC 31"), close) << "and stops itself";
  // Only the last line sent decides whether the program was started; the tuning routines must
  // leave PLC 31 downloaded but not enabled.
  const bool enables = sent.back().find("ENA PLC 31") != std::string::npos;
  EXPECT_EQ(enables, GetParam().enables) << sent.back();
  // For the routines that start the program, I5=2 must be sent before the buffer is opened, so the
  // search stops at the OPEN line.
  if (GetParam().enables) {
    EXPECT_NE(std::find(sent.begin(), open, "I5=2"), open) << "background PLCs enabled (I5 was 0)";
  }
}

TEST_P(EveryRoutine, SilentOrRefusingControllerIsReportedNotIgnored) {
  FakePort silent;
  silent.silent = true;
  // A port that never answers must stop the routine at its first line: the result is REFUSED and
  // exactly one line was sent.
  EXPECT_EQ(GetParam().start(silent), VEXA_ROUTINE_REFUSED);
  EXPECT_EQ(silent.sent.size(), 1u) << "nothing more is sent after the first unanswered line";

  FakePort refusing;
  refusing.refuse = "M1000->";  // a line of the set-up, before the program's buffer is opened
  EXPECT_EQ(GetParam().start(refusing), VEXA_ROUTINE_REFUSED);
  // The sequence is checked only where this line was sent. After the refusal the routine closes
  // any open buffer, then opens PLC 31 with CLEAR and closes it again, leaving it empty.
  const auto refused = std::find(refusing.sent.begin(), refusing.sent.end(), "M1000->X:0,24");
  if (refused != refusing.sent.end()) {
    EXPECT_EQ(std::vector<std::string>(refused + 1, refusing.sent.end()),
              (std::vector<std::string>{"CLOSE", "OPEN PLC 31 CLEAR", "CLOSE"}))
        << "the download stops at the refused line and leaves PLC 31 closed and empty";
  }

  FakePort refusingProgram;
  // A refusal of the program's own OPEN line must still be reported; exactly two CLOSE lines are
  // expected among the lines sent.
  refusingProgram.refuse = "OPEN PLC";
  EXPECT_EQ(GetParam().start(refusingProgram), VEXA_ROUTINE_REFUSED);
  EXPECT_EQ(std::count(refusingProgram.sent.begin(), refusingProgram.sent.end(), "CLOSE"), 2);
}

INSTANTIATE_TEST_SUITE_P(Routines, EveryRoutine, ::testing::ValuesIn(kRoutines),
                         [](const auto& info) { return std::string(info.param.name); });

// Each lambda puts one argument outside its range: a first field of 0 or 9, a fourth field of 0 or
// 30001 where 500 passes, a third field of 0, 0 or 101 where 10 passes for the open-loop test, and
// 0 or 100.5 for the six-step test.
TEST(RoutineArguments, OutOfRangeArgumentsSendNothing) {
  const std::function<int(CommandPort&)> bad[] = {
      [](CommandPort& p) {
        return startClosedLoopMove(p, {0, 0, 1000, 500, false, false});
      },
      [](CommandPort& p) {
        return startClosedLoopMove(p, {9, 0, 1000, 500, false, false});
      },
      [](CommandPort& p) {
        return startClosedLoopMove(p, {1, 0, 1000, 0, false, false});
      },
      [](CommandPort& p) {
        return startClosedLoopMove(p, {1, 0, 1000, 30001, false, false});
      },
      [](CommandPort& p) {
        return startClosedLoopMove(p, {1, 0, 0, 500, false, false});
      },
      [](CommandPort& p) {
        return startClosedLoopMove(p, {1, 1, 1000, 500, false, false});
      },
      [](CommandPort& p) { return startOpenLoopTest(p, 1, 0, 100, 1); },
      [](CommandPort& p) { return startOpenLoopTest(p, 1, 101, 100, 1); },
      [](CommandPort& p) { return startOpenLoopTest(p, 1, 10, 100, 0); },
      [](CommandPort& p) { return startOpenLoopTest(p, 1, 10, 100, 101); },
      [](CommandPort& p) { return startSixStepTest(p, 1, 0); },
      [](CommandPort& p) { return startSixStepTest(p, 1, 100.5); },
      [](CommandPort& p) { return downloadAutoTuning(p, 3, 3, false, false); },
  };
  for (std::size_t i = 0; i < std::size(bad); ++i) {
    // A fresh port for each case, so sent holds only that case's lines; the streamed index
    // identifies the failing lambda.
    FakePort port;
    EXPECT_EQ(bad[i](port), VEXA_ROUTINE_BAD_ARGUMENT) << "case " << i;
    EXPECT_TRUE(port.sent.empty()) << "case " << i;
  }
}

TEST(ClosedLoopMove, GantryMotorsFollowOneFractionFromWhereEachStands) {
  FakePort port;
  ASSERT_EQ(startClosedLoopMove(port, {1, 2, -300, 200, false, false}), VEXA_ROUTINE_STARTED);
  const auto has = [&](const std::string& line) {
    return std::find(port.sent.begin(), port.sent.end(), line) != port.sent.end();
  };
  EXPECT_TRUE(has("M1005->D:$44")) << "motor 1's commanded position register";
  EXPECT_TRUE(has("M1006->D:$80")) << "motor 2's";
  // Time becomes servo cycles: one cycle is 3713707 / 8388608 = 0.44271 ms, so 200 ms is 451.8 and
  // rounds to 452. The distance is scaled for each motor by 32 and by that motor's I108 or I208.
  EXPECT_TRUE(has("P1003=452 P1006=-300*32*I108 P1009=-300*32*I208")) << "200 ms = 452 cycles at I10 3713707";
  // Each motor's start is captured from its own position register. The next two lines then move
  // each motor from that start by its distance times the one shared P1008, so both follow the same
  // fraction.
  EXPECT_TRUE(has("P1004=M1005"));
  EXPECT_TRUE(has("P1005=M1006"));
  EXPECT_TRUE(has("M1005=P1004+P1006*P1008"));
  EXPECT_TRUE(has("M1006=P1005+P1009*P1008"));
  EXPECT_EQ(port.sent.back(), "#1J/ #2J/ GAT ENA PLC 31") << "loops closed where they stand, then started";
}

TEST(SixStepResults, HandshakeDecidesWhatIsRead) {
  struct Case {
    const char* p996;
    const char* p998;
    int expected;
  };
  // P996 at 999 means cancelled whatever P998 holds (4 or 10), and 0 means not finished. Only 123
  // with P998 at 10 returns 1 and reads the six steps.
  for (const auto& c : {Case{"999", "4", VEXA_ROUTINE_CANCELLED}, Case{"999", "10", VEXA_ROUTINE_CANCELLED},
                        Case{"0", "6", VEXA_ROUTINE_NOT_FINISHED}, Case{"123", "10", 1}}) {
    FakePort port;
    port.answers["P996"] = c.p996;
    port.answers["P998"] = c.p998;
    // P1011 to P1016 answer with these values, one per step.
    const int values[] = {100, 102, -98, 101, 99, 100};
    for (int k = 0; k < 6; ++k) port.answers["P" + std::to_string(1011 + k)] = std::to_string(values[k]);
    // Preset to 7, so the check below sees that every outcome but success writes zeros rather than
    // leaving the array alone.
    std::int32_t steps[6] = {7, 7, 7, 7, 7, 7};
    EXPECT_EQ(readSixStepResults(port, steps), c.expected) << c.p996 << " " << c.p998;
    for (int k = 0; k < 6; ++k) EXPECT_EQ(steps[k], c.expected == 1 ? values[k] : 0);
  }
  FakePort silent;
  silent.silent = true;
  std::int32_t steps[6];
  EXPECT_EQ(readSixStepResults(silent, steps), VEXA_ROUTINE_REFUSED);
}

}  // namespace
}  // namespace kelvane::driver
