#pragma once
// The controller's error numbers, answered on the wire as BEL "ERRnnn" CR (docs/command-language.md).

namespace kelvane::sim::error {

constexpr int kNone = 0;
constexpr int kNotAllowed = 1;        // the command is not allowed in this state (e.g. a buffer is open)
constexpr int kSyntax = 3;            // unknown command, bad syntax, unbalanced parentheses, stray characters
constexpr int kOutOfRange = 5;        // variable number, motor, address, program number or value out of range
constexpr int kLineTooLong = 6;       // the line exceeds the controller's line length
constexpr int kProgramStructure = 8;  // IF/ELSE/ENDIF or WHILE/ENDWHILE do not match when the buffer closes
constexpr int kProgramMemoryFull = 9;  // the line would not fit in program memory (all buffers together)
constexpr int kFile = 10;              // SAVE could not write its file
constexpr int kMotorRefused = 11;      // the motor refused the command (e.g. not activated)

}  // namespace kelvane::sim::error
