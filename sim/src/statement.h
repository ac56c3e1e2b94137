#pragma once
// One statement of a PLC program as downloaded into an open buffer, parsed when its line arrives so that a
// bad line is refused at once, and compiled with the others when the buffer closes.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "expression.h"
#include "scanner.h"

namespace kelvane::sim {

struct Statement {
  enum class Kind : std::uint8_t { Assign, If, Else, EndIf, While, EndWhile, Enable, Disable, Command };
  Kind kind = Kind::Assign;
  VarRef target;              // Assign
  Expression expression;      // Assign: the value; If / While: the condition
  std::uint32_t plcMask = 0;  // Enable / Disable: bit n = PLC n
  std::string text;           // Command: the online command line CMD "..." sends
};

// Parses one statement at the scanner's position. Returns nothing without consuming when the text there is
// not a statement (the caller may know it as a buffer command such as CLOSE); sets error when it is a
// malformed one.
std::optional<Statement> parseStatement(Scanner& scanner, int& error);

// "PLC 3", "PLC 1,2,5", "PLC 1..4" after ENABLE / DISABLE: the set of PLC numbers as a bit mask.
std::optional<std::uint32_t> parsePlcList(Scanner& scanner, int& error);

}  // namespace kelvane::sim
