#pragma once
// What the progress window does for the two induction motor tasks, apart from its widgets: magnetizing the
// rotor (task 6: a fixed wait while the flux builds up) and the open-loop move (task 5: polls P996 until the
// controller reports the end, with a limit derived from the move). The window ticks it on its timer.

#include <cstdint>

namespace kelvane::link {
class ControllerLink;
}

namespace kelvane::wizard {

class InductionProgress {
 public:
  static constexpr int kMagnetizingMs = 1000;  // [ms] several rotor time constants of common motors
  static constexpr int kDefaultIntervalMs = 100;

  // intervalMs: the timer interval (the move time / 50 for the move); 0 or less takes the default.
  InductionProgress(link::ControllerLink& link, int16_t taskCode, int intervalMs);

  int intervalMs() const { return m_intervalMs; }
  // One timer tick; false once the window is to close.
  bool tick();
  // Cancel or Escape: the move is asked to stop (P996 = 999) and the window closes.
  void cancel();
  int percent() const { return m_percent; }  // [%]
  bool finished() const { return m_finished; }
  bool cancelled() const { return m_cancelled; }

 private:
  link::ControllerLink& m_link;
  int16_t m_taskCode;
  int m_intervalMs;
  int m_ticks = 0;
  int m_tickLimit;
  int m_percent = 0;
  bool m_finished = false;
  bool m_cancelled = false;
};

}  // namespace kelvane::wizard
