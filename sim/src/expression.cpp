/*
 * Reads and writes I, P and M variables, and compiles expression text into a postfix list of steps
 * that evaluate replays. A recursive-descent Parser emits each operator after its operands. In
 * condition mode it adds comparisons and AND/OR above the arithmetic levels. While emitting, it
 * tracks the run-time stack depth and the recursion nesting, and rejects with kOutOfRange anything
 * deeper than Expression::kMaxDepth. Because of that check, evaluate can use a fixed stack without
 * bounds checks. Evaluation turns division by zero, out-of-domain inputs and non-finite results
 * into 0, and its trigonometry follows I15.
 */
#include "expression.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "errors.h"

namespace kelvane::sim {

// '?' comes back only for a VarKind value outside the three enumerators.
char varLetter(VarKind kind) {
  switch (kind) {
    case VarKind::I:
      return 'I';
    case VarKind::P:
      return 'P';
    case VarKind::M:
      return 'M';
  }
  return '?';
}

// The index is used unchecked here; parseVariable only yields indices below kVariableCount.
double readVariable(const MachineState& state, VarRef ref) {
  switch (ref.kind) {
    case VarKind::I:
      return state.variables.i[ref.index];
    case VarKind::P:
      return state.variables.p[ref.index];
    case VarKind::M:
      return state.readM(ref.index);
  }
  return 0.0;
}

void writeVariable(MachineState& state, VarRef ref, double value) {
  // NaN and infinities are stored as 0, so no register ever holds a non-finite value.
  if (!std::isfinite(value)) value = 0.0;
  switch (ref.kind) {
    case VarKind::I:
      state.variables.i[ref.index] = value;
      return;
    case VarKind::P:
      state.variables.p[ref.index] = value;
      return;
    case VarKind::M:
      state.writeM(ref.index, value);
      return;
  }
}

// Returns nullopt with error untouched when the text is not I, P or M followed by a digit, so
// callers can try other forms; for example, "PLC" is not a variable. A number that fails or
// reaches kVariableCount sets kOutOfRange and rewinds to the letter. "P12" gives {P, 12}.
std::optional<VarRef> parseVariable(Scanner& scanner, int& error) {
  scanner.skipBlanks();
  const char letter = scanner.peekAt(0);
  if ((letter != 'I' && letter != 'P' && letter != 'M') || !isDigit(scanner.peekAt(1))) return std::nullopt;
  const std::size_t start = scanner.position();
  scanner.setPosition(start + 1);
  const auto number = scanner.integer();
  if (!number || *number >= kVariableCount) {
    error = error::kOutOfRange;
    scanner.setPosition(start);
    return std::nullopt;
  }
  const VarKind kind = letter == 'I' ? VarKind::I : letter == 'P' ? VarKind::P : VarKind::M;
  return VarRef{kind, static_cast<int>(*number)};
}

namespace {

// Trigonometry follows I15: 0 = degrees (the default), 1 = radians.
double toRadians(const MachineState& s, double a) {
  // Any I15 other than exactly 0 counts as radians.
  return s.variables.i[15] == 0.0 ? a * std::numbers::pi / 180.0 : a;
}
double fromRadians(const MachineState& s, double a) {
  return s.variables.i[15] == 0.0 ? a * 180.0 / std::numbers::pi : a;
}

struct Function {
  const char* name;
  Expression::Op op;
  int arguments;
};

// Longest names first: the scanner matches prefixes.
constexpr Function kFunctions[] = {
    {"ATAN2", Expression::Op::Atan2, 2}, {"ASIN", Expression::Op::Asin, 1}, {"ACOS", Expression::Op::Acos, 1},
    {"ATAN", Expression::Op::Atan, 1},   {"SQRT", Expression::Op::Sqrt, 1}, {"ABS", Expression::Op::Abs, 1},
    {"INT", Expression::Op::Int, 1},     {"SIN", Expression::Op::Sin, 1},   {"COS", Expression::Op::Cos, 1},
    {"TAN", Expression::Op::Tan, 1},     {"EXP", Expression::Op::Exp, 1},   {"LN", Expression::Op::Ln, 1},
};

class Parser {
 public:
  Parser(Scanner& scanner, bool condition, int& error)
      : m_s(scanner), m_condition(condition), m_error(error) {}

  std::optional<Expression> run() {
    // Condition mode starts at OR, the loosest level, while a plain expression starts at + and -.
    if (!(m_condition ? orExpr() : addExpr())) return fail();
    if (m_maxDepth > Expression::kMaxDepth) {
      m_error = error::kOutOfRange;
      return std::nullopt;
    }
    return std::move(m_out);
  }

 private:
  // A more specific error already recorded, such as kOutOfRange from nest or parseVariable, is
  // kept.
  std::optional<Expression> fail() {
    if (m_error == 0) m_error = error::kSyntax;
    return std::nullopt;
  }
  // Const and Load steps push one value. Neg and the ops from Abs on, except Atan2, leave the
  // depth unchanged, and every other op pops one. For example, "1+2*3" emits Const Const Const Mul
  // Add at depths 1,2,3,2,1, so m_maxDepth is 3.
  void emit(Expression::Op op, int index = 0, double value = 0.0) {
    m_out.m_steps.push_back({op, index, value});
    const bool pushes = op == Expression::Op::Const || op == Expression::Op::LoadI ||
                        op == Expression::Op::LoadP || op == Expression::Op::LoadM;
    const bool unary =
        (op >= Expression::Op::Abs && op != Expression::Op::Atan2) || op == Expression::Op::Neg;
    if (pushes) {
      ++m_depth;
    } else if (!unary) {
      --m_depth;
    }
    if (m_depth > m_maxDepth) m_maxDepth = m_depth;
  }
  // Counts the live unary() frames, which every parenthesis and sign passes through. This bounds
  // the recursion for inputs such as many nested "(" or leading "-".
  bool nest() {
    if (++m_nesting <= Expression::kMaxDepth) return true;
    m_error = error::kOutOfRange;
    return false;
  }

  bool orExpr() {
    if (!andExpr()) return false;
    while (m_s.acceptWord("OR")) {
      if (!andExpr()) return false;
      emit(Expression::Op::Or);
    }
    return true;
  }
  bool andExpr() {
    if (!compare()) return false;
    while (m_s.acceptWord("AND")) {
      if (!compare()) return false;
      emit(Expression::Op::And);
    }
    return true;
  }
  // Only one comparison is taken per level. In "1<2<3", the trailing "<3" is left unread for the
  // caller.
  bool compare() {
    if (!addExpr()) return false;
    Expression::Op op;
    // The two-character forms are tried before the single '=', '<' and '>', so "<=" is not read as
    // '<' followed by '='.
    if (m_s.acceptWord("!=") || m_s.acceptWord("<>")) {
      op = Expression::Op::Ne;
    } else if (m_s.acceptWord("<=") || m_s.acceptWord("!>")) {
      op = Expression::Op::Le;
    } else if (m_s.acceptWord(">=") || m_s.acceptWord("!<")) {
      op = Expression::Op::Ge;
    } else if (m_s.accept('=')) {
      op = Expression::Op::Eq;
    } else if (m_s.accept('<')) {
      op = Expression::Op::Lt;
    } else if (m_s.accept('>')) {
      op = Expression::Op::Gt;
    } else {
      return true;
    }
    if (!addExpr()) return false;
    emit(op);
    return true;
  }
  bool addExpr() {
    if (!mulExpr()) return false;
    for (;;) {
      if (m_s.accept('+')) {
        if (!mulExpr()) return false;
        emit(Expression::Op::Add);
      } else if (m_s.accept('-')) {
        if (!mulExpr()) return false;
        emit(Expression::Op::Sub);
      } else {
        return true;
      }
    }
  }
  bool mulExpr() {
    if (!unary()) return false;
    for (;;) {
      Expression::Op op;
      if (m_s.accept('*')) {
        op = Expression::Op::Mul;
      } else if (m_s.accept('/')) {
        op = Expression::Op::Div;
      } else if (m_s.acceptRaw('%')) {  // only when joined: "P1=5 %100" is a modulo-free feed command
        op = Expression::Op::Mod;
      } else {
        return true;
      }
      if (!unary()) return false;
      emit(op);
    }
  }
  bool unary() {
    if (!nest()) return false;
    bool ok;
    // Unary plus emits nothing, while "--5" emits Const Neg Neg.
    if (m_s.accept('-')) {
      ok = unary();
      if (ok) emit(Expression::Op::Neg);
    } else if (m_s.accept('+')) {
      ok = unary();
    } else {
      ok = primary();
    }
    --m_nesting;
    return ok;
  }
  bool primary() {
    if (m_s.accept('(')) {
      if (!(m_condition ? orExpr() : addExpr())) return false;
      return m_s.accept(')');
    }
    if (m_s.lookingAtDigit()) {
      const auto value = m_s.number();
      if (!value) return false;
      emit(Expression::Op::Const, 0, *value);
      return true;
    }
    if (const auto var = parseVariable(m_s, m_error)) {
      const auto op = var->kind == VarKind::I   ? Expression::Op::LoadI
                      : var->kind == VarKind::P ? Expression::Op::LoadP
                                                : Expression::Op::LoadM;
      emit(op, var->index);
      return true;
    }
    // An out-of-range variable stops here instead of being retried as a function name.
    if (m_error) return false;
    for (const Function& f : kFunctions) {
      const std::size_t start = m_s.position();
      if (!m_s.acceptWord(f.name)) continue;
      // A name without '(' rewinds so later table entries can still match. If none does, primary
      // fails and run reports kSyntax.
      if (!m_s.accept('(')) {
        m_s.setPosition(start);
        continue;
      }
      // Arguments are parsed in the caller's mode, so conditions may appear inside functions.
      if (!(m_condition ? orExpr() : addExpr())) return false;
      if (f.arguments == 2) {
        if (!m_s.accept(',') || !(m_condition ? orExpr() : addExpr())) return false;
      }
      if (!m_s.accept(')')) return false;
      emit(f.op);
      return true;
    }
    return false;
  }

  Scanner& m_s;
  bool m_condition;
  int& m_error;
  Expression m_out;
  int m_depth = 0;
  int m_maxDepth = 0;
  int m_nesting = 0;
};

}  // namespace

std::optional<Expression> parseExpression(Scanner& scanner, bool condition, int& error) {
  return Parser(scanner, condition, error).run();
}

double Expression::evaluate(const MachineState& state) const {
  // kMaxDepth + 1 slots suffice, because run rejects any expression whose tracked depth exceeds
  // kMaxDepth.
  double stack[kMaxDepth + 1];
  int top = -1;
  for (const Step& step : m_steps) {
    switch (step.op) {
      case Op::Const:
        stack[++top] = step.value;
        break;
      case Op::LoadI:
        stack[++top] = state.variables.i[step.index];
        break;
      case Op::LoadP:
        stack[++top] = state.variables.p[step.index];
        break;
      case Op::LoadM:
        stack[++top] = state.readM(step.index);
        break;
      case Op::Neg:
        stack[top] = -stack[top];
        break;
      case Op::Add:
        stack[top - 1] += stack[top];
        --top;
        break;
      case Op::Sub:
        stack[top - 1] -= stack[top];
        --top;
        break;
      case Op::Mul:
        stack[top - 1] *= stack[top];
        --top;
        break;
      case Op::Div:  // a division by zero gives 0 rather than an infinity in a register
        stack[top - 1] = stack[top] == 0.0 ? 0.0 : stack[top - 1] / stack[top];
        --top;
        break;
      case Op::Mod:
        // A zero divisor gives 0. fmod keeps the dividend's sign, so -7 % 3 gives -1.
        stack[top - 1] = stack[top] == 0.0 ? 0.0 : std::fmod(stack[top - 1], stack[top]);
        --top;
        break;
      case Op::Eq:
        // Comparisons store 1.0 or 0.0, which AND and OR then treat as true or false.
        stack[top - 1] = stack[top - 1] == stack[top];
        --top;
        break;
      case Op::Ne:
        stack[top - 1] = stack[top - 1] != stack[top];
        --top;
        break;
      case Op::Lt:
        stack[top - 1] = stack[top - 1] < stack[top];
        --top;
        break;
      case Op::Gt:
        stack[top - 1] = stack[top - 1] > stack[top];
        --top;
        break;
      case Op::Le:
        stack[top - 1] = stack[top - 1] <= stack[top];
        --top;
        break;
      case Op::Ge:
        stack[top - 1] = stack[top - 1] >= stack[top];
        --top;
        break;
      case Op::And:
        // Any nonzero value is true. Both operands are always evaluated, because every step runs.
        stack[top - 1] = (stack[top - 1] != 0.0) && (stack[top] != 0.0);
        --top;
        break;
      case Op::Or:
        stack[top - 1] = (stack[top - 1] != 0.0) || (stack[top] != 0.0);
        --top;
        break;
      case Op::Abs:
        stack[top] = std::fabs(stack[top]);
        break;
      case Op::Int:
        // INT floors, so INT(-2.5) is -3.
        stack[top] = std::floor(stack[top]);
        break;
      case Op::Sqrt:
        // Negative inputs give 0 here, just as LN does for inputs of 0 or below.
        stack[top] = stack[top] < 0.0 ? 0.0 : std::sqrt(stack[top]);
        break;
      case Op::Sin:
        stack[top] = std::sin(toRadians(state, stack[top]));
        break;
      case Op::Cos:
        stack[top] = std::cos(toRadians(state, stack[top]));
        break;
      case Op::Tan:
        stack[top] = std::tan(toRadians(state, stack[top]));
        break;
      case Op::Asin:
        // Clamping keeps asin and acos in their domain, so ASIN(2) gives 90 with I15=0.
        stack[top] = fromRadians(state, std::asin(std::clamp(stack[top], -1.0, 1.0)));
        break;
      case Op::Acos:
        stack[top] = fromRadians(state, std::acos(std::clamp(stack[top], -1.0, 1.0)));
        break;
      case Op::Atan:
        stack[top] = fromRadians(state, std::atan(stack[top]));
        break;
      case Op::Atan2:
        // The first argument, pushed first, is y. ATAN2(1,-1) gives 135 with I15=0.
        stack[top - 1] = fromRadians(state, std::atan2(stack[top - 1], stack[top]));
        --top;
        break;
      case Op::Ln:
        stack[top] = stack[top] <= 0.0 ? 0.0 : std::log(stack[top]);
        break;
      case Op::Exp:
        stack[top] = std::exp(stack[top]);
        break;
    }
  }
  // An empty step list yields 0, and a non-finite result such as an EXP overflow also becomes 0.
  const double result = top >= 0 ? stack[top] : 0.0;
  return std::isfinite(result) ? result : 0.0;
}

}  // namespace kelvane::sim
