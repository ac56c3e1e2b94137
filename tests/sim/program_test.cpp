// PLC buffers and the PLC language: download line by line, compile at CLOSE, one scan per servo cycle, WHILE
// loops that wait across scans, and the offset calibration program run against a small plant.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "controller_test_seam.h"
#include "sim_test_support.h"

#ifndef KELVANE_SIM_TEST_DATA
#error "KELVANE_SIM_TEST_DATA must name the folder of the test data"
#endif

namespace kelvane::sim {
namespace {

using test::ask;

std::vector<std::string> calibrationProgram() {
  std::ifstream in(std::string(KELVANE_SIM_TEST_DATA) + "/offset_calibration_plc.txt");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The set-up the commissioning page sends for motor 1 before the program, with a 0.01 V step. The language
// tests point M90, M95 and M164 at scratch words instead of motor 1's registers, so that the servo system
// does not move them and the test's own plant decides what the program sees.
struct CalibrationTargets {
  const char* m90;
  const char* m95;
  const char* m164;
  bool startMotor;
};
constexpr CalibrationTargets kMotor1{"M90->X:$76,4,20,S", "M95->X:$7A,8,16,S", "M164->X:$6F,24,S", true};
constexpr CalibrationTargets kScratch{"M90->X:$1076,4,20,S", "M95->X:$107A,8,16,S", "M164->X:$106F,24,S",
                                      false};
constexpr int kScratchOutputOffset = 0x1076;
constexpr int kScratchVelocity = 0x106F;

void sendCalibrationSetup(Controller& c, const CalibrationTargets& t) {
  for (const char* line : {"I104", "I104=I103", "P998=0", "P5=(0.01*32767.0/10.0)", "P6=0", "P7=128", "P8=2",
                           "P9=4", "M0->x:0,24", "M85->x:$07F0,24", "M86->x:$07F1,24", t.m90, t.m95, t.m164,
                           "P300=I109*32*P8", "DEL GAT", "DEL TRACE"}) {
    ASSERT_TRUE(c.execute(line).ok()) << line;
  }
  for (const std::string& line : calibrationProgram()) ASSERT_EQ(ask(c, line), "") << line;
  ASSERT_TRUE(c.execute("I5=2").ok());
  if (t.startMotor) {
    ASSERT_TRUE(c.execute("#1o0").ok());
  }
  ASSERT_TRUE(c.execute("Enaplc31").ok());
}

TEST(CalibrationProgram, DownloadsLineByLineAndCompiles) {
  Controller c;
  sendCalibrationSetup(c, kMotor1);
  const Plc& plc = insideOf(c).programs.plc(31);
  EXPECT_TRUE(plc.compiled);
  EXPECT_TRUE(plc.enabled);
  EXPECT_EQ(plc.lines.size(), 159u);  // all but OPEN and CLS
  EXPECT_EQ(ask(c, "LIST PLC 31").substr(0, 30), "P86=P7*8388608/I10|M90=0|M85=M");
}

TEST(CalibrationProgram, EachOutputStepWaitsTheSettlingTimeInServoCycles) {
  Controller c;
  sendCalibrationSetup(c, kScratch);
  // Motor at rest: the program raises the output offset M90 by P5 after every settling wait.
  std::vector<std::int64_t> stepCycles;
  std::string last = ask(c, "M90");
  while (stepCycles.size() < 4 && c.cycles() < 5000) {
    c.advance(1);
    const std::string now = ask(c, "M90");
    if (now != last) stepCycles.push_back(c.cycles());
    last = now;
  }
  ASSERT_EQ(stepCycles.size(), 4u);
  const double p86 = std::stod(ask(c, "P86"));
  EXPECT_NEAR(p86, 128.0 * 8388608.0 / 3713707.0, 1e-6);
  for (std::size_t k = 1; k < stepCycles.size(); ++k) {
    const auto gap = stepCycles[k] - stepCycles[k - 1];
    EXPECT_GE(gap, static_cast<std::int64_t>(std::ceil(p86)));
    EXPECT_LE(gap, static_cast<std::int64_t>(std::ceil(p86)) + 3);
  }
  EXPECT_EQ(ask(c, "M90"), "132");  // four steps of 32.767, each rounded into the 20-bit register
}

// A motor with a dead band around its offset: no motion while |output - bias| < 200 DAC bits.
double plantVelocity(double output, double bias) {
  const double e = output - bias;
  if (std::fabs(e) < 200) return 0.0;
  return 100.0 * (e > 0 ? e - 200 : e + 200);
}

class CalibrationAgainstPlant : public ::testing::TestWithParam<double> {};

TEST_P(CalibrationAgainstPlant, FindsTheAmplifierOffset) {
  const double bias = GetParam();
  Controller c;
  sendCalibrationSetup(c, kScratch);
  MachineState& state = insideOf(c).state;
  MDefinition output;  // the output offset register the program moves (M90)
  output.kind = MDefinition::Kind::X;
  output.address = kScratchOutputOffset;
  output.offset = 4;
  output.width = 20;
  output.isSigned = true;
  for (int k = 0; k < 200000 && ask(c, "P998") != "2"; ++k) {
    c.advance(1);
    const double v = plantVelocity(static_cast<double>(readField(state.memory, output)), bias);
    state.memory.setWord(MemorySpace::X, kScratchVelocity, static_cast<std::int64_t>(v));
  }
  ASSERT_EQ(ask(c, "P998"), "2");
  EXPECT_NEAR(std::stod(ask(c, "P3")), bias, 0.5 * 3.2767 + 66);  // within one step of the true offset
  EXPECT_FALSE(insideOf(c).programs.plc(31).enabled);             // it disabled itself
}

INSTANTIATE_TEST_SUITE_P(Biases, CalibrationAgainstPlant, ::testing::Values(0.0, 100.0, -150.0));

TEST(PlcLanguage, WhileYieldsOncePerScanSoAnEndlessLoopIsBounded) {
  Controller c;
  for (const char* line : {"OPEN PLC 5 CLEAR", "WHILE (1=1)", "P1=P1+1", "ENDWHILE", "CLOSE", "ENA PLC 5"}) {
    ASSERT_EQ(ask(c, line), "") << line;
  }
  c.advance(100);
  EXPECT_EQ(ask(c, "P1"), "100");
  EXPECT_EQ(ask(c, "P2=5 P2"), "5");  // the controller still answers
}

TEST(PlcLanguage, IfElseAndNestedBlocks) {
  Controller c;
  for (const char* line : {"open plc 7 clr", "IF (P1=0 OR P2>3)", "P10=1", "IF (P3<0 AND P4!=0)", "P11=1",
                           "ELSE", "P11=2", "END IF", "ELSE", "P10=2", "ENDIF", "DISABLE PLC 7", "cls"}) {
    ASSERT_EQ(ask(c, line), "") << line;
  }
  struct Case {
    const char* inputs;
    const char* expected;  // P10 P11
  };
  for (const Case& k : {Case{"P1=0 P3=-1 P4=1", "1|1"}, Case{"P1=0 P3=1 P4=1", "1|2"},
                        Case{"P1=1 P2=4 P3=-1 P4=0", "1|2"}, Case{"P1=1 P2=3", "2|0"}}) {
    ASSERT_EQ(ask(c, std::string(k.inputs) + " P10=0 P11=0 ENABLE PLC 7"), "");
    c.advance(3);
    EXPECT_EQ(ask(c, "P10 P11"), k.expected) << k.inputs;
    EXPECT_FALSE(insideOf(c).programs.plc(7).enabled);
  }
}

TEST(PlcLanguage, I5DecidesWhichPlcsRun) {
  Controller c;
  for (const char* line :
       {"OPEN PLC 0 CLEAR P1=P1+1 CLOSE", "OPEN PLC 1 CLEAR P2=P2+1 CLOSE", "ENA PLC 0,1"}) {
    ASSERT_EQ(ask(c, line), "") << line;
  }
  const char* cases[][2] = {{"I5=0", "0|0"}, {"I5=1", "10|0"}, {"I5=2", "0|10"}, {"I5=3", "10|10"}};
  for (const auto& k : cases) {
    ASSERT_EQ(ask(c, std::string(k[0]) + " P1=0 P2=0"), "");
    c.advance(10);
    EXPECT_EQ(ask(c, "P1 P2"), k[1]) << k[0];
  }
}

TEST(PlcLanguage, BufferCommandsAndEnableForms) {
  Controller c;
  for (const char* line : {"open plc 30 clr cls", "open plc 31 clr cls", "open prog 999 clr cls", "Enaplc31",
                           "ENABLE PLC 30", "DIS PLC 31", "DISABLE PLC 30", "ENA PLC 31", "CLS"}) {
    EXPECT_EQ(ask(c, line), "") << line;
  }
  EXPECT_TRUE(insideOf(c).programs.plc(31).enabled);
  EXPECT_FALSE(insideOf(c).programs.plc(30).enabled);
  EXPECT_EQ(insideOf(c).programs.openBuffer().kind, BufferId::Kind::None);
}

TEST(PlcLanguage, ProgramEditingRules) {
  Controller c;
  ASSERT_EQ(ask(c, "OPEN PLC 3 CLEAR"), "");
  EXPECT_EQ(ask(c, "P1=(2"), "PLC 3 line 1: P1=(2|ERR003");        // refused, not stored
  EXPECT_EQ(ask(c, "P1=2 FOO"), "PLC 3 line 1: P1=2 FOO|ERR003");  // the whole line is refused
  EXPECT_EQ(ask(c, "OPEN PLC 4"), "PLC 3 line 1: OPEN PLC 4|ERR001");
  EXPECT_EQ(ask(c, "P1=2"), "");
  EXPECT_EQ(ask(c, "P2"), "PLC 3 line 2: P2|ERR003");  // a query is not a program statement
  EXPECT_EQ(ask(c, "CLOSE"), "");
  EXPECT_EQ(ask(c, "LIST PLC 3"), "P1=2");
  ASSERT_EQ(ask(c, "OPEN PROG 999 CLEAR LINEAR INC TM100 X1000 DWELL 10 CLOSE"), "");
  EXPECT_EQ(ask(c, "LIST PROG 999"), "LINEAR INC TM100 X1000 DWELL 10");
}

// Program buffers share a bounded program memory: a line that does not fit is refused (ERR009) and nothing of
// it is stored; CLEAR gives the buffer's memory back, to it and to the other buffers.
TEST(PlcLanguage, ProgramMemoryIsBoundedAndClearGivesItBack) {
  Controller c;
  auto& programs = insideOf(c).programs;
  const std::string line(200, 'X');
  ASSERT_EQ(ask(c, "OPEN PROG 7"), "");
  std::size_t stored = 0;
  for (; stored <= kProgramMemoryBytes / line.size(); ++stored) {
    if (ask(c, line) != "") break;
  }
  EXPECT_EQ(ask(c, line), "ERR009");
  EXPECT_EQ(stored, kProgramMemoryBytes / (line.size() + 1));
  EXPECT_EQ(programs.motionProgram(7)->size(), stored);
  ASSERT_EQ(ask(c, "CLOSE OPEN PLC 3"), "");
  const std::string plcLine = "P1=" + std::string(180, '0') + "1";
  EXPECT_EQ(ask(c, plcLine), "ERR009");  // the memory is shared by every buffer
  ASSERT_EQ(ask(c, "CLOSE OPEN PROG 7 CLEAR"), "");
  EXPECT_EQ(programs.programMemoryUsed(), 0u);
  EXPECT_EQ(programs.motionProgram(7)->capacity(), 0u);
  ASSERT_EQ(ask(c, "CLOSE OPEN PLC 3"), "");
  EXPECT_EQ(ask(c, plcLine), "");
  EXPECT_EQ(ask(c, "CLEAR CLOSE"), "");
  EXPECT_EQ(programs.programMemoryUsed(), 0u);
  EXPECT_EQ(programs.plc(3).lines.capacity(), 0u);
}

TEST(PlcLanguage, StructureErrorsAreReportedAtCloseNamingTheLine) {
  const char* cases[][3] = {
      {"ENDWHILE", "P1=1", "PLC 3 line 1: ENDWHILE without WHILE (ENDWHILE)"},
      {"IF (P1=1)", "P1=2", "PLC 3 line 1: IF without ENDIF (IF (P1=1))"},
      {"P1=1", "ELSE", "PLC 3 line 2: ELSE without IF (ELSE)"},
      {"WHILE (P1<1)", "ENDIF", "PLC 3 line 2: ENDIF without IF (ENDIF)"},
  };
  for (const auto& k : cases) {
    Controller c;
    ASSERT_EQ(ask(c, "OPEN PLC 3 CLEAR"), "");
    ASSERT_EQ(ask(c, k[0]), "");
    ASSERT_EQ(ask(c, k[1]), "");
    const Reply r = c.execute("CLOSE");
    EXPECT_EQ(r.error, 8);
    ASSERT_EQ(r.lines.size(), 1u);
    EXPECT_EQ(r.lines[0], k[2]);
    EXPECT_FALSE(insideOf(c).programs.plc(3).compiled);
  }
}

TEST(PlcLanguage, APlcBeingEditedDoesNotRun) {
  Controller c;
  ASSERT_EQ(ask(c, "OPEN PLC 2 CLEAR P1=P1+1 CLOSE ENA PLC 2"), "");
  c.advance(5);
  ASSERT_EQ(ask(c, "OPEN PLC 2"), "");
  c.advance(5);
  EXPECT_EQ(ask(c, "CLOSE P1"), "5");
  c.advance(5);
  EXPECT_EQ(ask(c, "P1"), "10");
}

}  // namespace
}  // namespace kelvane::sim
