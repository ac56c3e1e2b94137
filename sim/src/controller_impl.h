#pragma once
// The inside of one simulated controller. Every part is a plain member so that the servo system, the gatherer
// and white-box tests reach the state they work on.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "command_parser.h"
#include "gatherer.h"
#include "kelvane/sim/controller.h"
#include "machine_state.h"
#include "motion_system.h"
#include "programs.h"

namespace kelvane::sim {

struct Controller::Impl {
  explicit Impl(ControllerConfig cfg);

  Reply execute(std::string_view line);
  void advance(std::int64_t cycles);
  void servoCycle();
  bool backgroundScan(const std::function<bool()>& more);
  double servoPeriodMs() const { return state.variables.i[10] / 8388608.0; }

  // $$$: reload the saved setup (factory values without one), clear volatile memory, stop programs and
  // motion.
  void reset(bool factory);

  ControllerConfig config;
  MachineState state;
  MotionSystem motion{state};
  Gatherer gatherer{state, motion};
  Programs programs;
  ParseState parseState;         // the addressed motor and the open buffer
  ParseState programParseState;  // the addressed motor of the lines programs send with CMD
  double feedPercent = 100.0;    // % time base
  std::int64_t cycleCount = 0;
  int scanCursor = 0;  // the next PLC of a background scan split over several calls
  std::optional<std::vector<std::string>> savedSetup;  // the last SAVE when no file is configured

 private:
  void run(const Command& cmd, Reply& reply);
  void runProgramCommand(std::string_view line);
  void runProgramCommands();
  void runMotor(const Command& cmd, Reply& reply);
  void runGather(const Command& cmd, Reply& reply);
  void query(const Command& cmd, Reply& reply);
  void assign(const Command& cmd, Reply& reply);
  void control(char c, Reply& reply);
  int save();
  std::optional<std::vector<std::string>> loadSavedSetup() const;
};

}  // namespace kelvane::sim
