/*
 * Turns one line of host text into a list of Commands. How the line is read depends on which
 * buffer the ParseState says is open: online commands when none is, parsed ProgramLines for an
 * open PLC buffer, and raw text for an open motion program buffer. LineParser works on a copy of
 * the state, and OPEN, CLOSE, $$$ and #n change that copy as they are parsed. parseLine writes the
 * copy back only when the whole line parsed, so a line with an error yields no commands and leaves
 * the state unchanged. Only the first error code is kept.
 */
#include "command_parser.h"

#include "errors.h"
#include "scanner.h"

namespace kelvane::sim {

namespace {

// Highest X/Y address that memory commands and M-variable definitions accept; ranges that would
// run past it are refused too.
constexpr std::int64_t kMaxAddress = 0xFFFF;

// A one-use parser for one line. The constructor binds a scanner to the text and a reference to
// the working state, and run() moves the result out, so it is called once.
class LineParser {
 public:
  LineParser(std::string_view line, ParseState& state) : m_s(line), m_state(state) {}

  // Picks the sub-parser on each pass from the state as it stands then, so an OPEN earlier on the
  // line makes the rest of the line program text. Each sub-parser must consume input or fail, or
  // this loop would not end.
  ParseResult run() {
    while (!m_s.atEnd()) {
      const bool ok = m_state.openBuffer.kind == BufferId::Kind::None  ? online()
                      : m_state.openBuffer.kind == BufferId::Kind::Plc ? plcText()
                                                                       : motionText();
      if (!ok) {
        // A sub-parser that returned false without calling fail() still yields a syntax error. The
        // commands already added are dropped, so nothing from a failed line runs.
        if (m_result.error == 0) m_result.error = error::kSyntax;
        m_result.commands.clear();
        return std::move(m_result);
      }
    }
    return std::move(m_result);
  }

 private:
  // Keeps the first code only, so an inner kOutOfRange is not overwritten by an outer failure. It
  // always returns false, so callers can write return fail(…).
  bool fail(int code) {
    if (m_result.error == 0) m_result.error = code;
    return false;
  }
  // The returned reference points into the vector and is valid only until the next command is
  // added.
  Command& add(Command::Type type) {
    m_result.commands.emplace_back();
    m_result.commands.back().type = type;
    return m_result.commands.back();
  }

  // Words that work whether or not a buffer is open.
  bool bufferControl() {
    // CLOSE is accepted even with nothing open and always clears the open buffer; CLEAR needs an
    // open buffer and otherwise gives kNotAllowed.
    if (m_s.acceptWord("CLOSE") || m_s.acceptWord("CLS")) {
      add(Command::Type::Close);
      m_state.openBuffer = {};
      return true;
    }
    if (m_s.acceptWord("CLEAR") || m_s.acceptWord("CLR")) {
      if (m_state.openBuffer.kind == BufferId::Kind::None) return fail(error::kNotAllowed);
      add(Command::Type::Clear);
      return true;
    }
    return false;
  }

  // $$$ acts whether or not a buffer is open (closing it): a host can always get the controller back.
  bool reset() {
    // $$$*** becomes FactoryReset and $$$ a plain Reset; either way the open buffer is closed in
    // the working state.
    const bool factory = m_s.acceptWord("$$$***");
    if (!factory && !m_s.acceptWord("$$$")) return false;
    add(factory ? Command::Type::FactoryReset : Command::Type::Reset);
    m_state.openBuffer = {};
    return true;
  }

  // Gathers consecutive statements into one ProgramLine, stopping at the end of the line or at the
  // first word that is not a statement. The stored text runs from the first statement to the end
  // of the last one parsed, with leading blanks removed.
  bool plcText() {
    if (reset()) return true;
    const std::size_t start = m_s.position();
    int err = 0;
    ProgramLine line;
    std::size_t end = start;
    for (;;) {
      m_s.skipBlanks();
      const std::size_t before = m_s.position();
      if (m_s.atEnd()) break;
      auto st = parseStatement(m_s, err);
      // No statement with err still 0 means "not a statement here": the scanner is rewound so the
      // word can be tried as a buffer word. A nonzero err is a real error.
      if (!st) {
        if (err) return fail(err);
        m_s.setPosition(before);
        break;
      }
      line.statements.push_back(std::move(*st));
      end = m_s.position();
    }
    // Any word that stopped the statements is handled on the next pass of run(), where it may be a
    // buffer word such as CLOSE.
    if (!line.statements.empty()) {
      std::string_view text = m_s.text().substr(start, end - start);
      while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
      line.text = std::string(text);
      add(Command::Type::ProgramLine).line = std::move(line);
      return true;
    }
    if (bufferControl()) return true;
    // OPEN while a PLC buffer is open is refused as not allowed rather than as a syntax error.
    if (m_s.acceptWord("OPEN")) return fail(error::kNotAllowed);
    return fail(error::kSyntax);
  }

  // Motion program text is not parsed: words are copied through up to CLOSE, CLS, CLEAR or CLR.
  // The stored text ends after the last copied word, so blanks before a buffer word are dropped.
  bool motionText() {
    if (reset() || bufferControl()) return true;
    // Motion programs are kept as text, up to a buffer word (CLOSE, CLEAR) that ends or empties the buffer.
    m_s.skipBlanks();
    const std::size_t start = m_s.position();
    std::size_t end = start;
    while (!m_s.atEnd()) {
      const std::size_t word = m_s.position();
      if (m_s.acceptWord("CLOSE") || m_s.acceptWord("CLS") || m_s.acceptWord("CLEAR") ||
          m_s.acceptWord("CLR")) {
        // Rewound so the buffer word is read again on the next pass of run() and handled by
        // bufferControl.
        m_s.setPosition(word);
        break;
      }
      std::size_t pos = word;
      while (pos < m_s.text().size() && !isBlank(m_s.text()[pos])) ++pos;
      m_s.setPosition(pos);
      end = pos;
    }
    add(Command::Type::ProgramText).text = std::string(m_s.text().substr(start, end - start));
    return true;
  }

  // A variable reference is tried before letters are treated as keywords, so names such as I10 or
  // M1 become variables. A partial variable that sets err is an error, not a fallback to keywords.
  bool online() {
    if (reset()) return true;
    int err = 0;
    if (const auto var = parseVariable(m_s, err)) return variable(*var);
    if (err) return fail(err);
    const char c = m_s.peek();
    if (c == '#') return motorSelect();
    if (c == '%') return feed();
    if (isLetter(c)) return keyword();
    return fail(error::kSyntax);
  }

  // Handles a query, a range "I10..20", an assignment "=expr" and, for M-variables only, "->"
  // definitions. The range end must be below kVariableCount and not below the start; without a
  // range, cmd.last equals the index.
  bool variable(VarRef var) {
    Command cmd;
    cmd.var = var;
    cmd.last = var.index;
    if (m_s.acceptRaw('.')) {
      if (!m_s.acceptRaw('.')) return fail(error::kSyntax);
      const auto last = m_s.integer();
      if (!last) return fail(error::kSyntax);
      if (*last >= kVariableCount || *last < var.index) return fail(error::kOutOfRange);
      cmd.last = static_cast<int>(*last);
    }
    if (m_s.accept('=')) {
      int err = 0;
      auto value = parseExpression(m_s, false, err);
      if (!value) return fail(err ? err : error::kSyntax);
      cmd.type = Command::Type::Assign;
      cmd.expression = std::move(*value);
      // The check also covers a range that includes I10, using the same expression.
      if (var.kind == VarKind::I && !validIAssignment(cmd)) return fail(error::kOutOfRange);
    } else if (var.kind == VarKind::M && m_s.acceptWord("->")) {
      return definition(std::move(cmd));
    } else {
      cmd.type = Command::Type::Query;
    }
    m_result.commands.push_back(std::move(cmd));
    return true;
  }

  // I10 sets the servo clock: a value that would stop it or run it beyond one cycle per ms is refused.
  static bool validIAssignment(const Command& cmd) {
    // Only a range that includes I10 is checked: I11..20 and I5..9 pass untouched.
    if (cmd.var.index > 10 || cmd.last < 10) return true;
    const auto& steps = cmd.expression.m_steps;
    // Only a single constant can be judged at parse time: 1000 up to but not including 8388608
    // passes. So I10=999 is refused here, while an expression such as I10=P1 is accepted and
    // checked when it runs.
    if (steps.size() == 1 && steps[0].op == Expression::Op::Const) {
      return steps[0].value >= 1000 && steps[0].value < 8388608;
    }
    return true;  // checked again when it runs
  }

  // Only a single M-variable can be defined, not a range. With nothing after "->", or a character
  // that starts no definition, the line queries the current definition. "*" clears the definition,
  // TWR: takes an address and a channel, D takes an address only, and X or Y take an address and
  // then a field spec.
  bool definition(Command cmd) {
    if (cmd.last != cmd.var.index) return fail(error::kSyntax);
    MDefinition def;
    const char c = m_s.peek();
    if (m_s.atEnd() || !(c == '*' || c == 'X' || c == 'Y' || c == 'D' || c == 'T')) {
      cmd.type = Command::Type::DefinitionQuery;
      m_result.commands.push_back(std::move(cmd));
      return true;
    }
    if (m_s.accept('*')) {
      def.kind = MDefinition::Kind::None;
    } else if (m_s.acceptWord("TWR")) {
      if (!m_s.accept(':')) return fail(error::kSyntax);
      const auto a = m_s.integer();
      if (!a || !m_s.accept(',')) return fail(error::kSyntax);
      const auto b = m_s.integer();
      if (!b) return fail(error::kSyntax);
      // The TWR address may be at most kMaxAddress and the channel at most 255.
      if (*a > kMaxAddress || *b > 255) return fail(error::kOutOfRange);
      def.kind = MDefinition::Kind::Twr;
      def.twrAddress = static_cast<int>(*a);
      def.twrChannel = static_cast<int>(*b);
    } else {
      // The space letter is taken raw, right before the colon.
      const char space = m_s.peek();
      m_s.acceptRaw(space);
      if (!m_s.accept(':')) return fail(error::kSyntax);
      const auto address = m_s.integer();
      if (!address) return fail(error::kSyntax);
      if (*address > kMaxAddress) return fail(error::kOutOfRange);
      def.address = static_cast<int>(*address);
      if (space == 'D') {
        def.kind = MDefinition::Kind::D;
      } else {
        def.kind = space == 'X' ? MDefinition::Kind::X : MDefinition::Kind::Y;
        if (!fieldSpec(def)) return false;
      }
    }
    cmd.type = Command::Type::Define;
    cmd.definition = def;
    m_result.commands.push_back(std::move(cmd));
    return true;
  }

  // ",bit" | ",24[,S|U]" | ",offset,width[,S|U]" (nothing: the whole word, unsigned).
  bool fieldSpec(MDefinition& def) {
    std::vector<long long> numbers;
    bool sign = false;
    bool isSigned = false;
    while (m_s.accept(',')) {
      if (m_s.acceptWord("S") || m_s.acceptWord("U")) {
        // The letter just consumed decides signedness; upper() lets lower case count.
        isSigned = upper(m_s.text()[m_s.position() - 1]) == 'S';
        sign = true;
        break;
      }
      const auto n = m_s.integer();
      // A third number is a syntax error.
      if (!n || numbers.size() == 2) return fail(error::kSyntax);
      numbers.push_back(*n);
    }
    def.isSigned = isSigned;
    if (numbers.empty() || (numbers.size() == 1 && numbers[0] == 24)) {
      def.form = MDefinition::Form::Word;
      def.offset = 0;
      def.width = 24;
      return true;
    }
    if (numbers.size() == 1) {
      if (numbers[0] > 23 || sign) return fail(error::kOutOfRange);
      def.form = MDefinition::Form::Bit;
      def.offset = static_cast<int>(numbers[0]);
      def.width = 1;
      return true;
    }
    if (numbers[1] < 1 || numbers[0] + numbers[1] > 24) return fail(error::kOutOfRange);
    def.form = MDefinition::Form::Field;
    def.offset = static_cast<int>(numbers[0]);
    def.width = static_cast<int>(numbers[1]);
    return true;
  }

  // A bare # queries the addressed motor. #n, with n from 1 to kMotorCount, changes the addressed
  // motor in the working state, and later commands on the line and later lines use it.
  bool motorSelect() {
    m_s.accept('#');
    if (!isDigit(m_s.peekAt(0))) return add(Command::Type::MotorQueryAddressed), true;
    const auto n = m_s.integer();
    if (!n || *n < 1 || *n > kMotorCount) return fail(error::kOutOfRange);
    m_state.addressedMotor = static_cast<int>(*n);
    add(Command::Type::SelectMotor).motor = m_state.addressedMotor;
    return true;
  }

  // Each motor command takes the motor addressed when it is parsed, so a #n earlier on the line
  // decides which motor it acts on.
  bool motorCommand(Command::MotorOp op) {
    Command& cmd = add(Command::Type::Motor);
    cmd.motor = m_state.addressedMotor;
    cmd.motorOp = op;
    return true;
  }

  // Accepts one optional leading + or - and applies the sign itself to the scanner's number.
  bool signedNumber(double& value) {
    const bool negative = m_s.accept('-');
    if (!negative) m_s.accept('+');
    const auto n = m_s.number();
    if (!n) return false;
    value = negative ? -*n : *n;
    return true;
  }

  // O takes a percentage from -100 to 100 inclusive. J= records a target only when a digit or sign
  // follows, setting hasValue. J with none of /, +, - or = is a syntax error.
  bool motor() {
    if (m_s.acceptWord("HMZ")) return motorCommand(Command::MotorOp::HomeZero);
    if (m_s.acceptWord("HM")) return motorCommand(Command::MotorOp::Home);
    if (m_s.acceptWord("K")) return motorCommand(Command::MotorOp::Kill);
    if (m_s.acceptWord("P")) return motorCommand(Command::MotorOp::Position);
    if (m_s.acceptWord("F")) return motorCommand(Command::MotorOp::FollowingError);
    if (m_s.acceptWord("V")) return motorCommand(Command::MotorOp::Velocity);
    if (m_s.acceptWord("O")) {
      double value;
      if (!signedNumber(value)) return fail(error::kSyntax);
      if (value < -100.0 || value > 100.0) return fail(error::kOutOfRange);
      motorCommand(Command::MotorOp::Open);
      m_result.commands.back().value = value;
      return true;
    }
    if (m_s.acceptWord("J")) {
      if (m_s.acceptRaw('/')) return motorCommand(Command::MotorOp::Close);
      if (m_s.acceptRaw('+')) return motorCommand(Command::MotorOp::JogPlus);
      if (m_s.acceptRaw('-')) return motorCommand(Command::MotorOp::JogMinus);
      if (m_s.acceptRaw('=')) {
        motorCommand(Command::MotorOp::JogTo);
        Command& cmd = m_result.commands.back();
        if (m_s.lookingAtDigit() || m_s.peek() == '-' || m_s.peek() == '+') {
          if (!signedNumber(cmd.value)) return fail(error::kSyntax);
          cmd.hasValue = true;
        }
        return true;
      }
    }
    return fail(error::kSyntax);
  }

  // A value is read only when a digit follows the %. Without one, the command queries; with one,
  // it may be up to 32767.
  bool feed() {
    m_s.accept('%');
    Command& cmd = add(Command::Type::Feed);
    if (m_s.lookingAtDigit()) {
      const auto n = m_s.number();
      if (!n) return fail(error::kSyntax);
      if (*n > 32767.0) return fail(error::kOutOfRange);
      cmd.hasValue = true;
      cmd.value = *n;
    }
    return true;
  }

  // RX and RY take an address and an optional count from 1 to 64 that must stay within
  // kMaxAddress: 65530,6 ends at 65535 and passes, 65530,7 fails. WX and WY need at least one
  // value, and the values must also end at or below the top address.
  bool memoryAccess(bool write, MemorySpace space) {
    m_s.acceptRaw(':');
    const auto address = m_s.integer();
    if (!address) return fail(error::kSyntax);
    if (*address > kMaxAddress) return fail(error::kOutOfRange);
    Command& cmd = add(write ? Command::Type::MemoryWrite : Command::Type::MemoryRead);
    cmd.space = space;
    cmd.address = static_cast<int>(*address);
    if (!write) {
      if (m_s.accept(',')) {
        const auto count = m_s.integer();
        if (!count) return fail(error::kSyntax);
        if (*count < 1 || *count > 64 || *address + *count - 1 > kMaxAddress) return fail(error::kOutOfRange);
        m_result.commands.back().count = static_cast<int>(*count);
      }
      return true;
    }
    std::vector<std::int64_t> words;
    while (m_s.accept(',')) {
      double value;
      if (!signedNumber(value)) return fail(error::kSyntax);
      if (value < -8388608.0 || value > 16777215.0 ||
          value != static_cast<double>(static_cast<std::int64_t>(value))) {
        return fail(error::kOutOfRange);
      }
      words.push_back(static_cast<std::int64_t>(value));
    }
    if (words.empty()) return fail(error::kSyntax);
    if (*address + static_cast<long long>(words.size()) - 1 > kMaxAddress) return fail(error::kOutOfRange);
    m_result.commands.back().words = std::move(words);
    return true;
  }

  // PLC numbers run from 0 to kPlcCount-1 and motion programs from 1 to kMaxMotionProgram.
  bool programId(BufferId& id) {
    if (m_s.acceptWord("PLC")) {
      id.kind = BufferId::Kind::Plc;
    } else if (m_s.acceptWord("PROGRAM") || m_s.acceptWord("PROG")) {
      id.kind = BufferId::Kind::Motion;
    } else {
      return fail(error::kSyntax);
    }
    const auto n = m_s.integer();
    if (!n) return fail(error::kSyntax);
    const long long limit = id.kind == BufferId::Kind::Plc ? kPlcCount - 1 : kMaxMotionProgram;
    if (*n > limit || (id.kind == BufferId::Kind::Motion && *n < 1)) return fail(error::kOutOfRange);
    id.number = static_cast<int>(*n);
    return true;
  }

  bool gather(Command::GatherOp op) {
    add(Command::Type::Gather).gatherOp = op;
    return true;
  }

  // Keywords are tried in order, and anything unmatched falls through to motor().
  bool keyword() {
    if (bufferControl()) return true;
    if (m_s.acceptWord("OPEN")) {
      BufferId id;
      if (!programId(id)) return false;
      add(Command::Type::Open).buffer = id;
      // Setting the open buffer makes run() read the rest of this line, and later lines, as
      // program text.
      m_state.openBuffer = id;
      return true;
    }
    if (m_s.acceptWord("ENABLE") || m_s.acceptWord("ENA")) return plcList(Command::Type::EnablePlc);
    if (m_s.acceptWord("DISABLE") || m_s.acceptWord("DIS")) return plcList(Command::Type::DisablePlc);
    if (m_s.acceptWord("ENDGATHER") || m_s.acceptWord("ENDG")) return gather(Command::GatherOp::End);
    if (m_s.acceptWord("END")) {
      // END must be followed by GATHER or GAT; END alone is a syntax error.
      if (m_s.acceptWord("GATHER") || m_s.acceptWord("GAT")) return gather(Command::GatherOp::End);
      return fail(error::kSyntax);
    }
    if (m_s.acceptWord("DELETE") || m_s.acceptWord("DEL")) {
      if (m_s.acceptWord("GATHER") || m_s.acceptWord("GAT")) return gather(Command::GatherOp::Delete);
      if (m_s.acceptWord("TRACE")) return gather(Command::GatherOp::DeleteTrace);
      return fail(error::kSyntax);
    }
    if (m_s.acceptWord("DEFINE") || m_s.acceptWord("DEF")) {
      if (m_s.acceptWord("GATHER") || m_s.acceptWord("GAT")) return gather(Command::GatherOp::Define);
      return fail(error::kSyntax);
    }
    if (m_s.acceptWord("GATHER") || m_s.acceptWord("GAT")) return gather(Command::GatherOp::Start);
    if (m_s.acceptWord("LIST")) return list();
    if (m_s.acceptWord("SAVE")) return add(Command::Type::Save), true;
    if (m_s.acceptWord("VERSION") || m_s.acceptWord("VER")) return add(Command::Type::Version), true;
    if (m_s.acceptWord("DATE")) return add(Command::Type::Date), true;
    if (m_s.acceptWord("RX")) return memoryAccess(false, MemorySpace::X);
    if (m_s.acceptWord("RY")) return memoryAccess(false, MemorySpace::Y);
    if (m_s.acceptWord("WX")) return memoryAccess(true, MemorySpace::X);
    if (m_s.acceptWord("WY")) return memoryAccess(true, MemorySpace::Y);
    return motor();
  }

  // parsePlcList yields a mask of the PLCs named; no mask with err still 0 is reported as a syntax
  // error.
  bool plcList(Command::Type type) {
    int err = 0;
    const auto mask = parsePlcList(m_s, err);
    if (!mask) return fail(err ? err : error::kSyntax);
    add(type).plcMask = *mask;
    return true;
  }

  // LIST GATHER copies the rest of the line as its arguments; otherwise LIST needs a PLC or
  // PROGRAM id, checked as for OPEN.
  bool list() {
    if (m_s.acceptWord("GATHER") || m_s.acceptWord("GAT")) {
      Command& cmd = add(Command::Type::Gather);
      cmd.gatherOp = Command::GatherOp::List;
      cmd.text = std::string(m_s.rest());  // the upload's own arguments, passed through
      return true;
    }
    BufferId id;
    if (!programId(id)) return false;
    add(Command::Type::List).buffer = id;
    return true;
  }

  // m_state refers to parseLine's working copy, not the caller's state.
  Scanner m_s;
  ParseState& m_state;
  ParseResult m_result;
};

}  // namespace

// Parses against a copy of the state and commits the copy only on success, so after a failed line
// the open buffer and addressed motor stay as they were and no commands are returned.
ParseResult parseLine(std::string_view line, ParseState& state) {
  ParseState working = state;
  ParseResult result = LineParser(line, working).run();
  if (result.error == 0) state = working;
  return result;
}

}  // namespace kelvane::sim
