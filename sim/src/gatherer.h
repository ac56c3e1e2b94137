#pragma once
// Data gathering: the interpreter routes DEF GAT, GAT, ENDG / END GAT, DEL GAT, DEL TRACE and the upload
// command LIST GAT here; the controller calls sample() once per servo cycle. Commands return 0 when accepted
// or an error number.
//
// This version accepts every command and stores nothing; the physics work fills it in.

#include <string_view>

#include "kelvane/sim/controller.h"
#include "machine_state.h"

namespace kelvane::sim {

class MotionSystem;

class Gatherer {
 public:
  Gatherer(MachineState& state, MotionSystem& motion);

  int define();       // DEF GAT: set up a new gathering from the gather I-variables
  int start();        // GAT
  int end();          // ENDG, END GAT
  int clear();        // DEL GAT
  int deleteTrace();  // DEL TRACE
  // LIST GAT <arguments>: the upload; arguments are passed through as the host wrote them.
  Reply list(std::string_view arguments);

  void sample();  // once per servo cycle
  void reset();   // $$$

 private:
  MachineState& m_state;
  MotionSystem& m_motion;
};

}  // namespace kelvane::sim
