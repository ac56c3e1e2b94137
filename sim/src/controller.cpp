/*
 * Builds one simulated controller behind a pimpl and drives it, with each public Controller method
 * forwarding to Impl. advance runs whole cycles, and backgroundScan spreads one PLC scan over
 * several calls through scanCursor. reset rebuilds the machine from factory values. Unless it is a
 * factory reset, it then replays the saved setup through the command parser.
 */
#include "kelvane/sim/controller.h"

#include <stdexcept>

#include "controller_impl.h"
#include "factory.h"
#include "saved_setup.h"

namespace kelvane::sim {

Controller::Impl::Impl(ControllerConfig cfg) : config(std::move(cfg)) {
  // The plant file gives the motors their physics and may name the firmware date (throws when unusable).
  if (const std::string date = motion.loadPlants(config.plantFile); !date.empty()) config.firmwareDate = date;
  // A save file path that setupFileProblem objects to makes construction throw. An empty path
  // keeps SAVE results in memory (savedSetup) instead.
  if (!config.saveFile.empty()) {
    if (const std::string problem = setupFileProblem(config.saveFile); !problem.empty())
      throw std::runtime_error(problem);
  }
  // Construction ends on the same path as $$$, so a new controller already holds the saved setup.
  reset(false);
}

void Controller::Impl::advance(std::int64_t cycles) {
  // Each cycle runs the servo step, then a full PLC scan, then the lines programs queued with CMD.
  // Those lines therefore run after the scan that sent them, within the same cycle.
  for (std::int64_t k = 0; k < cycles; ++k) {
    servoCycle();
    programs.scan(state);
    runProgramCommands();
  }
}

void Controller::Impl::servoCycle() {
  ++cycleCount;
  // X:0 counts servo cycles (24 bits, wrapping) for programs that time themselves with it.
  state.memory.x[0] = (state.memory.x[0] + 1) & kWordMask;
  motion.servoCycle();
  gatherer.sample();
}

bool Controller::Impl::backgroundScan(const std::function<bool()>& more) {
  // The scan resumes at scanCursor. When more() says stop, the next call continues with the same
  // PLC. Only a finished pass wraps the cursor, runs queued commands and returns true.
  while (scanCursor < kPlcCount) {
    if (!more()) return false;
    programs.scanOne(state, scanCursor++);
  }
  scanCursor = 0;
  runProgramCommands();
  return true;
}

void Controller::Impl::runProgramCommands() {
  for (const std::string& line : programs.takeCommands()) runProgramCommand(line);
}

std::optional<std::vector<std::string>> Controller::Impl::loadSavedSetup() const {
  // A configured file takes precedence over the in-memory copy. With neither, nullopt leaves
  // factory values only.
  if (!config.saveFile.empty()) return readSetupFile(config.saveFile);
  return savedSetup;
}

void Controller::Impl::reset(bool factory) {
  motion.reset();
  gatherer.reset();
  programs.stopAll();
  // Both parse states return to their defaults, so motor 1 is addressed again.
  parseState = {};
  programParseState = {};
  if (programs.openBuffer().kind != BufferId::Kind::None) {
    std::string ignored;
    programs.close(ignored);
  }
  feedPercent = 100.0;
  Variables& v = state.variables;
  v.p.fill(0.0);
  v.m.fill(0.0);
  v.mDefinition.fill(MDefinition{});
  state.memory.clear();
  applyFactoryIVariables(v, config);
  writeFactoryConversionTable(state.memory, config);
  // A factory reset ($$$***) stops here, with factory values only.
  if (factory) return;
  if (const auto lines = loadSavedSetup()) {
    for (const std::string& line : *lines) {
      // Each saved line gets a fresh ParseState, so parse state from one line does not carry into
      // the next.
      ParseState ps;
      const ParseResult parsed = parseLine(line, ps);
      if (parsed.error) continue;  // a damaged line of the file is skipped, the rest still loads
      for (const Command& cmd : parsed.commands) {
        // Only assignments, M definitions and memory writes are replayed. Any other command in the
        // file, such as OPEN or a motor command, is dropped.
        if (cmd.type != Command::Type::Assign && cmd.type != Command::Type::Define &&
            cmd.type != Command::Type::MemoryWrite) {
          continue;
        }
        Reply ignored;
        run(cmd, ignored);
      }
    }
  }
}

Controller::Controller(ControllerConfig config) : m_impl(std::make_unique<Impl>(std::move(config))) {}
Controller::~Controller() = default;

Reply Controller::execute(std::string_view line) {
  return m_impl->execute(line);
}
void Controller::advance(std::int64_t cycles) {
  m_impl->advance(cycles);
}
void Controller::servoCycle() {
  m_impl->servoCycle();
}
bool Controller::backgroundScan(const std::function<bool()>& more) {
  return m_impl->backgroundScan(more);
}
bool Controller::bufferOpen() const {
  return m_impl->programs.openBuffer().kind != BufferId::Kind::None;
}
void Controller::closeBuffer() {
  // Closing goes through execute, so it takes the same path as a CLOSE sent on the wire.
  if (bufferOpen()) m_impl->execute("CLOSE");
}
std::int64_t Controller::cycles() const {
  return m_impl->cycleCount;
}
double Controller::servoPeriodMs() const {
  return m_impl->servoPeriodMs();
}
const ControllerConfig& Controller::config() const {
  return m_impl->config;
}

}  // namespace kelvane::sim
