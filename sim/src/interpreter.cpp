// Runs the commands of one line against the controller's state and collects the reply.

#include <cmath>

#include "controller_impl.h"
#include "errors.h"
#include "factory.h"
#include "number_format.h"
#include "physics/saturating_cast.h"
#include "saved_setup.h"

namespace kelvane::sim {

namespace {

// Single control characters a host sends alone on a line; control() maps each to an action or a
// reply.
constexpr char kAbort = 1;
constexpr char kDisablePlcs = 4;
constexpr char kFollowingErrors = 6;
constexpr char kKillAll = 11;
constexpr char kPositions = 16;
constexpr char kClearOutput = 24;

// Tab is the one control character accepted; bytes 127 and above are refused too.
bool printable(std::string_view line) {
  for (const char c : line) {
    const auto u = static_cast<unsigned char>(c);
    if ((u < 32 && c != '\t') || u >= 127) return false;
  }
  return true;
}

Reply failure(int code) {
  Reply r;
  r.error = code;
  return r;
}

}  // namespace

Reply Controller::Impl::execute(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  Reply reply;
  // A lone control character is handled before the length and printable checks, which would refuse
  // it.
  if (line.size() == 1 && static_cast<unsigned char>(line[0]) < 32 && line[0] != '\t') {
    control(line[0], reply);
    return reply;
  }
  if (line.size() > kMaxLineLength) return failure(error::kLineTooLong);
  if (!printable(line)) return failure(error::kSyntax);
  // parseLine takes parseState by reference and can change it, so the buffer that was open before
  // this line is kept for the message.
  const BufferId openBefore = parseState.openBuffer;
  ParseResult parsed = parseLine(line, parseState);
  if (parsed.error) {
    Reply refused = failure(parsed.error);
    if (openBefore.kind == BufferId::Kind::Plc) {
      // A program line refused at download names where it would have gone, as the controller's editor does.
      const std::size_t next = programs.plc(openBefore.number).lines.size() + 1;
      refused.lines.push_back("PLC " + std::to_string(openBefore.number) + " line " + std::to_string(next) +
                              ": " + std::string(line));
    }
    return refused;
  }
  // Commands run in order and stop at the first error. Commands already run keep their effect, and
  // the lines they added stay in the reply.
  for (const Command& cmd : parsed.commands) {
    run(cmd, reply);
    if (reply.error) break;
  }
  return reply;
}

void Controller::Impl::runProgramCommand(std::string_view line) {
  if (line.size() > kMaxLineLength || !printable(line)) return;
  // Parsed on a copy of programParseState, so a refused line, or one dropped below, leaves the
  // addressed motor unchanged.
  ParseState ps = programParseState;
  const ParseResult parsed = parseLine(line, ps);
  if (parsed.error) return;
  using T = Command::Type;
  // The whole line is checked before any command runs, so a line mixing a forbidden command with
  // others runs none of them.
  for (const Command& cmd : parsed.commands) {
    switch (cmd.type) {
      case T::Open:
      case T::Clear:
      case T::Close:
      case T::ProgramLine:
      case T::ProgramText:
      case T::Save:
      case T::Reset:
      case T::FactoryReset:
        return;  // editing buffers, saving and resetting belong to the host, never to a running program
      default:
        break;
    }
  }
  programParseState.addressedMotor = ps.addressedMotor;
  // A running program gets no reply; an error just stops the rest of the line.
  Reply ignored;
  for (const Command& cmd : parsed.commands) {
    run(cmd, ignored);
    if (ignored.error) return;
  }
}

void Controller::Impl::control(char c, Reply& reply) {
  switch (c) {
    case kAbort:
      motion.abort();
      return;
    case kDisablePlcs:
      programs.disable(0xFFFFFFFFu);
      return;
    case kKillAll:
      motion.killAll();
      return;
    case kFollowingErrors:
    // Answers with one line for motors 1..8, the values separated by single blanks.
    case kPositions: {
      std::string text;
      for (int n = 1; n <= kMotorCount; ++n) {
        if (n > 1) text += ' ';
        text += formatNumber(c == kPositions ? motion.position(n) : motion.followingError(n));
      }
      reply.lines.push_back(text);
      return;
    }
    case kClearOutput:
      return;  // nothing is pending: replies are complete when execute() returns
    default:
      reply.error = error::kSyntax;
  }
}

void Controller::Impl::run(const Command& cmd, Reply& reply) {
  using T = Command::Type;
  switch (cmd.type) {
    case T::Query:
      return query(cmd, reply);
    case T::Assign:
      return assign(cmd, reply);
    case T::Define:
      // Once a definition is set, readM and writeM go through it, so the plain value in
      // variables.m stays stored but is no longer read.
      state.variables.mDefinition[cmd.var.index] = cmd.definition;
      return;
    case T::DefinitionQuery:
      reply.lines.push_back(definitionText(state.variables.mDefinition[cmd.var.index]));
      return;
    case T::SelectMotor:
      return;  // the parse already moved the addressed motor
    case T::MotorQueryAddressed:
      reply.lines.push_back("#" + std::to_string(parseState.addressedMotor));
      return;
    case T::Motor:
      return runMotor(cmd, reply);
    case T::Feed:
      if (cmd.hasValue) {
        feedPercent = cmd.value;
      } else {
        reply.lines.push_back(formatNumber(feedPercent));
      }
      return;
    case T::Version:
      reply.lines.push_back(config.version);
      return;
    case T::Date:
      // An empty firmware date gives no line at all rather than an empty one.
      if (!config.firmwareDate.empty()) reply.lines.push_back(config.firmwareDate);
      return;
    case T::Save:
      reply.error = save();
      return;
    case T::Reset:
    case T::FactoryReset:
      reset(cmd.type == T::FactoryReset);
      return;
    case T::MemoryRead:
      // Each word of the range is answered on its own line as a signed 24-bit number, e.g. $FFFFFF
      // as -1.
      for (int k = 0; k < cmd.count; ++k) {
        reply.lines.push_back(std::to_string(state.memory.signedWord(cmd.space, cmd.address + k)));
      }
      return;
    case T::MemoryWrite:
      for (std::size_t k = 0; k < cmd.words.size(); ++k) {
        // setWord keeps only the low 24 bits of each value.
        state.memory.setWord(cmd.space, cmd.address + static_cast<int>(k), cmd.words[k]);
      }
      return;
    case T::EnablePlc:
      programs.enable(cmd.plcMask);
      return;
    case T::DisablePlc:
      programs.disable(cmd.plcMask);
      return;
    case T::Open:
      programs.open(cmd.buffer);
      return;
    case T::Clear:
      programs.clearOpenBuffer();
      return;
    case T::Close: {
      std::string message;
      reply.error = programs.close(message);
      // Only a failed close adds its message as a reply line.
      if (reply.error) reply.lines.push_back(message);
      return;
    }
    case T::ProgramLine:
      reply.error = programs.appendLine(cmd.line);
      return;
    case T::ProgramText:
      reply.error = programs.appendText(cmd.text);
      return;
    case T::List:
      for (std::string& line : programs.listing(cmd.buffer)) reply.lines.push_back(std::move(line));
      return;
    case T::Gather:
      return runGather(cmd, reply);
    case T::Control:
      return control(cmd.control, reply);
  }
}

void Controller::Impl::query(const Command& cmd, Reply& reply) {
  // Bit 0 of I9 prefixes each I-variable answer with its name. Bit 1 answers the address variables
  // in hex. With I9 = 3, I102 answers as "I102=" followed by its hex address.
  const auto i9 = saturatingCast<long long>(state.variables.i[9]);
  // Answers the range var.index..last, one line per variable; P and M values ignore I9.
  for (int n = cmd.var.index; n <= cmd.last; ++n) {
    const VarRef ref{cmd.var.kind, n};
    const double value = readVariable(state, ref);
    if (ref.kind != VarKind::I) {
      reply.lines.push_back(formatNumber(value));
      continue;
    }
    std::string text = (i9 & 2) && isAddressVariable(n) ? hexAddress(saturatingRound<std::int64_t>(value))
                                                        : formatNumber(value);
    if (i9 & 1) text = "I" + std::to_string(n) + "=" + text;
    reply.lines.push_back(std::move(text));
  }
}

void Controller::Impl::assign(const Command& cmd, Reply& reply) {
  // The value is computed once, before any variable of the range changes ("I129=I129+P3" reads the old I129).
  const double value = cmd.expression.evaluate(state);
  // If the range includes I10, the value must satisfy 1000 <= value < 8388608. The test is
  // negated, so a NaN value also fails. On failure no variable of the range is written.
  if (cmd.var.kind == VarKind::I && cmd.var.index <= 10 && cmd.last >= 10 &&
      !(value >= 1000 && value < 8388608)) {
    reply.error = error::kOutOfRange;  // I10 runs the servo clock
    return;
  }
  // Every variable of the range gets the same value.
  for (int n = cmd.var.index; n <= cmd.last; ++n) writeVariable(state, VarRef{cmd.var.kind, n}, value);
}

void Controller::Impl::runMotor(const Command& cmd, Reply& reply) {
  using Op = Command::MotorOp;
  const int n = cmd.motor;
  // Query operations leave result at 0, so only motion commands can set an error.
  int result = 0;
  switch (cmd.motorOp) {
    case Op::Open:
      result = motion.openLoop(n, cmd.value);
      break;
    case Op::Kill:
      result = motion.kill(n);
      break;
    case Op::Close:
      result = motion.closeLoop(n);
      break;
    case Op::JogPlus:
      result = motion.jog(n, 1);
      break;
    case Op::JogMinus:
      result = motion.jog(n, -1);
      break;
    case Op::JogTo:
      // Without a value, the jog target is the motor's present position.
      result = cmd.hasValue ? motion.jogTo(n, cmd.value) : motion.jogTo(n, motion.position(n));
      break;
    case Op::Home:
      result = motion.home(n);
      break;
    case Op::HomeZero:
      result = motion.homeZero(n);
      break;
    case Op::Position:
      reply.lines.push_back(formatNumber(motion.position(n)));
      break;
    case Op::FollowingError:
      reply.lines.push_back(formatNumber(motion.followingError(n)));
      break;
    case Op::Velocity:
      reply.lines.push_back(formatNumber(motion.velocity(n)));
      break;
  }
  reply.error = result;
}

void Controller::Impl::runGather(const Command& cmd, Reply& reply) {
  using Op = Command::GatherOp;
  switch (cmd.gatherOp) {
    case Op::Define:
      reply.error = gatherer.define();
      return;
    case Op::Start:
      reply.error = gatherer.start();
      return;
    case Op::End:
      reply.error = gatherer.end();
      return;
    case Op::Delete:
      reply.error = gatherer.clear();
      return;
    case Op::DeleteTrace:
      reply.error = gatherer.deleteTrace();
      return;
    case Op::List: {
      // The listing's lines follow any lines already in the reply, and its error replaces
      // reply.error.
      Reply listed = gatherer.list(cmd.text);
      for (std::string& line : listed.lines) reply.lines.push_back(std::move(line));
      reply.error = listed.error;
      return;
    }
  }
}

int Controller::Impl::save() {
  std::vector<std::string> lines = setupLines(state);
  // Without a save file, the setup lines are kept in memory in savedSetup. With one, a failed
  // write answers error::kFile.
  if (config.saveFile.empty()) {
    savedSetup = std::move(lines);
    return 0;
  }
  return writeSetupFile(config.saveFile, lines) ? 0 : error::kFile;
}

}  // namespace kelvane::sim
