#pragma once
// The progress window ("Please Wait") of the commissioning tests, apart from its widgets: which task it
// watches, what every timer tick asks the controller and decides, and what Cancel, Escape and "KILL ALL" do.
// The window only draws state() and drives the ticks from its timer (TaskTimer), so tests advance it one
// tick at a time.

#include <cstdint>
#include <string>

namespace kelvane::link {
class ControllerLink;
}

namespace kelvane::commissioning {

// Task codes of the progress window.
namespace task {
inline constexpr int16_t kCalibration = 2;  // output offset calibration
inline constexpr int16_t kSlipGain = 5;     // induction motor slip gain test
inline constexpr int16_t kMagnetizing = 6;  // induction motor magnetizing current test
inline constexpr int16_t kDefault = 0;      // progress from P998 only (six-step test)
inline constexpr int16_t kClosed = -999;    // no progress window open
}  // namespace task

// What the tests and the progress window share: the running task and the cancel flag.
struct TaskSession {
  int16_t TaskCode = task::kClosed;
  bool Cancelled = false;
};

// The window's tick source.
class TaskTimer {
 public:
  virtual ~TaskTimer() = default;
  virtual void start(int intervalMs) = 0;
  virtual void stop() = 0;
};

// What the offset calibration task needs to judge the controller's answers.
struct CalibrationTask {
  int motor = 1;
  double stepVolts = 0.01;       // [V] calibration step
  double voltageLimitVolts = 1;  // [V] largest output offset the calibration may reach
};

struct TaskFormState {
  std::string message;
  int percent = 0;  // [%]
  bool percentVisible = false;
  bool closed = false;
  bool linkLost = false;  // VEXA stopped answering: the window closed without a result
  bool stalled = false;   // the progress stood still far longer than a step takes: closed without a result
  // Offset calibration: what the controller program found and what became of it.
  std::string offsetFound;     // P3 as the controller wrote it; "" when the search did not end
  bool offsetAdded = false;    // the user let it be added to Ix29
  std::string ix29After;       // Ix29 as read back after the offer
  bool limitReached = false;   // the output reached the user's voltage limit first
  bool notCalibrated = false;  // the count ran out without the program reporting an end
};

class TaskForm {
 public:
  static constexpr int kDefaultIntervalMs = 100;  // [ms] between two polls of the default task
  // Polls of the default task without progress before it gives up: 20 s, twice the longest six-step step.
  static constexpr int kStallTicks = 200;

  TaskForm(link::ControllerLink& link, TaskSession& session);

  // Calibration task; call before load().
  void setCalibration(const CalibrationTask& calibration) { m_calibration = calibration; }
  void setMessage(const std::string& message) { m_state.message = message; }

  // The window is shown: clears the cancel flag (calibration) and starts the window's timer.
  void load(TaskTimer& timer);
  // One timer tick.
  void tick();
  // The window's Cancel picture button and the Escape key.
  void cancel();
  // The "KILL ALL" panel.
  void killAll();
  // Ctrl+K inside the window.
  void killAllKey();
  // The window closes (by any road): the task ends and the timer stops.
  void close();

  const TaskFormState& state() const { return m_state; }
  bool closed() const { return m_state.closed; }
  // The timer interval load() chose. [ms]
  int intervalMs() const { return m_intervalMs; }

 private:
  void tickCalibration();
  void tickDefault();
  bool calibrationLimitReached();
  void offerOffset();
  double query(const std::string& command);
  void stopTimer();

  link::ControllerLink& m_link;
  TaskSession& m_session;
  TaskTimer* m_timer = nullptr;
  CalibrationTask m_calibration;
  TaskFormState m_state;
  int m_intervalMs = kDefaultIntervalMs;
  int m_stalledTicks = 0;
  bool m_timerRunning = false;
};

// Shows the progress window modally for a form: load() when shown, tick() on every timer event, and back
// when the form has closed. The Qt window lets events through meanwhile; tests tick it themselves.
class ProgressWindow {
 public:
  virtual ~ProgressWindow() = default;
  virtual void run(TaskForm& form) = 0;
};

}  // namespace kelvane::commissioning
