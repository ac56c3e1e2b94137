/*
 * Implements the access paths behind M-variables. readM and writeM choose plain storage, a
 * resolver reading or a memory field from the variable's definition. readField and writeField
 * extract or insert a bit field of one 24-bit word, or a 48-bit X/Y pair. definitionText turns a
 * definition back into the text form it was written in.
 */
#include "machine_state.h"

#include <cmath>

#include "number_format.h"

namespace kelvane::sim {

namespace {

// Flipping the sign bit and subtracting it sign-extends: with width 24, raw $FFFFFF gives $7FFFFF
// - $800000 = -1.
std::int64_t signExtend(std::uint64_t raw, int width) {
  const std::uint64_t sign = std::uint64_t{1} << (width - 1);
  return static_cast<std::int64_t>((raw ^ sign)) - static_cast<std::int64_t>(sign);
}

// NaN and infinities become 0, and values beyond about ±9.2e18 are clamped, since llround of a
// value outside the int64 range is not defined.
std::int64_t roundToInteger(double value) {
  if (!std::isfinite(value)) return 0;
  if (value > 9.2e18) return INT64_MAX;
  if (value < -9.2e18) return INT64_MIN;
  return std::llround(value);
}

}  // namespace

std::int64_t readField(const Memory& memory, const MDefinition& def) {
  switch (def.kind) {
    case MDefinition::Kind::X:
    case MDefinition::Kind::Y: {
      const auto space = def.kind == MDefinition::Kind::X ? MemorySpace::X : MemorySpace::Y;
      // Takes width bits from offset upward: offset 4 and width 8 on $0012F0 give $2F.
      const std::uint64_t mask = (std::uint64_t{1} << def.width) - 1;
      const std::uint64_t raw = (memory.word(space, def.address) >> def.offset) & mask;
      return def.isSigned ? signExtend(raw, def.width) : static_cast<std::int64_t>(raw);
    }
    case MDefinition::Kind::D: {
      // A 48-bit number: the X word holds the upper 24 bits, the Y word the lower 24.
      const std::uint64_t raw = (std::uint64_t{memory.word(MemorySpace::X, def.address)} << 24) |
                                memory.word(MemorySpace::Y, def.address);
      return signExtend(raw, 48);
    }
    default:
      return 0;
  }
}

void writeField(Memory& memory, const MDefinition& def, std::int64_t value) {
  switch (def.kind) {
    case MDefinition::Kind::X:
    case MDefinition::Kind::Y: {
      const auto space = def.kind == MDefinition::Kind::X ? MemorySpace::X : MemorySpace::Y;
      const std::uint64_t mask = (std::uint64_t{1} << def.width) - 1;
      std::uint32_t& word = memory.word(space, def.address);
      const std::uint64_t bits = (static_cast<std::uint64_t>(value) & mask) << def.offset;
      // Only the field's bits change; the rest of the word is kept. The result is cut to 24 bits,
      // so a field reaching past bit 23 loses its upper part.
      word = static_cast<std::uint32_t>((word & ~(mask << def.offset)) | bits) & kWordMask;
      return;
    }
    case MDefinition::Kind::D: {
      // Only the low 48 bits of the value are stored. Higher bits are dropped, and reading
      // restores them by sign extension of bit 47.
      const auto raw = static_cast<std::uint64_t>(value);
      memory.word(MemorySpace::X, def.address) = static_cast<std::uint32_t>(raw >> 24) & kWordMask;
      memory.word(MemorySpace::Y, def.address) = static_cast<std::uint32_t>(raw) & kWordMask;
      return;
    }
    default:
      return;
  }
}

double MachineState::resolverReading(int address, int channel) const {
  for (const ResolverChannel& r : resolvers) {
    // Only the low two bits of the requested channel are compared, so channel 5 matches a resolver
    // on channel 1.
    if (r.present && r.address == address && r.channel == (channel & 3)) return r.reading;
  }
  return 0.0;
}

double MachineState::readM(int n) const {
  const MDefinition& def = variables.mDefinition[n];
  switch (def.kind) {
    case MDefinition::Kind::None:
      return variables.m[n];
    case MDefinition::Kind::Twr:
      return resolverReading(def.twrAddress, def.twrChannel);
    default:
      return static_cast<double>(readField(memory, def));
  }
}

void MachineState::writeM(int n, double value) {
  MDefinition& def = variables.mDefinition[n];
  switch (def.kind) {
    case MDefinition::Kind::None:
      // NaN or infinity is stored as 0.
      variables.m[n] = std::isfinite(value) ? value : 0.0;
      return;
    case MDefinition::Kind::Twr:
      return;  // a resolver reading cannot be written
    default:
      // A defined variable takes the value rounded to an integer, e.g. 2.5 becomes 3, since
      // llround rounds halves away from zero.
      writeField(memory, def, roundToInteger(value));
  }
}

std::string definitionText(const MDefinition& def) {
  const auto sign = [&] { return std::string(def.isSigned ? ",S" : ",U"); };
  switch (def.kind) {
    case MDefinition::Kind::None:
      return "*";
    case MDefinition::Kind::Twr:
      return "TWR:" + std::to_string(def.twrAddress) + "," + std::to_string(def.twrChannel);
    case MDefinition::Kind::D:
      return "D:" + hexAddress(def.address);
    default:
      break;
  }
  std::string text = (def.kind == MDefinition::Kind::X ? "X:" : "Y:") + hexAddress(def.address);
  switch (def.form) {
    // A bit definition shows only its offset. A word shows 24 and the sign, and a field shows
    // offset, width and sign.
    case MDefinition::Form::Bit:
      return text + "," + std::to_string(def.offset);
    case MDefinition::Form::Word:
      return text + ",24" + sign();
    case MDefinition::Form::Field:
      return text + "," + std::to_string(def.offset) + "," + std::to_string(def.width) + sign();
  }
  return text;
}

}  // namespace kelvane::sim
