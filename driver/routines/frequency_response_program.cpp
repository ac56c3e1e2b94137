#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include "downloaded_programs.h"
#include "plc_text.h"

namespace kelvane::driver {
namespace {

std::string num(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.10g", v);
  return b;
}

}  // namespace

// States: 0 before the first scan (the start is taken), 1 exciting. Every scan of state 1 ends the run when
// the host asked (P996 = 999), the motor was killed, it left the travel, or the last period is over, and
// hands back what the excitation changed (the command or the offset register) in the same scan.
std::vector<std::string> frequencyResponseProgram(const FrequencyResponseTest& t,
                                                  const ControllerFacts& facts) {
  const int m = t.motor;
  const std::string ix08 = "I" + std::to_string(m) + "08";
  const double servoS = facts.i10 / 8388608.0 / 1000.0;
  const double n = static_cast<double>(t.periodCycles);
  const double ratio = t.endHz / t.startHz;
  // Phase of a logarithmic chirp after i cycles: P1012 (e^(P1013 i) - 1). The whole sweep is made a whole
  // number of turns, so the excitation is continuous (and 0) where one period meets the next.
  const double turn = t.radians ? 2 * std::numbers::pi : 360.0;
  const double turns = std::max(1.0, std::round(t.startHz * servoS * n * (ratio - 1) / std::log(ratio)));
  const double phaseScale = turns * turn / (ratio - 1);
  const double growth = std::log(ratio) / n;
  const double shaping = t.cornerHz > 0 ? t.startHz / t.cornerHz : 0.0;

  std::vector<std::string> lines =
      gatherSetup(m,
                  {t.closedLoop ? GatherSource::CommandedPosition : GatherSource::OutputOffset,
                   GatherSource::ActualPosition, GatherSource::Output},
                  1);
  append(lines, commonSetup(facts));
  append(lines, {"M1001->" + outputOffsetRegister(m), "M1004->" + ampEnabledFlag(m),
                 "M1005->" + commandedPositionRegister(m), "M1007->" + actualPositionRegister(m)});
  lines.push_back("P1003=" + num(n) + " P1010=" + num(n * t.periods) + " P1012=" + num(phaseScale) +
                  " P1013=" + num(growth));
  lines.push_back("P1009=" + num(t.travelCts) + "*32*" + ix08 + " P1014=" + num(t.amplitude) +
                  (t.closedLoop ? "*32*" + ix08 : std::string()) + " P1017=" + num(shaping));

  auto handBack = [&](PlcText& plc) { plc.add(t.closedLoop ? "M1005=P1004" : "M1001=P1006"); };
  auto stop = [&](PlcText& plc, int code) {
    handBack(plc);
    plc.add(kEndGathering);
    plc.add("P998=" + std::to_string(code));
    plc.finish();
  };

  PlcText plc;
  plc.open();
  plc.add("IF (P1000=1)");
  plc.elapsed();
  plc.add("IF (P996=999)");
  stop(plc, kSweepCancelled);
  plc.add("ELSE");
  plc.add("IF (M1004=0)");
  stop(plc, kSweepKilled);
  plc.add("ELSE");
  plc.add("IF (ABS(M1007-P1005)>P1009)");
  stop(plc, kSweepTravelExceeded);
  plc.add("ELSE");
  plc.add("IF (P1002>P1010-1)");
  stop(plc, kSweepFinished);
  plc.add("ELSE");
  plc.add("P1011=P1002-INT(P1002/P1003)*P1003");
  plc.add("P1015=EXP(P1013*P1011)");
  plc.add("P1008=SIN(P1012*(P1015-1))");
  if (t.closedLoop) {
    plc.add("M1005=P1004+P1014*P1008");
  } else if (shaping > 0) {
    plc.add("P1016=P1015*P1017");        // f / corner
    plc.add("P1016=P1014*P1016*P1016");  // amplitude x (f / corner)^2, at most the full amplitude
    plc.add("IF (P1016>P1014)");
    plc.add("P1016=P1014");
    plc.add("ENDIF");
    plc.add("M1001=P1006+P1016*P1008");
  } else {
    plc.add("M1001=P1006+P1014*P1008");
  }
  for (int k = 0; k < 4; ++k) plc.add("ENDIF");
  plc.add("ENDIF");
  plc.add("IF (P1000=0)");
  plc.add("P1000=1");
  plc.add("P1001=M1000");
  plc.add("P1004=M1005 P1005=M1007 P1006=M1001");
  plc.add("ENDIF");
  plc.close();
  append(lines, plc.take());
  // The loop is closed where the motor stands (a killed motor is enabled holding its position); gathering and
  // the program start in the same servo cycle.
  lines.push_back("#" + std::to_string(m) + "J/ GAT ENA PLC 31");
  return lines;
}

}  // namespace kelvane::driver
