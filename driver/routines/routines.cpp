/*
 * Each routine checks its arguments locally and reports BAD_ARGUMENT before touching the port. It
 * then opens a PortSession and reads I10, I5 and any per-motor I-variables it needs, giving
 * REFUSED if any read fails. Finally it builds the program text from those facts and sends it
 * through download. readSixStepResults instead polls the P-variables a finished six-step run
 * leaves behind.
 */
#include "routines.h"

#include <cmath>
#include <optional>
#include <string>

#include "downloaded_programs.h"
#include "port_session.h"
#include "vexalink_routines.h"

namespace kelvane::driver {
namespace {

// PlcText::finish writes 123 to P996 when a program ends a run.
constexpr int kFinished = 123;
constexpr int kStopRequested = 999;

bool validMotor(int motor) {
  return motor >= 1 && motor <= 8;
}
bool validTime(std::int32_t ms) {
  return ms >= 1 && ms <= 30000;
}

std::string motorText(int motor) {
  return std::to_string(motor);
}

// I10 must be positive because startFrequencyResponse divides by it.
std::optional<ControllerFacts> readFacts(PortSession& session) {
  const auto i10 = session.number("I10");
  const auto i5 = session.number("I5");
  if (!i10 || !i5 || *i10 <= 0) return std::nullopt;
  return ControllerFacts{static_cast<std::int32_t>(*i10), static_cast<std::int32_t>(*i5)};
}

// The X word the motor's position loop reads (Ix03), which holds the position x 32.
std::optional<std::int32_t> feedbackAddress(PortSession& session, int motor) {
  // For example, motor 3 queries I303; zero or a negative reply counts as no address.
  const auto address = session.number("I" + motorText(motor) + "03");
  if (!address || *address <= 0) return std::nullopt;
  return static_cast<std::int32_t>(*address);
}

// Sends a program. When a line is refused the open buffer is closed and emptied, so that neither a half
// program nor the caller's next commands end up in PLC 31.
int download(CommandPort& port, PortSession& session, const std::vector<std::string>& lines) {
  // sendAll stops at the first refused line. The session then refuses all further sends, so the
  // cleanup goes straight to the port, and its replies are ignored.
  if (session.sendAll(lines)) return VEXA_ROUTINE_STARTED;
  for (const char* line : {"CLOSE", "OPEN PLC 31 CLEAR", "CLOSE"}) port.exchange(line);
  return VEXA_ROUTINE_REFUSED;
}

}  // namespace

int startClosedLoopMove(CommandPort& port, const MoveArguments& a) {
  // A zero step and a partner equal to the motor are both rejected.
  if (!validMotor(a.motor) || !validTime(a.timeMs) || a.sizeCts == 0) return VEXA_ROUTINE_BAD_ARGUMENT;
  if (a.secondMotor != 0 && (!validMotor(a.secondMotor) || a.secondMotor == a.motor))
    return VEXA_ROUTINE_BAD_ARGUMENT;
  PortSession session(port);
  const auto facts = readFacts(session);
  if (!facts) return VEXA_ROUTINE_REFUSED;
  const ClosedLoopMove move{a.motor, a.secondMotor, a.sizeCts, a.timeMs, a.bidirectional, a.parabolic};
  return download(port, session, closedLoopMoveProgram(move, *facts));
}

int startOpenLoopTest(CommandPort& port, int motor, int magnitudePercent, int timeMs, int repetitions) {
  if (!validMotor(motor) || magnitudePercent < 1 || magnitudePercent > 100 || !validTime(timeMs) ||
      repetitions < 1 || repetitions > 100)
    return VEXA_ROUTINE_BAD_ARGUMENT;
  PortSession session(port);
  const auto facts = readFacts(session);
  const auto commutation = session.number("I" + motorText(motor) + "01");
  if (!facts || !commutation) return VEXA_ROUTINE_REFUSED;
  return download(port, session,
                  openLoopProgram({motor, magnitudePercent, timeMs, repetitions, *commutation != 0}, *facts));
}

int startSixStepTest(CommandPort& port, int motor, double magnitudePercent) {
  // The negated comparison also rejects NaN.
  if (!validMotor(motor) || !(magnitudePercent > 0) || magnitudePercent > 100)
    return VEXA_ROUTINE_BAD_ARGUMENT;
  PortSession session(port);
  const auto facts = readFacts(session);
  const auto address = feedbackAddress(session, motor);
  if (!facts || !address) return VEXA_ROUTINE_REFUSED;
  return download(port, session, sixStepProgram({motor, magnitudePercent, *address}, *facts));
}

int readSixStepResults(CommandPort& port, std::int32_t* steps) {
  if (steps == nullptr) return VEXA_ROUTINE_BAD_ARGUMENT;
  // Zeroing first means every return other than success leaves zeros, except a refused read
  // partway through the six.
  for (int k = 0; k < 6; ++k) steps[k] = 0;
  PortSession session(port);
  const auto handshake = session.number("P996");
  const auto progress = session.number("P998");
  if (!handshake || !progress) return VEXA_ROUTINE_REFUSED;
  if (std::lround(*handshake) == kStopRequested) return VEXA_ROUTINE_CANCELLED;
  // The run counts as finished only when P996 rounds to 123 and P998 rounds to 10 or more.
  if (std::lround(*handshake) != kFinished || std::lround(*progress) < 10) return VEXA_ROUTINE_NOT_FINISHED;
  for (int k = 0; k < 6; ++k) {
    const auto step = session.number("P" + std::to_string(kSixStepFirstResult + k));
    if (!step) return VEXA_ROUTINE_REFUSED;
    steps[k] = static_cast<std::int32_t>(std::lround(*step));
  }
  return 1;
}

int downloadAutoTuning(CommandPort& port, int motor, int secondMotor, bool torqueMode, bool noJog) {
  if (!validMotor(motor) || (secondMotor != 0 && (!validMotor(secondMotor) || secondMotor == motor)))
    return VEXA_ROUTINE_BAD_ARGUMENT;
  PortSession session(port);
  const auto facts = readFacts(session);
  // A motor the controller commutates is excited through its open-loop command (see the program).
  const auto commutation = session.number("I" + motorText(motor) + "01");
  const auto secondCommutation =
      secondMotor != 0 ? session.number("I" + motorText(secondMotor) + "01") : std::optional<double>(0);
  if (!facts || !commutation || !secondCommutation) return VEXA_ROUTINE_REFUSED;
  return download(
      port, session,
      autoTuningProgram({motor, secondMotor, torqueMode, noJog, *commutation != 0, *secondCommutation != 0},
                        *facts));
}

int startFrequencyResponse(CommandPort& port, const SweepArguments& a) {
  constexpr double kMaxCycles = 600000;  // three sources of this many samples fit the gather buffer
  const double periods = a.periods, cycles = a.periodCycles;
  // periods * cycles is formed in double, so it cannot overflow int. For example, 1000 cycles and
  // 600 periods gives 600000 and is allowed, while 601 periods is rejected. The negated
  // comparisons also reject NaN.
  if (!validMotor(a.motor) || !(a.startHz > 0) || !(a.endHz > a.startHz) || !(a.amplitude > 0) ||
      (!a.closedLoop && a.amplitude > 32767) || !(a.travelCts > 0) || !(a.cornerHz >= 0) ||
      a.periodCycles < 64 || a.periods < 2 || periods * cycles > kMaxCycles)
    return VEXA_ROUTINE_BAD_ARGUMENT;
  PortSession session(port);
  const auto facts = readFacts(session);
  const auto i15 = session.number("I15");
  if (!facts || !i15) return VEXA_ROUTINE_REFUSED;
  // The sweep must stay below the servo rate's Nyquist frequency.
  const double nyquistHz = 8388608.0 * 1000.0 / facts->i10 / 2;
  if (a.endHz >= nyquistHz) return VEXA_ROUTINE_BAD_ARGUMENT;
  FrequencyResponseTest test;
  test.motor = a.motor;
  test.closedLoop = a.closedLoop;
  test.startHz = a.startHz;
  test.endHz = a.endHz;
  test.amplitude = a.amplitude;
  test.cornerHz = a.cornerHz;
  test.travelCts = a.travelCts;
  test.periodCycles = a.periodCycles;
  test.periods = a.periods;
  // Only an I15 that rounds to 1 selects radians.
  test.radians = std::lround(*i15) == 1;
  return download(port, session, frequencyResponseProgram(test, *facts));
}

}  // namespace kelvane::driver
