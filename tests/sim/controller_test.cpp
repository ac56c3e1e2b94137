// The command interpreter: variables, expressions, several commands per line, M-variable definitions, motor
// commands, control characters, reply formats, and lines that must be refused without changing anything.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "controller_test_seam.h"
#include "sim_test_support.h"

namespace kelvane::sim {
namespace {

using test::ask;

// setup is split at newlines and each piece must run without error; expected is compared with
// ask's reply, in which several values appear joined by '|'.
struct Exchange {
  const char* setup;  // lines separated by '\n', run first (replies ignored)
  const char* line;
  const char* expected;
};

class Interpreter : public ::testing::TestWithParam<Exchange> {};

TEST_P(Interpreter, AnswersLikeTheController) {
  Controller c;
  std::string setup = GetParam().setup;
  std::size_t start = 0;
  // Takes one newline-delimited piece at a time and stops after the last piece, which has no
  // newline, so an empty setup runs nothing. ASSERT_EQ ends the test at the first failing setup
  // line.
  while (start < setup.size()) {
    const std::size_t end = setup.find('\n', start);
    const std::string line = setup.substr(start, end == std::string::npos ? std::string::npos : end - start);
    ASSERT_EQ(c.execute(line).error, 0) << "setup line: " << line;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  EXPECT_EQ(ask(c, GetParam().line), GetParam().expected) << "line: " << GetParam().line;
}

// Several commands may share a line, the last being the query: with P8=2, "P300=I109*32*P8 P300"
// gives 6144, so I109 reads 96. Dividing by zero gives 0 rather than an error, and ATAN2 answers
// in degrees.
INSTANTIATE_TEST_SUITE_P(
    Variables, Interpreter,
    ::testing::Values(
        Exchange{"", "I10", "3713707"}, Exchange{"", "i108", "96"}, Exchange{"", "I809", "96"},
        Exchange{"", "I800", "1"}, Exchange{"I130=2000", "I130", "2000"},
        Exchange{"P5=(0.02*32767.0/10.0)", "P5", "65.534"}, Exchange{"P8=2", "P300=I109*32*P8 P300", "6144"},
        Exchange{"I129=100\nP3=-25.5", "I129=I129+P3 I129", "74.5"},
        Exchange{"I171=1000\nM171=10", "M171 = M171 + (I171/2) M171", "510"},
        Exchange{"I170=2\nI171=100\nM171=50\nM175=10", "I175 = M171 - (M175 * I170) I175", "30"},
        Exchange{"I103=$721", "I104=I103 I104", "$721"}, Exchange{"", "I136..139=7 I136..139", "7|7|7|7"},
        Exchange{"M861=12\nM862=5", "M1023=m861-m862 m1023", "7"},
        Exchange{"I100=0 I101=0", "I100..101", "0|0"}, Exchange{"", "I123 =+10 I123", "10"},
        Exchange{"", "I100 = -1 I100", "-1"}, Exchange{"", "I110 =  256 I110", "$100"},
        Exchange{"", "   I902=1 I902", "1"}, Exchange{"", "I903= 2 I903", "2"},
        Exchange{"", "P1=7/2 P1", "3.5"}, Exchange{"", "P1=1/0 P1", "0"},
        Exchange{"", "P1=ABS(-3)+INT(2.7)+SQRT(16) P1", "9"}, Exchange{"", "P1=-(-(2)) P1", "2"},
        Exchange{"", "P1=2+3*4-6/2 P1", "11"}, Exchange{"", "P1=ATAN2(1,1) P1", "45"},
        Exchange{"", "P1=$10 P1", "16"}, Exchange{"", "P1=.5 P1", "0.5"}));

// A second table for the reply forms that depend on I9 and on the kind of I-variable.
INSTANTIATE_TEST_SUITE_P(
    ReplyForms, Interpreter,
    ::testing::Values(Exchange{"", "I9", "2"}, Exchange{"", "I102", "$C003"}, Exchange{"", "I202", "$C002"},
                      Exchange{"", "I302", "$C00B"}, Exchange{"", "I103", "$720"},
                      Exchange{"", "I804", "$727"}, Exchange{"", "I125", "$C000"},
                      Exchange{"", "I825", "$C01C"}, Exchange{"", "I183", "$C001"},
                      Exchange{"", "I283", "$C005"}, Exchange{"I9=2", "I182", "0"},
                      Exchange{"I181=256", "I181", "$100"}, Exchange{"I9=0", "I102", "49155"},
                      Exchange{"I9=3", "I102", "I102=$C003"}, Exchange{"I9=3", "I130", "I130=2000"},
                      Exchange{"I9=3\nP1=4", "P1", "4"}, Exchange{"I9=1", "I125", "I125=49152"}));

// Definitions are echoed in a normal form: x: becomes X:, the address is written as $ hex without
// leading zeros, and a 24-bit field with no sign letter gets U. An undefined or cleared M-variable
// reads *. Writing -3 to the signed 20-bit field at bit 4 stores -3 shifted left by 4, so X:$76
// reads -48. In a D: variable, 16777216 leaves 1 in X and 0 in Y.
INSTANTIATE_TEST_SUITE_P(
    Definitions, Interpreter,
    ::testing::Values(
        Exchange{"M171->X:$41,0,24,S", "M171->", "X:$41,0,24,S"},
        Exchange{"M90->X:$76,4,20,S", "M90->", "X:$76,4,20,S"},
        Exchange{"M164->X:$6F,24,S", "M164->", "X:$6F,24,S"}, Exchange{"M0->x:0,24", "M0->", "X:$0,24,U"},
        Exchange{"M85->x:$07F0,24", "M85->", "X:$7F0,24,U"}, Exchange{"M175->TWR:0,0", "M175->", "TWR:0,0"},
        Exchange{"M131->X:$C000,21", "M131->", "X:$C000,21"}, Exchange{"", "M5->", "*"},
        Exchange{"M1->D:$100", "M1->", "D:$100"}, Exchange{"M1->X:$100,24\nM1->*", "M1->", "*"},
        // Signed and unsigned fields share the memory: the sign decides how the same bits read.
        Exchange{"M1->Y:$100,0,8,S\nM2->Y:$100,0,8\nM1=-1", "M2", "255"},
        Exchange{"M1->Y:$100,4,4\nM1=15", "ry$100", "240"}, Exchange{"M1->X:$200,3\nM1=1", "rx$200", "8"},
        Exchange{"M1->X:$200,0,4\nM1=31", "M1", "15"},
        Exchange{"M1->D:$300\nM1=-2", "rx$300 ry$300", "-1|-2"},
        Exchange{"M1->D:$300\nM1=16777216", "rx$300 ry$300", "1|0"},
        Exchange{"M90->X:$76,4,20,S\nM90=-3", "rx:$76", "-48"}));

// Memory writes take an optional colon after the memory letter and a space after the comma, and
// rx$100,3 reads three consecutive words.
INSTANTIATE_TEST_SUITE_P(
    MemoryAndMisc, Interpreter,
    ::testing::Values(Exchange{"wy$7F0, 123", "ry$7F0", "123"}, Exchange{"wy$7F0,123", "RY:$7F0", "123"},
                      Exchange{"WY:$720,$00C000", "RY:$720", "49152"}, Exchange{"", "ry$721", "49156"},
                      Exchange{"", "ry$728", "0"}, Exchange{"wx$100,1,2,3", "rx$100,3", "1|2|3"},
                      Exchange{"wx:$100,-5", "rx:$100", "-5"}, Exchange{"", "ver", "1.16F"},
                      Exchange{"", "date", "06/15/98"}, Exchange{"", "%", "100"}, Exchange{"%50", "%", "50"},
                      Exchange{"", "I900 I905 I935 I940 I945 I960", "7|7|7|0|0|0"}));

// Malformed lines draw ERR003: an unknown command, unbalanced brackets, a missing value or a stray
// control byte. Values out of range draw ERR005: I1024, motor 9 or 0, PLC 32 or a reversed range.
INSTANTIATE_TEST_SUITE_P(
    Refused, Interpreter,
    ::testing::Values(Exchange{"", "X5", "ERR003"}, Exchange{"", "I1024", "ERR005"},
                      Exchange{"", "P1=(2+3", "ERR003"}, Exchange{"", "P1=2+3)", "ERR003"},
                      Exchange{"", "P1=", "ERR003"}, Exchange{"", "I10=0", "ERR005"},
                      Exchange{"", "#9k", "ERR005"}, Exchange{"", "#0k", "ERR005"},
                      Exchange{"", "#1o101", "ERR005"}, Exchange{"", "#1q", "ERR003"},
                      Exchange{"", "M1->X:$10000,24", "ERR005"}, Exchange{"", "M1->X:$10,20,8", "ERR005"},
                      Exchange{"", "wy$7F0", "ERR003"}, Exchange{"", "wy$7F0,99999999", "ERR005"},
                      Exchange{"", "ENA PLC 32", "ERR005"}, Exchange{"", "CLEAR", "ERR001"},
                      Exchange{"", "I136..130=0", "ERR005"}, Exchange{"", "P1=SIN", "ERR003"},
                      Exchange{"", "I1\x01", "ERR003"}, Exchange{"", "\x02", "ERR003"},
                      Exchange{"", "END", "ERR003"}, Exchange{"", "DEL", "ERR003"}));

TEST(InterpreterLine, AMalformedLineChangesNothingEvenBeforeTheFault) {
  Controller c;
  // The line holds valid commands before the malformed P2=(3, yet none of them takes effect: P1
  // stays 0, I130 keeps 2000, Y:$7F0 stays 0 and motor 1 stays killed.
  ASSERT_EQ(ask(c, "P1=1 I130=5 #1o5 wy$7F0,9 P2=(3"), "ERR003");
  EXPECT_EQ(ask(c, "P1 I130 ry$7F0"), "0|2000|0");
  EXPECT_EQ(insideOf(c).motion.mode(1), MotorMode::Killed);
}

TEST(InterpreterLine, RefusesAnOverlongLineAndBinaryBytes) {
  Controller c;
  // 10000 spaces make the line too long and bytes from 128 upward make it malformed; afterwards P1
  // still reads 0, so neither line ran its P1=1.
  EXPECT_EQ(ask(c, "P1=1 " + std::string(10000, ' ') + "P2=2"), "ERR006");
  std::string binary = "P1=1 ";
  for (int b = 128; b < 256; b += 17) binary.push_back(static_cast<char>(b));
  EXPECT_EQ(ask(c, binary), "ERR003");
  EXPECT_EQ(ask(c, "P1"), "0");
}

TEST(InterpreterLine, RefusesNestingDeeperThanTheEvaluatorStack) {
  Controller c;
  // A nesting depth of 100 is refused as out of range, while a depth of 10 evaluates.
  EXPECT_EQ(ask(c, "P1=" + std::string(100, '(') + "1" + std::string(100, ')')), "ERR005");
  EXPECT_EQ(ask(c, "P1=" + std::string(10, '(') + "1" + std::string(10, ')') + " P1"), "1");
}

TEST(InterpreterLine, EmptyLineIsAcceptedWithoutReply) {
  Controller c;
  const Reply r = c.execute("");
  EXPECT_TRUE(r.ok());
  EXPECT_TRUE(r.lines.empty());
}

TEST(MotorCommands, KeepTheMotorStateAndAddressedMotor) {
  Controller c;
  auto& motion = insideOf(c).motion;
  ASSERT_EQ(ask(c, "#1o0 #2O10 #3j/"), "");
  EXPECT_EQ(motion.mode(1), MotorMode::OpenLoop);
  EXPECT_EQ(motion.outputPercent(1), 0.0);
  EXPECT_EQ(motion.mode(2), MotorMode::OpenLoop);
  EXPECT_EQ(motion.outputPercent(2), 10.0);
  EXPECT_EQ(motion.mode(3), MotorMode::ClosedLoop);
  // The addressed motor stays #3 for later lines, as a terminal user expects.
  ASSERT_EQ(ask(c, "k"), "");
  EXPECT_EQ(motion.mode(3), MotorMode::Killed);
  EXPECT_EQ(ask(c, "#"), "#3");
  ASSERT_EQ(ask(c, "I104=1234 #2k"), "");
  EXPECT_EQ(motion.mode(2), MotorMode::Killed);
  // I104 replies in $ hex form, so 1234 comes back as $4D2.
  EXPECT_EQ(ask(c, "I104"), "$4D2");
  // Only the two p queries reply; hmz and hm send nothing back.
  EXPECT_EQ(ask(c, "#1p #1hmz #1p #2hm"), "0|0");
  EXPECT_EQ(ask(c, "#1f"), "0");
}

TEST(ControlCharacters, ActOnAllMotorsAndPrograms) {
  Controller c;
  auto& motion = insideOf(c).motion;
  ASSERT_EQ(ask(c, "#1o5 #2o0 #3j/ ENA PLC 3"), "");
  EXPECT_EQ(ask(c, "\x10"), "0 0 0 0 0 0 0 0");  // positions
  EXPECT_EQ(ask(c, "\x06"), "0 0 0 0 0 0 0 0");  // following errors
  EXPECT_EQ(ask(c, "\x0b"), "");                 // kill all
  for (int n = 1; n <= 3; ++n) EXPECT_EQ(motion.mode(n), MotorMode::Killed) << n;
  EXPECT_TRUE(insideOf(c).programs.plc(3).enabled);
  EXPECT_EQ(ask(c, "\x04"), "");  // disable PLCs
  EXPECT_FALSE(insideOf(c).programs.plc(3).enabled);
  EXPECT_EQ(ask(c, "\x18"), "");
  EXPECT_EQ(ask(c, "\x01"), "");
}

TEST(FactoryState, ChannelCountDecidesDecodesAndConversionTable) {
  struct Case {
    int channels, expansion;
    const char* decodes;  // I900 I915 I930 I945 I960
    const char* table;    // Y:$720..$730
  };
  // Per the cases, 2 or 4 channels light one or two decode groups, 8 channels light three, and
  // each expansion adds one more. The conversion table has one entry per channel, starting at
  // 49152 and 4 apart, ended by 0.
  const Case cases[] = {
      {2, 0, "7|0|0|0|0", "49152|49156|0"},
      {4, 0, "7|7|0|0|0", "49152|49156|49160|49164|0"},
      {8, 0, "7|7|7|0|0", "49152|49156|49160|49164|49168|49172|49176|49180|0"},
      {8, 1, "7|7|7|7|0", "49152|49156|49160|49164|49168|49172|49176|49180|49184|49188|49192|49196|0"},
      {8, 2, "7|7|7|7|7", nullptr},
  };
  for (const Case& k : cases) {
    ControllerConfig config;
    config.channels = k.channels;
    config.expansion = k.expansion;
    Controller c(config);
    EXPECT_EQ(ask(c, "I900 I915 I930 I945 I960"), k.decodes) << k.channels << "+" << k.expansion;
    if (k.table) {
      // Reads as many words as the expected text has values, which is the '|' count plus one with
      // the trailing 0 included; for 2 channels that is 3 words from Y:$720.
      const int entries = static_cast<int>(std::count(k.table, k.table + std::strlen(k.table), '|')) + 1;
      EXPECT_EQ(ask(c, "ry$720," + std::to_string(entries)), k.table) << k.channels << "+" << k.expansion;
    }
  }
}

TEST(ServoClock, PeriodFollowsI10AndX0CountsCycles) {
  Controller c;
  // The servo period in ms is I10 divided by 8388608, so 3713707 gives about 0.4427 ms and halving
  // I10 halves it.
  EXPECT_NEAR(c.servoPeriodMs(), 3713707.0 / 8388608.0, 1e-12);
  c.advance(300);
  EXPECT_EQ(c.cycles(), 300);
  // X:0 counts servo cycles, so it reads 300 after advance(300).
  EXPECT_EQ(ask(c, "rx0"), "300");
  ASSERT_EQ(ask(c, "i10=1856853"), "");
  EXPECT_NEAR(c.servoPeriodMs(), 1856853.0 / 8388608.0, 1e-12);
}

TEST(ServoClock, ServoCounterWrapsAt24Bits) {
  Controller c;
  ASSERT_EQ(ask(c, "wx0,16777214 M0->x:0,24"), "");
  // 16777214 plus 3 cycles is 16777217, past the 24-bit limit of 16777216, so the 24-bit unsigned
  // M0 reads 1.
  c.advance(3);
  EXPECT_EQ(ask(c, "M0"), "1");
}

}  // namespace
}  // namespace kelvane::sim
