#pragma once
// Data gathering: the interpreter routes DEF GAT, GAT, ENDG / END GAT, DEL GAT, DEL TRACE and the upload
// command LIST GAT here; the controller calls sample() once per servo cycle. Commands return 0 when accepted
// or an error number.
//
// A program chooses what is gathered with I-variables before DEF GAT: I19 the period in servo cycles, I20 a
// mask (bit k gathers the source named by I(21 + k), k = 0..23), I21..I44 the source addresses: $00xxxx an X
// word, $40xxxx a Y word, $80xxxx a 48-bit pair (X upper, Y lower). Values are gathered signed.

#include <cstdint>
#include <string_view>
#include <vector>

#include "kelvane/sim/controller_types.h"
#include "machine_state.h"

namespace kelvane::sim {

class MotionSystem;

class Gatherer {
 public:
  Gatherer(MachineState& state, MotionSystem& motion);

  int define();       // DEF GAT: a new, empty gathering from the gather I-variables
  int start();        // GAT
  int end();          // ENDG, END GAT
  int clear();        // DEL GAT
  int deleteTrace();  // DEL TRACE
  // LIST GAT [DEC] [first[,count]]: a header line "<samples> <sources> <period>", then the samples.
  Reply list(std::string_view arguments);

  void sample();  // once per servo cycle
  void reset();   // $$$

  std::size_t sampleCount() const { return m_samples; }
  const std::vector<std::int64_t>& values() const { return m_values; }  // sample-major

  static constexpr std::size_t kMaxValues = std::size_t{1} << 21;

 private:
  enum class Kind { X, Y, Long };
  struct Source {
    Kind kind;
    int address;
  };
  std::int64_t read(const Source& source) const;

  MachineState& m_state;
  std::vector<Source> m_sources;
  std::vector<std::int64_t> m_values;
  std::size_t m_samples = 0;
  int m_period = 1;     // [servo cycles]
  int m_countdown = 0;  // cycles until the next sample
  bool m_running = false;
};

}  // namespace kelvane::sim
