#pragma once
// Program buffers: PLC 0..31 (compiled when their buffer closes, run once per scan) and motion programs (kept
// as text). A WHILE whose condition still holds yields at its end and resumes on the next scan, so a wait
// loop such as WHILE (M86<P86) ... ENDWHILE waits for servo cycles instead of spinning.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "machine_state.h"
#include "statement.h"

namespace kelvane::sim {

constexpr int kPlcCount = 32;
constexpr int kMaxMotionProgram = 32767;
// Program memory shared by every PLC and motion program buffer: a stored line takes its characters plus one.
constexpr std::size_t kProgramMemoryBytes = std::size_t{1} << 20;
// Instructions one PLC may run in one scan before it yields; keeps a runaway program from hanging the clock.
constexpr int kScanBudget = 10000;
// CMD lines waiting to run; a program issuing more in one servo cycle loses the excess.
constexpr std::size_t kMaxPendingCommands = 64;

struct ProgramLine {
  std::string text;
  std::vector<Statement> statements;
};

struct Instruction {
  enum class Op : std::uint8_t { Assign, JumpIfFalse, Jump, EndWhile, Enable, Disable, Command };
  Op op = Op::Assign;
  VarRef target;
  int expression = -1;  // index into Plc::expressions; Command: index into Plc::commands
  int jump = 0;         // JumpIfFalse / Jump / EndWhile target
  std::uint32_t plcMask = 0;
};

struct Plc {
  std::vector<ProgramLine> lines;
  std::vector<Instruction> code;
  std::vector<Expression> expressions;
  std::vector<std::string> commands;  // texts of CMD statements
  bool compiled = true;               // an empty buffer is a valid (empty) program
  bool enabled = false;
  std::size_t pc = 0;
};

struct BufferId {
  enum class Kind : std::uint8_t { None, Plc, Motion };
  Kind kind = Kind::None;
  int number = 0;
  bool operator==(const BufferId&) const = default;
};

class Programs {
 public:
  Plc& plc(int n) { return m_plcs[static_cast<std::size_t>(n)]; }
  const Plc& plc(int n) const { return m_plcs[static_cast<std::size_t>(n)]; }
  const std::vector<std::string>* motionProgram(int n) const;

  BufferId openBuffer() const { return m_open; }
  void open(BufferId id);
  void clearOpenBuffer();
  // Closes the open buffer; a PLC compiles. On a structure error returns its error number and a message
  // naming the line, and the PLC stays stored but will not run.
  int close(std::string& message);
  // To the open PLC / motion program; 0, or kProgramMemoryFull when program memory has no room for it.
  int appendLine(ProgramLine line);
  int appendText(std::string text);
  std::size_t programMemoryUsed() const { return m_used; }
  std::vector<std::string> listing(BufferId id) const;

  void enable(std::uint32_t mask);
  void disable(std::uint32_t mask);
  void stopAll();  // $$$ and control character 4

  // One scan of every enabled PLC. I5 decides which run: bit 0 PLC 0, bit 1 PLCs 1..31.
  void scan(MachineState& state);
  // Plc n's part of a scan (nothing when it is not to run).
  void scanOne(MachineState& state, int n);
  // The command lines CMD statements issued during the last scans, oldest first; the controller runs them
  // after the scan, so a command never changes a program while it runs.
  std::vector<std::string> takeCommands() { return std::exchange(m_commands, {}); }

 private:
  static int compile(Plc& plc, std::string& message);
  void run(MachineState& state, int n);

  std::array<Plc, kPlcCount> m_plcs{};
  std::map<int, std::vector<std::string>> m_motion;
  BufferId m_open;
  std::vector<std::string> m_commands;
  std::size_t m_used = 0;  // program memory taken by all buffers [bytes]
};

}  // namespace kelvane::sim
