#pragma once
// Turns one command line into the list of commands it holds. The whole line is parsed before anything runs,
// so a malformed line changes nothing, not even the valid commands before the fault.

#include <cstdint>
#include <string>
#include <vector>

#include "expression.h"
#include "machine_state.h"
#include "programs.h"
#include "statement.h"

namespace kelvane::sim {

constexpr std::size_t kMaxLineLength = 255;

struct Command {
  enum class Type : std::uint8_t {
    Query,                // I130, I136..139
    Assign,               // I130=..., I136..139=0
    Define,               // M171->X:$41,0,24,S
    DefinitionQuery,      // M171->
    SelectMotor,          // #1
    MotorQueryAddressed,  // # alone
    Motor,                // O, K, J/, J+, J-, J=, HM, HMZ, P, F, V on the addressed motor
    Feed,                 // % and %100
    Version,
    Date,
    Save,
    Reset,         // $$$
    FactoryReset,  // $$$***
    MemoryRead,    // RX / RY
    MemoryWrite,   // WX / WY
    EnablePlc,
    DisablePlc,
    Open,
    Clear,
    Close,
    ProgramLine,  // statements for the open PLC
    ProgramText,  // text for the open motion program
    List,         // LIST PLC n / LIST PROG n
    Gather,       // DEF GAT, GAT, ENDG, END GAT, DEL GAT, DEL TRACE, LIST GAT ...
    Control,      // a control character sent alone
  };
  enum class MotorOp : std::uint8_t {
    Open,
    Kill,
    Close,
    JogPlus,
    JogMinus,
    JogTo,
    Home,
    HomeZero,
    Position,
    FollowingError,
    Velocity
  };
  enum class GatherOp : std::uint8_t { Define, Start, End, Delete, DeleteTrace, List };

  Type type = Type::Query;
  VarRef var;
  int last = 0;  // last index of a range (= var.index for one variable)
  Expression expression;
  MDefinition definition;
  int motor = 0;
  MotorOp motorOp = MotorOp::Kill;
  GatherOp gatherOp = GatherOp::Define;
  bool hasValue = false;
  double value = 0.0;
  MemorySpace space = MemorySpace::X;
  int address = 0;
  int count = 1;
  std::vector<std::int64_t> words;
  std::uint32_t plcMask = 0;
  BufferId buffer;
  ProgramLine line;
  std::string text;
  char control = 0;
};

// What the parse needs to know about the controller and leaves changed for the rest of the line.
struct ParseState {
  BufferId openBuffer;
  int addressedMotor = 1;
};

struct ParseResult {
  std::vector<Command> commands;
  int error = 0;
};

ParseResult parseLine(std::string_view line, ParseState& state);

}  // namespace kelvane::sim
