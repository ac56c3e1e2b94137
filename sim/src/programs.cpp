/*
 * Keeps the 32 PLC buffers and the motion program buffers, which share one program-memory count in
 * m_used. open selects the buffer that appendLine or appendText fills, and close compiles a PLC's
 * lines into a flat instruction list with patched jumps. scan then runs each enabled, compiled PLC
 * that is not open for editing, resuming at its saved pc. Command texts issued by CMD statements
 * wait in m_commands until takeCommands.
 */
#include "programs.h"

#include "errors.h"
#include "physics/saturating_cast.h"

namespace kelvane::sim {

// Program n exists once it has been opened; otherwise the result is nullptr.
const std::vector<std::string>* Programs::motionProgram(int n) const {
  const auto it = m_motion.find(n);
  return it == m_motion.end() ? nullptr : &it->second;
}

void Programs::open(BufferId id) {
  m_open = id;
  // operator[] creates an empty entry, so an opened motion program exists and lists as empty
  // before any line is added.
  if (id.kind == BufferId::Kind::Motion) m_motion[id.number];
}

namespace {

// A stored line costs its characters plus one byte, so "P1=2" takes 5 bytes.
std::size_t footprint(const std::string& text) {
  return text.size() + 1;
}

}  // namespace

void Programs::clearOpenBuffer() {
  // Moving empty containers in (not clear(), nor "= {}", which keep the capacity) hands the memory back.
  if (m_open.kind == BufferId::Kind::Plc) {
    Plc& p = plc(m_open.number);
    // The lines' bytes are given back before the lines go, so m_used keeps matching what stays
    // stored.
    for (const ProgramLine& line : p.lines) m_used -= footprint(line.text);
    p.lines = std::vector<ProgramLine>();
    p.code = std::vector<Instruction>();
    p.expressions = std::vector<Expression>();
    p.commands = std::vector<std::string>();
  } else if (m_open.kind == BufferId::Kind::Motion) {
    std::vector<std::string>& text = m_motion[m_open.number];
    for (const std::string& line : text) m_used -= footprint(line);
    text = std::vector<std::string>();
  }
}

// The buffer counts as closed even when compiling fails. A motion buffer has nothing to compile
// and always returns 0.
int Programs::close(std::string& message) {
  const BufferId id = m_open;
  m_open = {};
  if (id.kind != BufferId::Kind::Plc) return 0;
  Plc& p = plc(id.number);
  // The old pc indexes the old code, so the PLC restarts from the top of the new code.
  p.pc = 0;
  const int result = compile(p, message);
  if (result) message = "PLC " + std::to_string(id.number) + " " + message;
  return result;
}

int Programs::appendLine(ProgramLine line) {
  // With no PLC buffer open, the line is silently dropped.
  if (m_open.kind != BufferId::Kind::Plc) return 0;
  // The check comes before anything is counted. With 1048570 bytes used, a 5-character line (6
  // bytes) fits exactly, while a 6-character line is refused and not stored.
  if (m_used + footprint(line.text) > kProgramMemoryBytes) return error::kProgramMemoryFull;
  m_used += footprint(line.text);
  plc(m_open.number).lines.push_back(std::move(line));
  return 0;
}

int Programs::appendText(std::string text) {
  if (m_open.kind != BufferId::Kind::Motion) return 0;
  if (m_used + footprint(text) > kProgramMemoryBytes) return error::kProgramMemoryFull;
  m_used += footprint(text);
  m_motion[m_open.number].push_back(std::move(text));
  return 0;
}

std::vector<std::string> Programs::listing(BufferId id) const {
  std::vector<std::string> out;
  if (id.kind == BufferId::Kind::Plc) {
    for (const ProgramLine& line : plc(id.number).lines) out.push_back(line.text);
  } else if (const auto* text = motionProgram(id.number)) {
    out = *text;
  }
  return out;
}

// Bit n of mask selects PLC n, so mask 0x5 enables PLCs 0 and 2. A PLC that is already enabled
// keeps its pc.
void Programs::enable(std::uint32_t mask) {
  for (int n = 0; n < kPlcCount; ++n) {
    if (!(mask & (1u << n))) continue;
    Plc& p = plc(n);
    if (!p.enabled) p.pc = 0;  // a PLC enabled again starts from its top
    p.enabled = true;
  }
}

void Programs::disable(std::uint32_t mask) {
  for (int n = 0; n < kPlcCount; ++n) {
    if (mask & (1u << n)) plc(n).enabled = false;
  }
}

void Programs::stopAll() {
  for (Plc& p : m_plcs) {
    p.enabled = false;
    p.pc = 0;
  }
}

// Compiles in one pass with a stack of open blocks, patching forward jumps when a block closes.
// For "IF(c) A ELSE B ENDIF" it emits 0 JumpIfFalse, 1 A, 2 Jump, 3 B; ELSE sets instruction 0's
// target to 3 and ENDIF sets instruction 2's target to 4. For "WHILE(c) A ENDWHILE" it emits 0
// JumpIfFalse→3, 1 A, 2 EndWhile→0.
int Programs::compile(Plc& p, std::string& message) {
  p.code.clear();
  p.expressions.clear();
  p.commands.clear();
  p.compiled = false;
  struct Open {
    Statement::Kind kind;
    std::size_t instruction;  // If/While: the JumpIfFalse; Else: the Jump over the else part
    std::size_t line;
  };
  std::vector<Open> blocks;
  // compiled stays false after a failure, so scanOne never runs the emptied code.
  const auto fail = [&](std::size_t line, const std::string& what) {
    message = "line " + std::to_string(line + 1) + ": " + what + " (" + p.lines[line].text + ")";
    p.code.clear();
    p.expressions.clear();
    return error::kProgramStructure;
  };
  for (std::size_t ln = 0; ln < p.lines.size(); ++ln) {
    for (const Statement& st : p.lines[ln].statements) {
      Instruction in;
      switch (st.kind) {
        case Statement::Kind::Assign:
          in.op = Instruction::Op::Assign;
          in.target = st.target;
          in.expression = static_cast<int>(p.expressions.size());
          p.expressions.push_back(st.expression);
          p.code.push_back(in);
          break;
        case Statement::Kind::If:
        case Statement::Kind::While:
          blocks.push_back({st.kind, p.code.size(), ln});
          in.op = Instruction::Op::JumpIfFalse;
          in.expression = static_cast<int>(p.expressions.size());
          p.expressions.push_back(st.expression);
          p.code.push_back(in);
          break;
        case Statement::Kind::Else: {
          // A second ELSE finds an Else entry on the stack and fails here.
          if (blocks.empty() || blocks.back().kind != Statement::Kind::If) return fail(ln, "ELSE without IF");
          in.op = Instruction::Op::Jump;
          p.code.push_back(in);
          p.code[blocks.back().instruction].jump = static_cast<int>(p.code.size());
          // The Else entry replaces the If entry, so the closing ENDIF patches the Jump over the
          // else part.
          blocks.back() = {Statement::Kind::Else, p.code.size() - 1, ln};
          break;
        }
        case Statement::Kind::EndIf:
          // ENDIF closes either an If entry or an Else entry.
          if (blocks.empty() || blocks.back().kind == Statement::Kind::While)
            return fail(ln, "ENDIF without IF");
          p.code[blocks.back().instruction].jump = static_cast<int>(p.code.size());
          blocks.pop_back();
          break;
        case Statement::Kind::EndWhile:
          if (blocks.empty() || blocks.back().kind != Statement::Kind::While) {
            return fail(ln, "ENDWHILE without WHILE");
          }
          in.op = Instruction::Op::EndWhile;
          in.jump = static_cast<int>(blocks.back().instruction);
          p.code.push_back(in);
          // A false condition lands just past the EndWhile and leaves the loop.
          p.code[blocks.back().instruction].jump = static_cast<int>(p.code.size());
          blocks.pop_back();
          break;
        case Statement::Kind::Command:
          in.op = Instruction::Op::Command;
          in.expression = static_cast<int>(p.commands.size());
          p.commands.push_back(st.text);
          p.code.push_back(in);
          break;
        case Statement::Kind::Enable:
        case Statement::Kind::Disable:
          in.op = st.kind == Statement::Kind::Enable ? Instruction::Op::Enable : Instruction::Op::Disable;
          in.plcMask = st.plcMask;
          p.code.push_back(in);
          break;
      }
    }
  }
  // The error names the innermost unclosed block, which is the one opened last.
  if (!blocks.empty()) {
    return fail(blocks.back().line,
                blocks.back().kind == Statement::Kind::While ? "WHILE without ENDWHILE" : "IF without ENDIF");
  }
  p.compiled = true;
  return 0;
}

void Programs::scan(MachineState& state) {
  // PLCs are scanned in order 0 to 31. A variable or enable change that one PLC makes is seen by
  // higher-numbered PLCs in the same scan and by lower-numbered ones on the next scan.
  for (int n = 0; n < kPlcCount; ++n) scanOne(state, n);
}

void Programs::scanOne(MachineState& state, int n) {
  const auto i5 = saturatingCast<long long>(state.variables.i[5]);
  // For example, I5=2 runs PLCs 1..31 but not PLC 0.
  if (n == 0 ? !(i5 & 1) : !(i5 & 2)) return;
  const Plc& p = plc(n);
  if (!p.enabled || !p.compiled || p.code.empty()) return;
  if (m_open.kind == BufferId::Kind::Plc && m_open.number == n) return;  // being edited
  run(state, n);
}

// Runs from the saved pc until one of four things happens. The program reaches its end (pc becomes
// 0), an EndWhile yields, the PLC disables itself, or kScanBudget instructions are used up; in the
// last case pc stays where it is and the next scan resumes there.
void Programs::run(MachineState& state, int n) {
  Plc& p = plc(n);
  for (int budget = kScanBudget; budget > 0; --budget) {
    if (p.pc >= p.code.size()) {
      p.pc = 0;  // the end of the program ends this scan
      return;
    }
    const Instruction& in = p.code[p.pc];
    switch (in.op) {
      case Instruction::Op::Assign:
        writeVariable(state, in.target,
                      p.expressions[static_cast<std::size_t>(in.expression)].evaluate(state));
        ++p.pc;
        break;
      case Instruction::Op::JumpIfFalse:
        // Any nonzero condition value counts as true.
        p.pc = p.expressions[static_cast<std::size_t>(in.expression)].evaluate(state) != 0.0
                   ? p.pc + 1
                   : static_cast<std::size_t>(in.jump);
        break;
      case Instruction::Op::Jump:
        p.pc = static_cast<std::size_t>(in.jump);
        break;
      case Instruction::Op::EndWhile:
        p.pc = static_cast<std::size_t>(in.jump);  // test the condition again on the next scan
        return;
      case Instruction::Op::Enable: {
        const std::uint32_t mask = in.plcMask;
        ++p.pc;
        enable(mask);
        break;
      }
      case Instruction::Op::Command:
        // A command beyond the pending limit is dropped, but the program still moves on.
        if (m_commands.size() < kMaxPendingCommands) {
          m_commands.push_back(p.commands[static_cast<std::size_t>(in.expression)]);
        }
        ++p.pc;
        break;
      case Instruction::Op::Disable:
        ++p.pc;
        // A PLC disabled here that is numbered higher than n is skipped later in this scan,
        // because scanOne checks enabled.
        disable(in.plcMask);
        if (in.plcMask & (1u << n)) {  // a PLC that disables itself stops here
          p.pc = 0;
          return;
        }
        break;
    }
  }
}

}  // namespace kelvane::sim
