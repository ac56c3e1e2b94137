/*
 * Runs the simulated servo system, one call of servoCycle per servo cycle. Each cycle phases
 * commutated motors after power-on or reset, turns plant encoder edges into channel counters and
 * flag words, and follows each motor's feedback registers. It then runs each motor's loop or
 * open-loop output through limit, fault and I2T checks, writes the DAC words, motor registers and
 * global status, and steps the plants from the DAC words they read back. Commands only change
 * per-motor mode, trajectory and homing state for the next cycle to act on. m_resync, set at
 * construction, plant loading and reset, makes the next cycle take encoders and registers as
 * baselines, not as changes.
 */
#include "motion_system.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "errors.h"
#include "physics/capture.h"
#include "physics/commutation.h"
#include "physics/encoder.h"
#include "physics/register_map.h"
#include "physics/saturating_cast.h"

namespace kelvane::sim {

namespace {

constexpr double kFullScale = 32767.0;  // [output units]
constexpr std::uint32_t bit(int b) {
  return 1u << b;
}

// The change of a 24-bit register since its last reading, as a signed number.
std::int64_t wordDelta(std::uint32_t now, std::uint32_t before) {
  // Masks the difference to 24 bits and maps the upper half to negatives, so a wrapped register
  // still gives a small change. Now 0x000002 and before 0xFFFFFE: 2 - 16777214 = -16777212, masked
  // to 4. The reverse order gives 16777212, which becomes -4.
  const std::int64_t d = (static_cast<std::int64_t>(now) - static_cast<std::int64_t>(before)) & 0xFFFFFF;
  return d >= 0x800000 ? d - 0x1000000 : d;
}

// $C000 + 4(c-1) -> c; 0 when the address is no channel's flag word.
int channelOfAddress(int address) {
  // Only the 16 word-aligned addresses from 0xC000 to 0xC03C name channels. For example, 0xC00C
  // gives 12 / 4 + 1 = 4.
  if (address < 0xC000 || address > 0xC03C || (address - 0xC000) % 4 != 0) return 0;
  return (address - 0xC000) / 4 + 1;
}

// Odd motors take the 0xC003 word and even motors the 0xC002 word, 8 apart per motor pair. Motor 3
// gets 0xC00B and motor 4 gets 0xC00A.
int singleDacOf(int motor) {
  return ((motor % 2 == 1) ? 0xC003 : 0xC002) + 8 * ((motor - 1) / 2);
}
// Two consecutive words per commutated motor, 8 apart per motor. Motor 2 gets 0xC00A and 0xC00B.
int dacPairOf(int motor) {
  return 0xC002 + 8 * (motor - 1);
}

// The arithmetic shift by 8 recovers the signed 16-bit value that writeDac placed in the upper
// bits of the word.
double readDac(const Memory& memory, int address) {
  return static_cast<double>(memory.signedWord(MemorySpace::X, address) >> 8);
}

// Clamps before rounding, so an output of 40000 is stored as 32767 and -40000 as -32768.
std::int64_t sixteenBits(double value) {
  return saturatingRound<std::int64_t>(std::clamp(value, -32768.0, 32767.0));
}

void writeDac(Memory& memory, int address, double value) {
  memory.setWord(MemorySpace::X, address, sixteenBits(value) << 8);
}

// Goes through a D-kind M-variable definition, so the long value uses the same field layout that
// readLong reads back. The value is rounded with saturation first.
void writeLong(Memory& memory, int address, double value) {
  MDefinition d;
  d.kind = MDefinition::Kind::D;
  d.address = address;
  writeField(memory, d, saturatingRound<std::int64_t>(value));
}

std::int64_t readLong(const Memory& memory, int address) {
  MDefinition d;
  d.kind = MDefinition::Kind::D;
  d.address = address;
  return readField(memory, d);
}

}  // namespace

// The built-in plant set also wires the channels and publishes resolver readings. m_resync stays
// set for the first cycle.
MotionSystem::MotionSystem(MachineState& state) : m_state(state) {
  loadPlants("");
}

std::string MotionSystem::loadPlants(const std::string& plantFile) {
  // An empty name selects the built-in set. If loadPlantFile throws, nothing below runs and the
  // old plants stay.
  const PlantSet set = plantFile.empty() ? defaultPlantSet() : loadPlantFile(plantFile);
  // Each plant is replaced by a new MotorPlant. The m_resync set below makes the next cycle take
  // its encoder edges as the baseline instead of a jump.
  for (std::size_t i = 0; i < m_plants.size(); ++i) m_plants[i] = MotorPlant(set.motors[i]);
  wirePlants();
  writeResolverReadings();
  m_resync = true;
  return set.firmwareDate;
}

void MotionSystem::wirePlants() {
  // All 16 channels are cleared first. A channel no plant names stays at -1 and reads as no
  // encoder with the fault line high.
  for (Channel& ch : m_channels) ch.plant = ch.flagPlant = -1;
  for (int i = 0; i < kMotorCount; ++i) {
    const PlantParams& p = m_plants[static_cast<std::size_t>(i)].params();
    // A zero encoder or flag channel in the params means the motor's own number, so motor i+1 uses
    // channel i+1. When two motors name one channel, the later motor wins.
    m_channels[static_cast<std::size_t>((p.encoderChannel ? p.encoderChannel : i + 1) - 1)].plant = i;
    m_channels[static_cast<std::size_t>((p.flagChannel ? p.flagChannel : i + 1) - 1)].flagPlant = i;
  }
}

// ---- commands ----

void MotionSystem::enable(int n, MotorMode mode) {
  Motor& m = motor(n);
  m.mode = mode;
  m.latched = 0;  // a fault or following-error kill is cleared by enabling again
  m.homing = Homing::Idle;
  // Open loop needs nothing more. Closed loop first holds the present actual position so the motor
  // does not jump.
  if (mode != MotorMode::ClosedLoop) return;
  m.trajectory.hold(m.actualCts);
  m.law.reset();
  // The pre-increment in closedLoopOutput then makes the counter exceed Ix60 at once.
  m.cyclesSinceUpdate = ivInt(100 * n + 60);  // the first cycle updates the loop
  // Command and feedback baselines equal their present values, so the first update sees zero
  // velocity and zero acceleration.
  m.commandAtUpdate = m.actualCts;
  m.feedbackAtUpdate = m.velocityFeedbackCts;
  m.commandVelocity = 0.0;
  m.output = 0.0;
}

int MotionSystem::openLoop(int n, double outputPercent) {
  // An Ix(100n) of 0 marks the motor deactivated, and every motion command refuses it.
  if (iv(100 * n) == 0) return error::kMotorRefused;
  enable(n, MotorMode::OpenLoop);
  motor(n).outputPercent = outputPercent;
  return 0;
}

int MotionSystem::kill(int n) {
  Motor& m = motor(n);
  m.mode = MotorMode::Killed;
  m.outputPercent = 0.0;
  m.output = 0.0;
  m.homing = Homing::Idle;
  // Holding at the actual position lets a later closed loop start where the motor stands. Latched
  // bits are left set; only enable clears them.
  m.trajectory.hold(m.actualCts);
  return 0;
}

int MotionSystem::closeLoop(int n) {
  if (iv(100 * n) == 0) return error::kMotorRefused;
  Motor& m = motor(n);
  if (m.mode == MotorMode::ClosedLoop) {
    m.homing = Homing::Idle;
    // Brakes the present move at Ix19. Ix19 is per ms², and servoMs squared turns it into per
    // servo cycle².
    m.trajectory.stop(iv(100 * n + 19) * servoMs() * servoMs());
  } else {
    enable(n, MotorMode::ClosedLoop);
  }
  return 0;
}

int MotionSystem::jogTo(int n, double positionCts) {
  if (iv(100 * n) == 0) return error::kMotorRefused;
  if (motor(n).mode != MotorMode::ClosedLoop) enable(n, MotorMode::ClosedLoop);
  Motor& m = motor(n);
  const double from = m.trajectory.position();
  // A move further into a limit switch already seen is dropped, yet still returns 0. Moving away
  // from the switch is allowed.
  if ((positionCts > from && m.positiveLimitSeen) || (positionCts < from && m.negativeLimitSeen)) return 0;
  m.homing = Homing::Idle;
  // Ix22 is a speed per ms, scaled to per cycle by servoMs.
  m.trajectory.moveTo(positionCts, iv(100 * n + 22) * servoMs(), iv(100 * n + 19) * servoMs() * servoMs());
  return 0;
}

int MotionSystem::jog(int n, int direction) {
  if (iv(100 * n) == 0) return error::kMotorRefused;
  if (motor(n).mode != MotorMode::ClosedLoop) enable(n, MotorMode::ClosedLoop);
  Motor& m = motor(n);
  if ((direction > 0 && m.positiveLimitSeen) || (direction < 0 && m.negativeLimitSeen)) return 0;
  m.homing = Homing::Idle;
  m.trajectory.jog(direction, iv(100 * n + 22) * servoMs(), iv(100 * n + 19) * servoMs() * servoMs());
  return 0;
}

int MotionSystem::home(int n) {
  if (iv(100 * n) == 0) return error::kMotorRefused;
  if (motor(n).mode != MotorMode::ClosedLoop) enable(n, MotorMode::ClosedLoop);
  Motor& m = motor(n);
  m.homeComplete = false;
  // Clears the channel's capture flag so a new trigger shows. With no flag channel, runHoming can
  // never capture.
  if (const int c = flagChannelOf(n)) m_channels[static_cast<std::size_t>(c - 1)].captured = false;
  const double speed = iv(100 * n + 23);  // [cts/ms], its sign the direction of the search
  m.homing = Homing::Searching;
  m.trajectory.jog(speed < 0 ? -1 : 1, std::abs(speed) * servoMs(), iv(100 * n + 19) * servoMs() * servoMs());
  return 0;
}

int MotionSystem::homeZero(int n) {
  const Motor& m = motor(n);
  // In closed loop the commanded position becomes zero, and actual shifts by the same amount, so
  // the following error stays. Otherwise the actual position becomes zero.
  finishHome(n, m.mode == MotorMode::ClosedLoop ? m.trajectory.position() : m.actualCts);
  return 0;
}

double MotionSystem::position(int n) const {
  return motor(n).actualCts;
}

double MotionSystem::followingError(int n) const {
  const Motor& m = motor(n);
  // Only closed loop has a command to follow; every other mode reports 0.
  return m.mode == MotorMode::ClosedLoop ? m.trajectory.position() - m.actualCts : 0.0;
}

double MotionSystem::velocity(int n) const {
  return motor(n).velocityCts;
}

MotorMode MotionSystem::mode(int n) const {
  return motor(n).mode;
}

double MotionSystem::outputPercent(int n) const {
  return motor(n).outputPercent;
}

void MotionSystem::killAll() {
  for (int n = 1; n <= kMotorCount; ++n) kill(n);
}

// Only closed-loop motors brake, at Ix15 rather than closeLoop's Ix19. Open-loop and killed motors
// are left as they are.
void MotionSystem::abort() {
  for (int n = 1; n <= kMotorCount; ++n) {
    Motor& m = motor(n);
    if (m.mode != MotorMode::ClosedLoop) continue;
    m.homing = Homing::Idle;
    m.trajectory.stop(iv(100 * n + 15) * servoMs() * servoMs());
  }
}

void MotionSystem::reset() {
  // As at power-on: every motor killed and its state gone (position, homing, latched faults, the induction
  // field's slip); the encoder counters start again from 0 wherever the rotors stand, and the phase position
  // (in memory, which the controller clears) must be found again.
  m_motors.fill(Motor{});
  // Channel wiring and edges stay. m_resync makes the next readEncoders take the plants' present
  // edges as the new zero of the counters.
  for (Channel& ch : m_channels) {
    ch.counter = 0;
    ch.indexSeen = false;
    ch.indexCounter = 0;
    ch.captured = false;
  }
  m_resync = true;  // take the (cleared) registers and the encoders as they come, without a jump
}

double MotionSystem::resolverReading(int address, int channel) const {
  for (const MotorPlant& p : m_plants) {
    // Only the low two bits of the channel are compared. The first plant with a resolver at that
    // address and channel wins; no match reads 0.
    if (p.params().resolver && p.params().resolverAddress == address &&
        p.params().resolverChannel == (channel & 3)) {
      return p.resolverReading();
    }
  }
  return 0.0;
}

void MotionSystem::writeResolverReadings() {
  // Plant i fills m_state.resolvers[i], so that array is indexed by plant, not by address.
  for (std::size_t i = 0; i < m_plants.size(); ++i) {
    const PlantParams& p = m_plants[i].params();
    ResolverChannel& r = m_state.resolvers[i];
    r.present = p.resolver;
    r.address = p.resolverAddress;
    r.channel = p.resolverChannel;
    r.reading = p.resolver ? m_plants[i].resolverReading() : 0.0;
  }
}

int MotionSystem::flagChannelOf(int n) const {
  // The low 16 bits of Ix25 are the flag address. An address outside the channel flag words gives
  // 0, and the motor's flags then read as all clear.
  return channelOfAddress(ivInt(100 * n + 25) & 0xFFFF);
}

// Only Ix34 is read as an integer; every other setting is taken as a double.
ServoGains MotionSystem::gainsOf(int n) const {
  const int b = 100 * n;
  ServoGains g;
  g.ix08 = iv(b + 8);
  g.ix09 = iv(b + 9);
  g.ix29 = iv(b + 29);
  g.ix30 = iv(b + 30);
  g.ix31 = iv(b + 31);
  g.ix32 = iv(b + 32);
  g.ix33 = iv(b + 33);
  g.ix34 = ivInt(b + 34);
  g.ix35 = iv(b + 35);
  g.ix36 = iv(b + 36);
  g.ix37 = iv(b + 37);
  g.ix38 = iv(b + 38);
  g.ix39 = iv(b + 39);
  g.ix68 = iv(b + 68);
  g.ix69 = iv(b + 69);
  return g;
}

// ---- the servo cycle ----

void MotionSystem::servoCycle() {
  // Phasing sets the phase register before readFeedback adds this cycle's commutation change to
  // it.
  if (m_resync) powerOnPhasing();
  readEncoders();
  // Runs after readEncoders so table entries carry this cycle's counters, and before readFeedback,
  // which reads them.
  writeConversionTable();
  std::array<Outputs, kMotorCount> outputs{};
  // Rebuilt every cycle by servoMotor, so a deactivated motor, which returns early, raises no
  // enable.
  m_ampEnable.fill(false);
  m_ampAlwaysOn.fill(false);
  for (int n = 1; n <= kMotorCount; ++n) {
    // A killAll raised by motor n does not undo the outputs already computed for lower-numbered
    // motors, which are still written this cycle.
    readFeedback(n);
    servoMotor(n, outputs[static_cast<std::size_t>(n - 1)]);
  }
  // Killed motors zero their outputs first, so a motor that drives a shared output wins.
  for (int pass = 0; pass < 2; ++pass) {
    for (int n = 1; n <= kMotorCount; ++n) {
      const Outputs& out = outputs[static_cast<std::size_t>(n - 1)];
      // Deactivated motors leave write false and are never written. Pass 0 writes the zeros of
      // motors not enabled; pass 1 writes the outputs of enabled ones.
      if (out.write && out.enabled == (pass == 1)) writeOutputs(n, out);
    }
  }
  bool anyFatal = false;
  for (int n = 1; n <= kMotorCount; ++n) {
    writeRegisters(n);
    anyFatal = anyFatal || (motor(n).latched & bit(regs::kFatalFollowingErrorBit));
  }
  // The global word is assigned whole, so the any-fatal bit is the only bit it can hold.
  m_state.memory.x[regs::kGlobalStatus] = anyFatal ? bit(regs::kAnyFatalFollowingErrorBit) : 0;
  // Plants step after all writes and read back the DAC words just written. The next cycle's
  // encoders see the result.
  stepPlants();
  writeResolverReadings();
  m_resync = false;
}

// After power-on or a reset, a commutated motor with an absolute sensor named by Ix81 (a resolver converter
// word: multiplexer address in the low byte, channel above bit 16) takes its phase position from it: the
// reading times Ix70, plus the power-on phase offset Ix75.
void MotionSystem::powerOnPhasing() {
  for (int n = 1; n <= kMotorCount; ++n) {
    // Bits above 16 of Ix81 give the resolver channel, which resolverReading masks to two bits.
    // The saturating cast keeps a huge Ix81 from overflowing.
    const auto word = saturatingCast<std::int64_t>(iv(100 * n + 81));
    // Skips motors that are not commutated (Ix01 = 0) or that name no sensor.
    if (iv(100 * n + 1) == 0 || word == 0) continue;
    const double reading = resolverReading(static_cast<int>(word & 0xFF), static_cast<int>(word >> 16));
    double phase = iv(100 * n + 75) + reading * iv(100 * n + 70);
    const double ix71 = iv(100 * n + 71);
    // Wraps the phase into [0, Ix71). With Ix71 = 2048, 2100 becomes 52 and -10 becomes 2038.
    if (ix71 > 0) phase -= std::floor(phase / ix71) * ix71;
    m_state.memory.setWord(MemorySpace::X, regs::motorBase(n) + regs::kPhasePosition,
                           saturatingRound<std::int64_t>(phase));
  }
}

void MotionSystem::readEncoders() {
  Memory& mem = m_state.memory;
  for (int c = 1; c <= 16; ++c) {
    Channel& ch = m_channels[static_cast<std::size_t>(c - 1)];
    // The index flag lasts one cycle only.
    ch.indexSeen = false;
    if (ch.plant >= 0) {
      const MotorPlant& p = m_plants[static_cast<std::size_t>(ch.plant)];
      // Ix900 + 5(c-1) is this channel's decode setting.
      const EncoderDecode decode = decodeOf(static_cast<int>(iv(900 + 5 * (c - 1))));
      const double edges = p.encoderEdges();
      // On resync the old edges are replaced by the present ones, so the counter does not move
      // this cycle.
      if (m_resync) ch.edges = edges;
      // Counting the change with the present decode: a new decode changes how edges count from now on.
      const std::int64_t now = decodedCount(edges, decode);
      ch.counter += now - decodedCount(ch.edges, decode);
      ch.edges = edges;
      if (p.indexSeen() && !m_resync) {
        ch.indexSeen = true;
        // The index count is the present counter moved back by the decoded distance from the index
        // edge to now. An index passed during resync is ignored.
        ch.indexCounter = ch.counter + decodedCount(p.indexEdges(), decode) - now;
      }
      mem.setWord(MemorySpace::X, regs::channelCounter(c), ch.counter);
    }
    std::uint32_t flags = 0;
    if (ch.flagPlant >= 0) {
      const MotorPlant& p = m_plants[static_cast<std::size_t>(ch.flagPlant)];
      if (p.homeFlag()) flags |= bit(regs::kFlagHomeBit);
      // The plant's positive limit sets kFlagMinusLimitPinBit and its negative limit sets
      // kFlagPlusLimitPinBit. servoMotor and writeRegisters read those bits back in the same
      // pairing.
      if (p.positiveLimit()) flags |= bit(regs::kFlagMinusLimitPinBit);
      if (p.negativeLimit()) flags |= bit(regs::kFlagPlusLimitPinBit);
      if (p.faultLineHigh()) flags |= bit(regs::kFlagFaultLineBit);
    } else {
      flags |= bit(regs::kFlagFaultLineBit);  // an unconnected fault input floats high
    }
    if (ch.indexSeen) flags |= bit(regs::kFlagIndexBit);
    if (ch.captured) flags |= bit(regs::kFlagCaptureBit);
    if (m_ampEnable[static_cast<std::size_t>(c - 1)]) flags |= bit(regs::kFlagAmpEnableBit);
    // The whole flag word is rebuilt each cycle, so flag bits a program wrote there do not
    // survive.
    mem.x[static_cast<std::size_t>(regs::channelFlags(c))] = flags;
  }
}

void MotionSystem::writeConversionTable() {
  Memory& mem = m_state.memory;
  for (int k = 0; k < regs::kConversionTableMax; ++k) {
    // The Y-side table is read up to the first zero entry or kConversionTableMax entries,
    // whichever comes first.
    const std::uint32_t entry = mem.y[static_cast<std::size_t>(regs::kConversionTable + k)];
    if (entry == 0) break;
    const int c = channelOfAddress(static_cast<int>(entry & 0xFFFF));
    // An entry naming no channel flag word leaves its X word as it was.
    if (c == 0) continue;
    mem.setWord(MemorySpace::X, regs::kConversionTable + k,
                m_channels[static_cast<std::size_t>(c - 1)].counter * 32);
  }
}

void MotionSystem::readFeedback(int n) {
  Motor& m = motor(n);
  const Memory& mem = m_state.memory;
  // Gives a word's 24-bit change since last cycle. On resync, or when the Ix setting now names
  // another address, the lambda takes a new baseline so the change is 0 instead of a jump.
  const auto follow = [&](int address, int& lastAddress, std::uint32_t& lastWord) -> double {
    const std::uint32_t w = mem.word(MemorySpace::X, address);
    if (m_resync || address != lastAddress) {
      lastAddress = address;
      lastWord = w;
    }
    const std::int64_t d = wordDelta(w, lastWord);
    lastWord = w;
    return static_cast<double>(d);
  };
  // Ix03 names the position word and Ix04 the velocity word. Actual position accumulates changes,
  // so a shift of actualCts by homing survives.
  m.actualCts += follow(ivInt(100 * n + 3) & 0xFFFF, m.positionAddress, m.positionWord) / 32.0;
  m.velocityCts = follow(ivInt(100 * n + 4) & 0xFFFF, m.velocityAddress, m.velocityWord) / 32.0;
  // A running sum whose change across a loop update gives the loop's actual velocity.
  m.velocityFeedbackCts += m.velocityCts;

  // The phase register counts the commutation encoder; a program may have written it (phasing).
  if (iv(100 * n + 1) != 0) {
    // Ix83 names the commutation word. Its change is added to the phase register, so a value a
    // program wrote there is kept.
    const double d = follow(ivInt(100 * n + 83) & 0xFFFF, m.phaseAddress, m.phaseWord);
    const int address = regs::motorBase(n) + regs::kPhasePosition;
    double phase = m_state.memory.signedWord(MemorySpace::X, address) + d;
    const double ix71 = iv(100 * n + 71);
    if (ix71 > 0) phase -= std::floor(phase / ix71) * ix71;
    m_state.memory.setWord(MemorySpace::X, address, saturatingRound<std::int64_t>(phase));
  }
  // A program may have written the commanded position register: the loop goes there.
  const std::int64_t commanded = readLong(mem, regs::motorBase(n) + regs::kCommandedPosition);
  // commandedWord is what writeRegisters wrote last cycle, so only a change made since then
  // counts. On resync the register is taken as it is.
  if (commanded != m.commandedWord && m.mode == MotorMode::ClosedLoop && !m_resync) {
    const double scale = 32.0 * iv(100 * n + 8);
    // Uses the same 32·Ix08 scale as writeRegisters. An Ix08 of 0 leaves the trajectory alone.
    if (scale != 0) m.trajectory.hold(static_cast<double>(commanded) / scale);
  }
}

void MotionSystem::servoMotor(int n, Outputs& out) {
  Motor& m = motor(n);
  const int b = 100 * n;
  if (iv(b) == 0) {  // deactivated: not serviced, output not written
    if (m.mode != MotorMode::Killed) kill(n);
    m.positiveLimitSeen = m.negativeLimitSeen = false;
    return;
  }
  const int ix25 = ivInt(b + 25);
  const int fc = flagChannelOf(n);
  const std::uint32_t flags = fc ? m_state.memory.x[static_cast<std::size_t>(regs::channelFlags(fc))] : 0;
  // With the no-limits bit of Ix25 set, both limits read as off.
  const bool limitsUsed = !(ix25 & regs::kIx25NoLimits);
  const bool positive = limitsUsed && (flags & bit(regs::kFlagMinusLimitPinBit));
  const bool negative = limitsUsed && (flags & bit(regs::kFlagPlusLimitPinBit));
  const bool lineHigh = flags & bit(regs::kFlagFaultLineBit);
  // Unless ignored, the fault is active when the line level equals the polarity bit. With the
  // high-true bit clear, an unwired channel's floating-high line is no fault.
  const bool fault = !(ix25 & regs::kIx25IgnoreFault) && lineHigh == bool(ix25 & regs::kIx25FaultHighTrue);
  m.faultInput = fault;

  // Latches the amp-fault bit on a running motor. Ix25's kill bits confine the kill to this motor;
  // without them every motor is killed.
  if (m.mode != MotorMode::Killed && fault) {
    m.latched |= bit(regs::kAmpFaultBit);
    if (ix25 & (regs::kIx25KillThisMotor | regs::kIx25KillCoordinateSystem)) {
      kill(n);
    } else {
      killAll();
    }
  }

  const bool commutated = iv(b + 1) != 0;
  const double offsetRegister =
      m_state.memory.signedWord(MemorySpace::X, regs::motorBase(n) + regs::kOutputOffset) >> 4;
  double u = 0.0;  // loop or open-loop output, before the offsets of a commutated motor
  switch (m.mode) {
    case MotorMode::Killed:
      applyLimits(n, positive, negative, u);
      m.output = 0.0;
      // A killed motor still writes zeros, but with enabled false, so an enabled motor on the same
      // DAC word overwrites them.
      out = {0.0, 0.0, true, commutated, false};
      integrateCurrent(n, 0.0);  // a killed motor cools down
      // With Ix25's no-enable bit the plant stays powered even while the motor is killed.
      if (fc) m_ampAlwaysOn[static_cast<std::size_t>(fc - 1)] = ix25 & regs::kIx25NoAmpEnable;
      return;
    case MotorMode::OpenLoop: {
      const double limit = std::abs(iv(b + 69));
      // Ix69 caps the open-loop output: 50% is 16383.5, so Ix69 = 10000 gives 10000.
      u = std::clamp(m.outputPercent / 100.0 * kFullScale, -limit, limit);
      applyLimits(n, positive, negative, u);
      // A commutated motor gets Ix29 and the register offset per phase after commutation instead.
      if (!commutated) u += iv(b + 29) + offsetRegister;
      m.output = u;
      break;
    }
    case MotorMode::ClosedLoop:
      // Limits act on the trajectory before the loop reads it. u is still 0 here, so only the hold
      // matters.
      applyLimits(n, positive, negative, u);
      u = closedLoopOutput(n, commutated, offsetRegister);
      if (m.mode != MotorMode::ClosedLoop) {  // killed by its following error
        out = {0.0, 0.0, true, commutated, false};
        return;
      }
      break;
  }
  out = {u, 0.0, true, commutated, true};
  if (commutated) {
    const double magnetizing = iv(b + 77);
    const double phase = m_state.memory.signedWord(MemorySpace::X, regs::motorBase(n) + regs::kPhasePosition);
    // Ix78 is divided by 2^23, and std::remainder keeps the slip within ±pi.
    if (magnetizing != 0) {
      // Induction motor: the field leads the rotor by the slip, slip speed = Ix78 x torque / magnetizing.
      m.slipRad = std::remainder(m.slipRad + iv(b + 78) / 8388608.0 * u / magnetizing, 2 * std::numbers::pi);
    }
    const double angle = commutationAngle(phase, iv(b + 70), iv(b + 71)) + m.slipRad;
    const PhaseOutputs ph = commutate(u, magnetizing, angle, iv(b + 72));
    // Phase A takes Ix29 and the register offset; phase B takes its own Ix79.
    out.a = ph.a + iv(b + 29) + offsetRegister;
    out.b = ph.b + iv(b + 79);
  }
  // The current the amplifier is asked for: the output itself, or for a commutated motor the torque and the
  // magnetizing current together.
  const double current =
      commutated ? std::hypot(u, iv(b + 77)) : std::clamp(out.a, -kFullScale - 1.0, kFullScale);
  // A trip latches both the amp-fault and the integrated-current bits, and kills as an amplifier
  // fault does.
  if (integrateCurrent(n, current)) {
    m.latched |= bit(regs::kAmpFaultBit) | bit(regs::kIntegratedCurrentBit);
    if (ix25 & (regs::kIx25KillThisMotor | regs::kIx25KillCoordinateSystem)) {
      kill(n);
    } else {
      killAll();
    }
    out = {0.0, 0.0, true, commutated, false};
    if (fc) m_ampAlwaysOn[static_cast<std::size_t>(fc - 1)] = ix25 & regs::kIx25NoAmpEnable;
    return;
  }
  // Only a motor that passed every check raises its channel's enable output.
  if (fc) {
    m_ampEnable[static_cast<std::size_t>(fc - 1)] = true;
    m_ampAlwaysOn[static_cast<std::size_t>(fc - 1)] = ix25 & regs::kIx25NoAmpEnable;
  }
}

// The integrated-current (I2T) protection: with Ix58 > 0 the controller sums (I^2 - Ix57^2) / 2^30 each servo
// cycle, never below 0, and faults the amplifier once the sum exceeds Ix58. A current held at Ix57 never
// trips; one held at Ix69 trips after Ix58 x 2^30 / (Ix69^2 - Ix57^2) cycles, the time the setting was
// computed for.
bool MotionSystem::integrateCurrent(int n, double current) {
  Motor& m = motor(n);
  const double ix57 = iv(100 * n + 57), ix58 = iv(100 * n + 58);
  // An Ix58 of 0 or less, or NaN, turns the check off and drops the sum.
  if (!(ix58 > 0)) {
    m.integratedCurrent = 0.0;
    return false;
  }
  constexpr double kScale = 1073741824.0;  // 2^30
  // With Ix57 = 1000 and a current of 2000, each cycle adds (4e6 - 1e6) / 2^30, about 0.0028.
  m.integratedCurrent = std::max(0.0, m.integratedCurrent + (current * current - ix57 * ix57) / kScale);
  // The sum stays: a tripped motor enabled again trips again until it has cooled (run below Ix57).
  return m.integratedCurrent > ix58;
}

void MotionSystem::applyLimits(int n, bool positive, bool negative, double& openLoopOutput) {
  Motor& m = motor(n);
  // Leaving the switch clears seen. The first cycle on it records the command in limitHoldCts, and
  // the command never passes that point further in.
  const auto stopAt = [&](bool active, bool& seen, int direction) {
    if (!active) {
      seen = false;
      return;
    }
    Trajectory& t = m.trajectory;
    if (!seen) m.limitHoldCts = t.position();
    seen = true;
    // Open-loop output pushing into the switch is zeroed; output pointing out is kept.
    if (direction * openLoopOutput > 0) openLoopOutput = 0.0;
    if (m.mode != MotorMode::ClosedLoop) return;
    // The command may go back out of the switch but no further into it.
    if (direction * t.velocity() > 0 || direction * (t.position() - m.limitHoldCts) > 0 ||
        (t.kind() != Trajectory::Kind::Hold && m.homing != Homing::Idle)) {
      const double hold =
          direction > 0 ? std::min(t.position(), m.limitHoldCts) : std::max(t.position(), m.limitHoldCts);
      t.hold(hold);
      m.homing = Homing::Idle;
    }
  };
  stopAt(positive, m.positiveLimitSeen, 1);
  stopAt(negative, m.negativeLimitSeen, -1);
}

double MotionSystem::closedLoopOutput(int n, bool commutated, double offsetRegister) {
  Motor& m = motor(n);
  // Homing runs before the trajectory advances, so a move started by a capture begins this cycle.
  runHoming(n);
  m.trajectory.advance();
  // With Ix60 = 2 the loop updates every third cycle and holds its output in between. The
  // velocities below are per update.
  if (++m.cyclesSinceUpdate > ivInt(100 * n + 60)) {
    m.cyclesSinceUpdate = 0;
    const double command = m.trajectory.position();
    const double commandVelocity = command - m.commandAtUpdate;  // [cts/update]
    ServoGains g = gainsOf(n);
    ServoInput in;
    in.followingError = command - m.actualCts;
    in.actualVelocity = m.velocityFeedbackCts - m.feedbackAtUpdate;
    in.commandVelocity = commandVelocity;
    // Acceleration is the change of command velocity between updates.
    in.commandAccel = commandVelocity - m.commandVelocity;
    in.extraOffset = offsetRegister;
    if (commutated) {  // the offsets go to the phase outputs after commutation
      g.ix29 = 0;
      in.extraOffset = 0;
    }
    m.output = m.law.update(g, in);
    m.commandAtUpdate = command;
    m.feedbackAtUpdate = m.velocityFeedbackCts;
    m.commandVelocity = commandVelocity;
  }
  const double ix11 = iv(100 * n + 11);  // fatal following error [1/16 cts]; 0 = no limit
  // Checked every cycle, not only on updates. With Ix11 = 32000, an error of 2001 cts gives 32016
  // and kills the motor; the latched bit then reaches the global status.
  if (ix11 > 0 && std::abs(m.trajectory.position() - m.actualCts) * 16.0 > ix11) {
    kill(n);
    m.latched |= bit(regs::kFatalFollowingErrorBit);
    return 0.0;
  }
  return m.output;
}

void MotionSystem::runHoming(int n) {
  Motor& m = motor(n);
  // Returning ends only once the move to the captured home position has stopped.
  if (m.homing == Homing::Returning && !m.trajectory.moving()) {
    finishHome(n, m.homePositionCts);
    return;
  }
  const int c = flagChannelOf(n);
  if (m.homing != Homing::Searching || c == 0) return;
  Channel& ch = m_channels[static_cast<std::size_t>(c - 1)];
  // Ix902 and Ix903 per channel choose the capture condition and the flag that arms it. A select
  // outside 0..3 never sees a flag.
  const int control = static_cast<int>(iv(902 + 5 * (c - 1)));
  const int select = static_cast<int>(iv(903 + 5 * (c - 1)));
  const std::uint32_t flags = m_state.memory.x[static_cast<std::size_t>(regs::channelFlags(c))];
  static constexpr int kFlagOfSelect[] = {regs::kFlagHomeBit, regs::kFlagMinusLimitPinBit,
                                          regs::kFlagPlusLimitPinBit, regs::kFlagFaultLineBit};
  const bool flag = select >= 0 && select <= 3 && (flags & bit(kFlagOfSelect[select]));
  const CaptureControl capture = captureControlOf(control);
  if (!captureTriggered(capture, ch.indexSeen, flag)) return;
  // Takes either the count at this cycle's index pulse or the present counter.
  const std::int64_t capturedCount = capturesOnIndexEdge(capture) ? ch.indexCounter : ch.counter;
  ch.captured = true;
  // The captured count goes to the Y word at the channel counter's address.
  m_state.memory.setWord(MemorySpace::Y, regs::channelCounter(c), capturedCount);
  // The captured count's offset from the counter, plus Ix26 in 1/16 counts. A capture 5 counts
  // back with Ix26 = 160 gives actual - 5 + 10 = actual + 5.
  m.homePositionCts = m.actualCts + static_cast<double>(capturedCount - ch.counter) + iv(100 * n + 26) / 16.0;
  m.homing = Homing::Returning;
  m.trajectory.moveTo(m.homePositionCts, std::abs(iv(100 * n + 23)) * servoMs(),
                      iv(100 * n + 19) * servoMs() * servoMs());
}

void MotionSystem::finishHome(int n, double homeCts) {
  Motor& m = motor(n);
  // Actual, command and the update baseline move together, so the following error and the next
  // loop velocity are unchanged. Velocity feedback is not shifted.
  m.actualCts -= homeCts;
  m.trajectory.shift(-homeCts);
  m.commandAtUpdate -= homeCts;
  m.homing = Homing::Idle;
  m.homeComplete = true;
}

void MotionSystem::writeOutputs(int n, const Outputs& out) {
  // The low 16 bits of Ix02 name the DAC word; a commutated motor's phase B goes to the next word.
  const int address = ivInt(100 * n + 2) & 0xFFFF;
  writeDac(m_state.memory, address, out.a);
  if (out.commutated) writeDac(m_state.memory, address + 1, out.b);
}

void MotionSystem::writeRegisters(int n) {
  Motor& m = motor(n);
  Memory& mem = m_state.memory;
  const int base = regs::motorBase(n);
  const double posScale = 32.0 * iv(100 * n + 8), velScale = 32.0 * iv(100 * n + 9);
  const bool closed = m.mode == MotorMode::ClosedLoop;
  const double commanded = closed ? m.trajectory.position() : m.actualCts;
  // Recorded so that readFeedback can tell a program's write from this one.
  m.commandedWord = saturatingRound<std::int64_t>(commanded * posScale);
  writeLong(mem, base + regs::kCommandedPosition, commanded * posScale);
  writeLong(mem, base + regs::kActualPosition, m.actualCts * posScale);
  mem.setWord(MemorySpace::X, base + regs::kFollowingError,
              saturatingRound<std::int64_t>((commanded - m.actualCts) * 16.0));
  mem.setWord(MemorySpace::X, base + regs::kVelocity,
              saturatingRound<std::int64_t>(m.velocityCts * velScale));
  // The held loop output in the same upper-bit layout as a DAC word.
  mem.setWord(MemorySpace::X, base + regs::kOutput, sixteenBits(m.output) << 8);

  // Latched bits carry over; every other bit is recomputed each cycle.
  std::uint32_t status = m.latched;
  const int fc = flagChannelOf(n);
  const std::uint32_t flags = fc ? mem.x[static_cast<std::size_t>(regs::channelFlags(fc))] : 0;
  if (m.positiveLimitSeen) status |= bit(regs::kPositiveLimitBit);
  if (m.negativeLimitSeen) status |= bit(regs::kNegativeLimitBit);
  if (m.homeComplete) status |= bit(regs::kHomeCompleteBit);
  if (m.mode == MotorMode::OpenLoop) status |= bit(regs::kOpenLoopBit);
  if (m.mode != MotorMode::Killed) status |= bit(regs::kAmpEnabledBit);
  // In position needs closed loop, a finished move and an error within Ix28 sixteenths of a count.
  if (closed && !m.trajectory.moving() && std::abs(commanded - m.actualCts) * 16.0 <= iv(100 * n + 28)) {
    status |= bit(regs::kInPositionBit);
  }
  if (m.homing != Homing::Idle) status |= bit(regs::kHomeSearchBit);
  if (flags & bit(regs::kFlagMinusLimitPinBit)) status |= bit(regs::kPositiveLimitInputBit);
  if (flags & bit(regs::kFlagPlusLimitPinBit)) status |= bit(regs::kNegativeLimitInputBit);
  if (m.faultInput) status |= bit(regs::kAmpFaultInputBit);
  if (flags & bit(regs::kFlagHomeBit)) status |= bit(regs::kHomeFlagInputBit);
  mem.x[static_cast<std::size_t>(base + regs::kStatus)] = status & kWordMask;
}

void MotionSystem::stepPlants() {
  // The plant time step in seconds, from the servo period in ms.
  const double dtS = servoMs() / 1000.0;
  const Memory& mem = m_state.memory;
  for (int i = 0; i < kMotorCount; ++i) {
    MotorPlant& p = m_plants[static_cast<std::size_t>(i)];
    const PlantParams& params = p.params();
    AmpInput in;
    if (params.kind == MotorKind::DcBrush) {
      // The plant's own DAC address wins over the motor's default word. The plant sees whatever
      // that word holds, including another motor's write.
      in.phaseA = readDac(mem, params.dacAddress ? params.dacAddress : singleDacOf(i + 1));
    } else {
      const int pair = params.dacAddress ? params.dacAddress : dacPairOf(i + 1);
      in.phaseA = readDac(mem, pair);
      in.phaseB = readDac(mem, pair + 1);
    }
    // The same flag channel wirePlants chose for this plant; zero means the motor's own.
    const auto fc = static_cast<std::size_t>((params.flagChannel ? params.flagChannel : i + 1) - 1);
    in.enabled = m_ampEnable[fc] || m_ampAlwaysOn[fc];
    p.step(in, dtS);
  }
}

}  // namespace kelvane::sim
