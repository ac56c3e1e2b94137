#include "downloaded_programs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "plc_text.h"

namespace kelvane::driver {
namespace {

constexpr double kI10PerMs = 8388608.0;
constexpr double kFullOutput = 32767.0;  // [output units]

std::string num(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.10g", v);
  return b;
}

std::string num(std::int64_t v) {
  return std::to_string(v);
}

std::string motorVar(int motor, int suffix) {
  char b[16];
  std::snprintf(b, sizeof b, "I%d%02d", motor, suffix);
  return b;
}

std::vector<int> motorsOf(int motor, int secondMotor) {
  return secondMotor > 0 ? std::vector<int>{motor, secondMotor} : std::vector<int>{motor};
}

}  // namespace

std::int64_t cyclesIn(double ms, std::int32_t i10) {
  if (i10 <= 0) return 1;
  return std::max<std::int64_t>(1, std::llround(ms * kI10PerMs / i10));
}

std::int32_t gatherPeriodFor(std::int64_t cycles, std::int32_t maxSamples) {
  if (maxSamples <= 0) return 1;
  return static_cast<std::int32_t>(std::max<std::int64_t>(1, (cycles + maxSamples - 1) / maxSamples));
}

std::string hexAddress(std::int32_t address) {
  char b[16];
  std::snprintf(b, sizeof b, "$%X", static_cast<unsigned>(address));
  return b;
}

std::string outputOffsetRegister(int motor) {
  return "X:" + hexAddress(60 * motor + 58) + ",4,20,S";
}
std::string limitInput(int motor, bool positive) {
  return "X:" + hexAddress(60 * motor + 33) + (positive ? ",9" : ",10");
}

std::string ampEnabledFlag(int motor) {
  return "X:" + hexAddress(60 * motor + 33) + ",6";
}

std::string velocityRegister(int motor) {
  return "X:" + hexAddress(60 * motor + 51) + ",24,S";
}

std::int32_t plcEnableValue(std::int32_t i5) {
  return i5 | 2;
}

std::vector<std::string> commonSetup(const ControllerFacts& facts) {
  return {"M1000->X:0,24", "P996=0 P998=0 P1000=0", "I5=" + num(std::int64_t{plcEnableValue(facts.i5)})};
}

std::vector<std::string> gatherSetup(int motor, const std::vector<GatherSource>& sources, std::int32_t i19) {
  constexpr std::int32_t kLongPair = 0x800000;  // a 48-bit register (X upper, Y lower)
  const std::int32_t base = 60 * motor;
  std::string select =
      "I19=" + num(std::int64_t{i19}) + " I20=" + num(std::int64_t{(1 << sources.size()) - 1});
  for (std::size_t k = 0; k < sources.size(); ++k) {
    std::int32_t address = 0;
    switch (sources[k]) {
      case GatherSource::CommandedPosition:
        address = kLongPair | (base + 8);
        break;
      case GatherSource::ActualPosition:
        address = kLongPair | (base + 11);
        break;
      case GatherSource::Velocity:
        address = base + 51;
        break;
      case GatherSource::Output:
        address = base + 62;
        break;
      case GatherSource::OutputOffset:
        address = base + 58;
        break;
    }
    select += " I" + std::to_string(21 + k) + "=" + num(std::int64_t{address});
  }
  return {"ENDG", "DEL GAT", select, "DEF GAT"};
}

std::string commandedPositionRegister(int motor) {
  return "D:" + hexAddress(60 * motor + 8);
}
std::string actualPositionRegister(int motor) {
  return "D:" + hexAddress(60 * motor + 11);
}

std::vector<std::string> closedLoopMoveProgram(const ClosedLoopMove& move, const ControllerFacts& facts) {
  const auto motors = motorsOf(move.motor, move.secondMotor);
  const std::int64_t leg = cyclesIn(move.timeMs, facts.i10);
  const std::int32_t i19 = gatherPeriodFor(leg * (move.bidirectional ? 2 : 1), kMaxGatherSamples);

  std::vector<std::string> lines = gatherSetup(
      move.motor, {GatherSource::CommandedPosition, GatherSource::ActualPosition, GatherSource::Output}, i19);
  append(lines, commonSetup(facts));
  // Per motor k: M(1005+k) its commanded position register, P(1004+k) where it starts, P(1006+3k) the move in
  // register units (1/(32 Ix08) counts).
  std::string sizes = "P1003=" + num(leg);
  for (std::size_t k = 0; k < motors.size(); ++k) {
    lines.push_back("M" + std::to_string(1005 + k) + "->" + commandedPositionRegister(motors[k]));
    sizes += " P" + std::to_string(1006 + 3 * k) + "=" + num(std::int64_t{move.sizeCts}) + "*32*" +
             motorVar(motors[k], 8);
  }
  lines.push_back(sizes);
  // Every motor's command = its start + its move x the fraction P1008 of the way.
  auto command = [&](PlcText& plc) {
    for (std::size_t k = 0; k < motors.size(); ++k)
      plc.add("M" + std::to_string(1005 + k) + "=P" + std::to_string(1004 + k) + "+P" +
              std::to_string(1006 + 3 * k) + "*P1008");
  };
  // P1008 = s(P1002 / P1003) with s(u) = 3u^2 - 2u^3 (or 1 - s on the way back): velocity is a parabola.
  auto along = [&](PlcText& plc, bool outward) {
    plc.add("IF (P1002<P1003)");
    plc.add("P1007=P1002/P1003");
    plc.add(std::string("P1008=") + (outward ? "" : "1-") + "P1007*P1007*(3-2*P1007)");
    command(plc);
    plc.add("ENDIF");
  };

  PlcText plc;
  plc.open();
  plc.elapsed();
  // States run in reverse order, so a state entered in this scan starts its work in the next one.
  if (move.bidirectional) {
    plc.add("IF (P1000=2)");  // the way back
    if (move.parabolic) along(plc, false);
    plc.add("IF (P1002>P1003-1)");
    plc.add("P1008=0");
    command(plc);
    plc.add(kEndGathering);
    plc.finish();
    plc.add("ENDIF");
    plc.add("ENDIF");
  }
  plc.add("IF (P1000=1)");  // the way out
  if (move.parabolic) along(plc, true);
  plc.add("IF (P1002>P1003-1)");
  // The end of the way out; a step back starts at once, a parabolic way back in the next state.
  plc.add(move.bidirectional && !move.parabolic ? "P1008=0" : "P1008=1");
  command(plc);
  if (move.bidirectional) {
    plc.add("P1000=2");
    plc.add("P1001=P1001+P1003");
  } else {
    plc.add(kEndGathering);
    plc.finish();
  }
  plc.add("ENDIF");
  plc.add("ENDIF");
  plc.add("IF (P1000=0)");
  plc.add("P1000=1");
  plc.add("P1001=M1000");
  for (std::size_t k = 0; k < motors.size(); ++k)
    plc.add("P" + std::to_string(1004 + k) + "=M" + std::to_string(1005 + k));
  if (!move.parabolic) {
    plc.add("P1008=1");
    command(plc);
  }
  plc.add("ENDIF");
  plc.close();
  append(lines, plc.take());

  // Close the loops where the motors stand (a killed motor is enabled holding its position), start gathering
  // and the program in the same servo cycle.
  std::string start;
  for (int m : motors) start += "#" + std::to_string(m) + "J/ ";
  lines.push_back(start + "GAT ENA PLC 31");
  return lines;
}

std::vector<std::string> openLoopProgram(const OpenLoopTest& test, const ControllerFacts& facts) {
  const int m = test.motor;
  const std::string motor = "#" + std::to_string(m);
  const std::int64_t half = cyclesIn(test.timeMs, facts.i10);
  const double amplitude = std::round(kFullOutput * test.magnitudePercent / 100.0);

  std::vector<std::string> lines =
      gatherSetup(m, {GatherSource::ActualPosition, GatherSource::Velocity, GatherSource::Output}, 10);
  append(lines, commonSetup(facts));
  append(lines, {"M1001->" + outputOffsetRegister(m), "M1008->" + limitInput(m, true),
                 "M1009->" + limitInput(m, false)});
  lines.push_back("P1003=" + num(half) + " P1004=" + num(amplitude) +
                  " P1005=" + num(std::int64_t{2 * test.repetitions}) + " P1006=M1001");
  // A motor the controller commutates takes the square wave as its open-loop command, which the controller
  // itself holds back on an end switch. Any other motor takes it through the output offset register, which
  // adds to its (zero) open-loop output whatever the switches say, so the program holds it back itself.
  auto flip = [&](PlcText& plc) {
    if (!test.commutated) return;
    plc.add("IF (P1008>0)");
    plc.add(command(motor + "O" + std::to_string(test.magnitudePercent)));
    plc.add("ELSE");
    plc.add(command(motor + "O-" + std::to_string(test.magnitudePercent)));
    plc.add("ENDIF");
  };

  PlcText plc;
  plc.open();
  // Cancelled (the host writes P996=999 with its kill): hand the output back and stop before the next flip
  // could drive the killed motor again, and tell the host with P998=10.
  plc.add("IF (P996=999)");
  if (!test.commutated) plc.add("M1001=P1006");
  plc.add("P998=10");
  plc.add("DISABLE PLC 31");
  plc.add("ELSE");
  plc.elapsed();
  plc.add("IF (P1000=1)");
  plc.add("IF (P1002>P1003-1)");  // a half cycle is over
  plc.add("P1001=P1001+P1003");
  plc.add("P1007=P1007+1");
  plc.add("IF (P1007<P1005)");
  plc.add("P1008=0-P1008");
  flip(plc);
  plc.add("ELSE");
  plc.add(test.commutated ? command(motor + "O0") : "M1001=P1006");
  plc.add(kEndGathering);
  plc.finish();
  plc.add("ENDIF");
  plc.add("ENDIF");
  plc.add("ENDIF");
  plc.add("IF (P1000=0)");
  plc.add("P1000=1");
  plc.add("P1001=M1000");
  plc.add("P1007=0");
  plc.add("P1008=P1004");
  flip(plc);
  plc.add("ENDIF");
  if (!test.commutated) {
    plc.add("P1009=1");  // 0 while the drive pushes into an active end switch
    plc.add("IF (P1008>0)");
    plc.add("IF (M1008=1)");
    plc.add("P1009=0");
    plc.add("ENDIF");
    plc.add("ELSE");
    plc.add("IF (M1009=1)");
    plc.add("P1009=0");
    plc.add("ENDIF");
    plc.add("ENDIF");
    plc.add("M1001=P1006+P1008*P1009");
  }
  plc.add("ENDIF");
  plc.close();
  append(lines, plc.take());
  // Zero open-loop output enables the amplifier; gathering and the program start in the same servo cycle.
  lines.push_back(motor + "O0 GAT ENA PLC 31");
  return lines;
}

std::vector<std::string> sixStepProgram(const SixStepTest& test, const ControllerFacts& facts) {
  const int m = test.motor;
  const double amplitude = kFullOutput * std::clamp(test.magnitudePercent, 0.0, 100.0) / 100.0;
  std::vector<std::string> lines = {
      "M1000->X:0,24",
      "M1004->X:" + hexAddress(test.positionAddress) + ",0,24,S",
      "M1008->" + limitInput(m, true),
      "M1009->" + limitInput(m, false),
      "P996=0 P998=0 P1000=0",
      "P1003=INT(P999*8388608/I10) P1007=" + motorVar(m, 29) + " P1008=" + motorVar(m, 79),
      "I5=" + num(std::int64_t{plcEnableValue(facts.i5)})};
  // Phase A and B outputs of a current vector at an electrical angle.
  auto vector = [&](PlcText& plc, int index) {
    const double angle = index * std::numbers::pi / 3.0;
    plc.add(motorVar(m, 29) + "=P1007+" + num(std::round(amplitude * std::cos(angle))) + " " +
            motorVar(m, 79) + "=P1008+" +
            num(std::round(amplitude * std::cos(angle - 2.0 * std::numbers::pi / 3.0))));
  };
  auto restore = [&](PlcText& plc) { plc.add(motorVar(m, 29) + "=P1007 " + motorVar(m, 79) + "=P1008"); };

  PlcText plc;
  plc.open();
  // An active end switch stops the test as a cancel does: the phase offsets drive the motor whatever the
  // switches say.
  plc.add("IF (M1008=1 OR M1009=1)");
  plc.add("P996=999");
  plc.add("ENDIF");
  plc.add("IF (P996=999)");  // cancelled: hand the outputs back and stop, leaving P996 at 999
  restore(plc);
  plc.add("P998=10");
  plc.add("DISABLE PLC 31");
  plc.add("ENDIF");
  plc.elapsed();
  // State s holds vector s - 1 (state 1 aligns the rotor); at the end of each hold after the first, the
  // displacement since the previous hold is one result.
  for (int s = 7; s >= 1; --s) {
    plc.add("IF (P1000=" + std::to_string(s) + ")");
    plc.add("IF (P1002>P1003-1)");
    if (s > 1) {
      plc.wrappedDifference("P1010", "M1004", "P1006");
      plc.add("P" + std::to_string(kSixStepFirstResult + s - 2) + "=P1010/32");
    }
    plc.add("P1006=M1004");
    plc.add("P998=" + std::to_string(s));
    plc.add("P1001=M1000");
    if (s < 7) {
      vector(plc, s);
      plc.add("P1000=" + std::to_string(s + 1));
    } else {
      restore(plc);
      plc.add("P998=10");
      plc.finish();
    }
    plc.add("ENDIF");
    plc.add("ENDIF");
  }
  plc.add("IF (P1000=0)");
  plc.add("P1000=1");
  plc.add("P1001=M1000");
  vector(plc, 0);
  plc.add("ENDIF");
  plc.close();
  append(lines, plc.take());
  lines.push_back("#" + std::to_string(m) + "O0 ENA PLC 31");
  return lines;
}

namespace {

// One motor the tuning program drives, and how the excitation reaches it.
struct TunedMotor {
  int motor = 1;
  bool commutated = false;
  std::string offset;      // M-variable of its output offset register (not commutated)
  std::string enabled;     // M-variable of its amplifier enabled flag, 0 once it was killed
  std::string savedDrive;  // P-variable keeping what the excitation changes: the offset register or Ix69
  std::string number() const { return std::to_string(motor); }
};

// Drives the tuned motors with the output `sign` x P1020: 1 the excitation, -1 the reverse (braking), 0 none.
// A motor the controller does not commutate takes it through its output offset register on top of its zero
// open-loop command. A commutated motor takes it as its open-loop command ("#nO"), which the controller
// commutates and holds back on an end switch: its output limit Ix69, lowered to |P1020|, sets the
// magnitude of a full "#nO+-100", so the one program serves every excitation the caller asks for. "#nO"
// enables a killed motor, so a motor killed meanwhile (the kill key, a fault) gets none.
void drive(PlcText& plc, const std::vector<TunedMotor>& motors, int sign) {
  for (const TunedMotor& t : motors) {
    if (!t.commutated) {
      plc.add(t.offset + "=" + t.savedDrive + (sign > 0 ? "+P1020" : sign < 0 ? "-P1020" : ""));
      continue;
    }
    const std::string open = "#" + t.number() + "O";
    plc.add("IF (" + t.enabled + "=1)");
    if (sign == 0) {
      plc.add(command(open + "0"));
    } else {
      plc.add(sign > 0 ? "IF (P1020>0)" : "IF (P1020<0)");
      plc.add(command(open + "100"));
      plc.add("ELSE");
      plc.add(command(open + "-100"));
      plc.add("ENDIF");
    }
    plc.add("ENDIF");
  }
}

}  // namespace

std::vector<std::string> autoTuningProgram(const AutoTuningPlc& a, const ControllerFacts& facts) {
  const int m = a.motor;
  const bool gantry = a.secondMotor > 0;
  std::vector<TunedMotor> motors{{m, a.commutated, "M1001", "M1004", "P1006"}};
  if (gantry) motors.push_back({a.secondMotor, a.secondCommutated, "M1002", "M1008", "P1009"});

  std::vector<std::string> lines =
      gatherSetup(m, {GatherSource::ActualPosition, GatherSource::Velocity, GatherSource::Output}, 1);
  append(lines, {"M1000->X:0,24", "M1001->" + outputOffsetRegister(m), "M1003->" + velocityRegister(m),
                 "M1004->" + ampEnabledFlag(m), "M1005->" + commandedPositionRegister(m),
                 "M1017->" + actualPositionRegister(m), "M1016=M1017"});
  if (gantry) {
    append(lines, {"M1002->" + outputOffsetRegister(a.secondMotor), "M1008->" + ampEnabledFlag(a.secondMotor),
                   "M1006->" + commandedPositionRegister(a.secondMotor),
                   "M1007->" + actualPositionRegister(a.secondMotor)});
  }
  lines.push_back("P1000=0");
  // A commutated motor's output limit is kept where a caller that stops a run half way finds it.
  for (const TunedMotor& t : motors) {
    if (t.commutated) lines.push_back(t.savedDrive + "=I" + t.number() + "69");
  }
  const std::string quiet = num(cyclesIn(100, facts.i10));
  const std::string settleLimit = num(cyclesIn(5000, facts.i10));
  // Start + the travel still to go back (P1011, P1014) x the fraction P1008.
  auto commandBack = [&](PlcText& plc) {
    plc.add("M1005=P1004+P1011*P1008");
    if (gantry) plc.add("M1006=P1005+P1014*P1008");
  };
  // What the excitation changed goes back: the offset registers, or (one scan after "#nO0") the limits.
  auto handBack = [&](PlcText& plc) {
    for (const TunedMotor& t : motors) {
      if (t.commutated) plc.add("I" + t.number() + "69=" + t.savedDrive);
    }
  };

  PlcText plc;
  plc.open();
  plc.elapsed();
  // At the start: the next run must begin from rest, whatever the host does before enabling it, so the loop
  // holds the motor until its actual position has stayed within a count for a quiet 100 ms (a lightly damped
  // loop rings for long after the way back). Bounded by 50 excitation times (at most 5 s), well inside the
  // caller's wait of 100 excitation times.
  plc.add("IF (P1000=5)");
  plc.add("P1015=M1000-P1018");
  plc.add("IF (P1015<0)");
  plc.add("P1015=P1015+" + num(std::int64_t{kServoCounterWrap}));
  plc.add("ENDIF");
  plc.add("IF (ABS(M1017-P1016)>I" + std::to_string(m) + "08*32)");
  plc.add("P1016=M1017");
  plc.add("P1001=M1000");
  plc.add("P1002=0");
  plc.add("ENDIF");
  plc.add("IF (P1002>" + quiet + "-1 OR P1015>P1017-1)");
  plc.add("P1019=0");
  plc.finish();
  plc.add("ENDIF");
  plc.add("ENDIF");
  plc.add("IF (P1000=4)");  // back to the start along a smooth path, in closed loop
  plc.add("IF (P1002<P1003)");
  plc.add("P1007=P1002/P1003");
  plc.add("P1008=1-P1007*P1007*(3-2*P1007)");
  commandBack(plc);
  plc.add("ELSE");
  plc.add("P1008=0");
  commandBack(plc);
  plc.add("P1001=M1000");
  plc.add("P1016=M1017");
  plc.add("P1018=M1000");
  plc.add("P1017=P1013*50");
  plc.add("IF (P1017<" + quiet + ")");
  plc.add("P1017=" + quiet);
  plc.add("ENDIF");
  plc.add("IF (P1017>" + settleLimit + ")");
  plc.add("P1017=" + settleLimit);
  plc.add("ENDIF");
  plc.add("P1000=5");
  plc.add("ENDIF");
  plc.add("ENDIF");
  plc.add("IF (P1000=3)");  // the motor has stopped: the drive is handed back
  handBack(plc);
  if (a.noJog) {
    plc.add("P1019=0");
    plc.finish();
  } else {
    // A motor killed meanwhile (the kill key, a fault) stays killed: no way back in closed loop.
    for (const TunedMotor& t : motors) {
      plc.add("IF (" + t.enabled + "=0)");
      plc.add("P1019=0");
      plc.finish();
      plc.add("ENDIF");
    }
    plc.add("IF (P1000=3)");
    for (const TunedMotor& t : motors) plc.add(command("#" + t.number() + "J/"));
    plc.add("P1004=M1016");
    plc.add("P1011=M1017-M1016");
    if (gantry) plc.add("P1014=M1007-P1005");
    // The way back takes the time the caller asked for in P1003 (what the loop in place can follow), and at
    // least twice the excitation's.
    plc.add("IF (P1003<2*P1012+" + quiet + ")");
    plc.add("P1003=2*P1012+" + quiet);
    plc.add("ENDIF");
    plc.add("P1001=M1000");
    plc.add("P1000=4");
    plc.add("ENDIF");
  }
  plc.add("ENDIF");
  plc.add("IF (P1000=2)");  // stopping the motor
  // Braking with the reverse output until the motion has stopped (or as long as the excitation took): the
  // braking way is never longer than the push, so the whole excursion stays within twice P1023. A velocity
  // amplifier left to coast would run on for its time constant at full speed.
  plc.add("IF (M1003*P1020<1 OR P1002>P1012-1)");
  if (a.torqueMode) plc.add(command("ENDG"));  // the braking is gathered too: it tells friction apart
  drive(plc, motors, 0);
  plc.add("P1001=M1000");
  plc.add("P1000=3");
  plc.add("ENDIF");
  plc.add("ENDIF");
  plc.add("IF (P1000=1)");  // excitation: until the time is up or the travel reached
  plc.add("P1010=M1017-M1016");
  plc.add("IF (P1002>P1013-1 OR ABS(P1010)>P1023-1)");
  if (!a.torqueMode) plc.add(command("ENDG"));
  drive(plc, motors, -1);
  plc.add("P1012=P1002");
  plc.add("P1021=P1002*I10/8388608");
  plc.add("P1001=M1000");
  plc.add("P1000=2");
  plc.add("ENDIF");
  plc.add("ENDIF");
  plc.add("IF (P1000=0)");  // each enable starts here
  plc.add("P1001=M1000");
  plc.add("IF (P1019=1)");
  plc.add("P1013=INT(P1022*8388608/I10)");
  for (const TunedMotor& t : motors) {
    if (!t.commutated) {
      plc.add(t.savedDrive + "=" + t.offset);
      continue;
    }
    // The limit is only ever lowered.
    const std::string limit = "I" + t.number() + "69";
    plc.add(t.savedDrive + "=" + limit);
    plc.add("IF (ABS(P1020)<" + t.savedDrive + ")");
    plc.add(limit + "=ABS(P1020)");
    plc.add("ENDIF");
  }
  if (gantry) plc.add("P1005=M1007");
  drive(plc, motors, 1);
  plc.add(command("GAT"));
  plc.add("P1000=1");
  plc.add("ELSE");
  plc.finish();
  plc.add("ENDIF");
  plc.add("ENDIF");
  plc.close();
  append(lines, plc.take());
  return lines;
}

}  // namespace kelvane::driver
