#pragma once
// The plain, inspectable state of one simulated controller: I/P/M variables, M-variable definitions and the
// X/Y data memory of 24-bit words. The servo system reads and writes registers in this memory every cycle, so
// an M-variable that points at a register sees (and moves) what the servo loop uses.

#include <array>
#include <cstdint>
#include <string>

namespace kelvane::sim {

constexpr int kVariableCount = 1024;  // I0..I1023, P0..P1023, M0..M1023
constexpr int kMotorCount = 8;
constexpr int kMemoryWords = 0x10000;  // addresses $0000..$FFFF in each of X and Y
constexpr std::uint32_t kWordMask = 0xFFFFFF;

enum class MemorySpace : std::uint8_t { X, Y };

// X and Y memory. Words hold 24 bits in the low bits of a 32-bit cell; the upper byte is always zero.
struct Memory {
  std::array<std::uint32_t, kMemoryWords> x{};
  std::array<std::uint32_t, kMemoryWords> y{};

  std::uint32_t& word(MemorySpace space, int address) {
    return space == MemorySpace::X ? x[address & 0xFFFF] : y[address & 0xFFFF];
  }
  std::uint32_t word(MemorySpace space, int address) const {
    return space == MemorySpace::X ? x[address & 0xFFFF] : y[address & 0xFFFF];
  }
  void setWord(MemorySpace space, int address, std::int64_t value) {
    word(space, address) = static_cast<std::uint32_t>(value) & kWordMask;
  }
  // The word read as a signed 24-bit number.
  std::int32_t signedWord(MemorySpace space, int address) const {
    const auto w = static_cast<std::int32_t>(word(space, address));
    return (w & 0x800000) ? w - 0x1000000 : w;
  }
  void clear() {
    x.fill(0);
    y.fill(0);
  }
};

// Where an M-variable points. Without a definition it is a plain storage cell.
struct MDefinition {
  enum class Kind : std::uint8_t { None, X, Y, D, Twr };
  // How the definition was written, so a query answers in the same form.
  enum class Form : std::uint8_t { Bit, Field, Word };
  Kind kind = Kind::None;
  Form form = Form::Field;
  int address = 0;
  int offset = 0;  // lowest bit of the field
  int width = 0;   // bits
  bool isSigned = false;
  int twrAddress = 0;  // TWR: resolver converter address and channel
  int twrChannel = 0;

  bool operator==(const MDefinition&) const = default;
};

struct Variables {
  std::array<double, kVariableCount> i{};
  std::array<double, kVariableCount> p{};
  std::array<double, kVariableCount> m{};  // storage of M-variables without a definition
  std::array<MDefinition, kVariableCount> mDefinition{};
};

// A resolver-to-digital converter channel a motor's resolver is wired to, and its reading as the servo system
// last wrote it (after each servo cycle and when the plants change).
struct ResolverChannel {
  bool present = false;
  int address = 0;
  int channel = 0;
  double reading = 0.0;
};

// Everything the interpreter, the servo system and the gatherer share.
struct MachineState {
  Variables variables;
  Memory memory;
  std::array<ResolverChannel, kMotorCount> resolvers{};  // per motor; what TWR: definitions read

  // The reading at a converter address and channel (the channel's low two bits count), 0 where no resolver
  // is wired; the first motor wired there wins.
  double resolverReading(int address, int channel) const;
  double readM(int n) const;
  void writeM(int n, double value);
};

// Field access used by M-variables (and by anyone else reading a register the same way).
std::int64_t readField(const Memory& memory, const MDefinition& def);
void writeField(Memory& memory, const MDefinition& def, std::int64_t value);

// "X:$41,0,24,S", "Y:$7F0,24", "TWR:0,0", "*" for no definition.
std::string definitionText(const MDefinition& def);

}  // namespace kelvane::sim
