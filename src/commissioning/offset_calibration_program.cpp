// The controller program of the output offset calibration, as the controller receives it line by line.

#include "commissioning/offset_calibration.h"

namespace kelvane::commissioning {

namespace {

// Waits P7 ms (P86 servo cycles) after an output change; the two spellings are both part of the program.
void settle(std::vector<std::string>& out, const char* loop, const char* end) {
  // Records the start in M85 and recomputes M86 as the change since then, both before the loop and
  // inside it, so the loop ends once M86 reaches P86.
  out.insert(out.end(), {"M85=M0", "M86=M0-M85", loop, "M86=M0-M85", end});
}
// The spelling used inside the search loops; the final M95 search passes the other one.
void settle(std::vector<std::string>& out) {
  settle(out, "WHILE (M86 <P86)", "END WHILE");
}

// The lines must stay in this order, because every WHILE and IF is closed by a later line. The
// branch is chosen by M164 at the start: inside plus or minus P300, outside above zero, or outside
// below zero. Each search pass adds 0.5 to P10 twice, so passes repeat while P10 < P9 (4 with
// setupCommands' P9=4).
std::vector<std::string> buildProgram() {
  // P86 is the settle time P7 converted into the units M86 counts, by P7*8388608/I10.
  std::vector<std::string> p = {"OPEN PLC 31 CLEAR", "P86=P7*8388608/I10", "M90=0"};
  p.insert(p.end(), {"M85=M0", "M86=M0-M85", "WHILE (M86<P86)", "M86=M0-M85", "ENDWHILE"});
  // p400 is the threshold mirrored below zero; P1 and P2 accumulate the outputs at which M164
  // crossed each way, and P10 counts passes.
  p.insert(p.end(), {"p400=0-p300", "p1=0", "p2=0", "P10=0", "IF (ABS(M164) < P300)", "while (P10 < P9)",
                     "WHILE (M164 < P300)", "M90=M90+P5"});
  settle(p);
  p.insert(p.end(), {"END WHILE", "P1=M90+P1", "M90=0"});
  settle(p);
  p.insert(p.end(), {"P10=P10+0.5", "WHILE (P400 < M164)", "M90=M90-P5"});
  settle(p);
  p.insert(p.end(), {"END WHILE", "P2=M90+p2", "M90=0"});
  settle(p);
  p.insert(p.end(), {"P10=P10+0.5", "end while", "ELSE", "IF (0 < M164)", "while (P10 < P9)",
                     "WHILE (0 < M164)", "M90=M90-P5"});
  settle(p);
  p.insert(p.end(), {"END WHILE", "P1=M90+p1"});
  settle(p);
  p.insert(p.end(), {"P10=P10+0.5", "WHILE (ABS(M164) < P300)", "M90=M90-P5"});
  settle(p);
  p.insert(p.end(), {"END WHILE", "P2=M90+p2", "M90=0"});
  settle(p);
  p.insert(p.end(),
           {"P10=P10+0.5", "end while", "ELSE", "while (P10 < P9)", "WHILE (M164 < 0)", "M90=M90+P5"});
  settle(p);
  p.insert(p.end(), {"END WHILE", "P1=M90+p1"});
  settle(p);
  p.insert(p.end(), {"P10=P10+0.5", "WHILE (ABS(M164) < P300)", "M90=M90+P5"});
  settle(p);
  p.insert(p.end(), {"END WHILE", "P2=M90+p2", "M90=0"});
  settle(p);
  // P3 is the mid-point of the averaged crossings and P4 their spread: sums 160 and -96 over P10=4
  // give 40 and -24, so P3=8 and P4=64.
  p.insert(p.end(), {"P10=P10+0.5",
                     "IF (P10*2 > P9)",
                     "IF (M998=0)",
                     "M998=1",
                     "ELSE",
                     "M998=3",
                     "ENDIF",
                     "ENDIF",
                     "end while",
                     "ENDIF",
                     "ENDIF",
                     "p1=p1/P10",
                     "p2=p2/P10",
                     "P3=(P1+P2)/2",
                     "P4=(P1-P2)",
                     "IF(P6=0)",
                     "P12=0",
                     "P998=2",
                     "DISABLE PLC 31",
                     "ENDIF",
                     "p13=m95",
                     "if ( 0<abs(M164) )",
                     "WHILE (0<ABS(M164))",
                     "M95=M95-P5"});
  // Walks M95 until M164 just turns zero or just leaves zero; P2 then takes that M95 less 300, and
  // M95 gets back the value saved in p13.
  settle(p, "WHILE (M86<P86)", "ENDWHILE");
  p.insert(p.end(), {"ENDWHILE", "else", "WHILE(ABS(M164)=0)", "M95=M95+P5"});
  settle(p, "WHILE (M86<P86)", "ENDWHILE");
  p.insert(p.end(),
           {"ENDWHILE", "endif", "m95=m95-300", "P2=M95", "m95=p13", "P12=0", "P998=2", "DIS PLC 31", "CLS"});
  return p;
}

}  // namespace

// Built on the first call only; later calls return the same vector.
const std::vector<std::string>& OffsetCalibration::programLines() {
  static const std::vector<std::string> lines = buildProgram();
  return lines;
}

}  // namespace kelvane::commissioning
