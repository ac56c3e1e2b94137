#pragma once
// Arithmetic and conditions of the command language, compiled once into a flat postfix program so that a PLC
// scan evaluates them without parsing or allocating.

#include <cstdint>
#include <optional>
#include <vector>

#include "machine_state.h"
#include "scanner.h"

namespace kelvane::sim {

enum class VarKind : std::uint8_t { I, P, M };

struct VarRef {
  VarKind kind = VarKind::P;
  int index = 0;
  bool operator==(const VarRef&) const = default;
};

char varLetter(VarKind kind);
double readVariable(const MachineState& state, VarRef ref);
void writeVariable(MachineState& state, VarRef ref, double value);

class Expression {
 public:
  enum class Op : std::uint8_t {
    Const,
    LoadI,
    LoadP,
    LoadM,
    Neg,
    Add,
    Sub,
    Mul,
    Div,
    Mod,
    Eq,
    Ne,
    Lt,
    Gt,
    Le,
    Ge,
    And,
    Or,
    Abs,
    Int,
    Sqrt,
    Sin,
    Cos,
    Tan,
    Asin,
    Acos,
    Atan,
    Atan2,
    Ln,
    Exp,
  };
  struct Step {
    Op op;
    int index = 0;
    double value = 0.0;
  };
  static constexpr int kMaxDepth = 32;

  double evaluate(const MachineState& state) const;
  bool empty() const { return m_steps.empty(); }

  std::vector<Step> m_steps;
};

// Parses an expression at the scanner's position. In a condition "=" compares and AND / OR join comparisons;
// in a value the expression ends at the first blank-separated word that is not an operator. On failure the
// error number is set (error.h) and nothing is returned.
std::optional<Expression> parseExpression(Scanner& scanner, bool condition, int& error);

// "I130", "p5", "M171": a variable reference at the scanner's position (letter then digits, no blank
// between). Returns nothing without consuming when the text is not a variable; sets error when the number is
// out of range.
std::optional<VarRef> parseVariable(Scanner& scanner, int& error);

}  // namespace kelvane::sim
