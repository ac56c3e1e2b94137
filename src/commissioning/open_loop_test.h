#pragma once
// The open loop test: a square wave of open-loop output (positive, then negative, repeated) with no loop
// closed, the output and the measured velocity gathered and plotted. It shows whether amplifier and encoder
// work and whether a positive command makes the encoder count up.

#include <cstdint>
#include <optional>
#include <string>

#include "commissioning/gathered_data.h"
#include "commissioning/plot_builder.h"

namespace kelvane::link {
class ControllerLink;
class MotorRun;
}  // namespace kelvane::link

namespace kelvane::commissioning {

// The shared gathered-data record with its upload and the plot window.
class GatherPlotter {
 public:
  virtual ~GatherPlotter() = default;
  virtual GatheredData& data() = 0;
  // Reads the gathered samples back; false when no controller is open or nothing was gathered.
  virtual bool upload() = 0;
  // Analyses the record and shows it; false when there was nothing to draw.
  virtual bool plot(int32_t kind, const MotorUnderTest& motor) = 0;
};

// The window's three entries as typed.
struct OpenLoopEntries {
  std::string repetitions;
  std::string timeMs;
  std::string magnitudePercent;
};

struct OpenLoopSettings {
  int repetitions = 0;
  int timeMs = 0;            // [ms] of each half cycle
  int magnitudePercent = 0;  // [% of full output]
};

// The page on which the test swaps the velocity feedback for the position feedback (the position encoder
// direction test).
inline constexpr int16_t kPositionDirectionPage = 15;

// What the test needs to know of the motor under test.
struct OpenLoopMotor {
  int motor = 1;
  int16_t page = 0;  // the wizard page the motor is on
  MotorUnderTest plot;
};

// [ms] how long the wait for the controller's "finished" may last for a move of these settings: the whole
// square wave (2 x repetitions x time) twice over, plus a few seconds for the download and the gathering.
int64_t openLoopWaitLimitMs(const OpenLoopSettings& settings);

class OpenLoopTest {
 public:
  enum class Outcome {
    Refused,        // an entry was out of range or a question was answered No: nothing was sent
    NoMotion,       // amplifier fault or limit switch
    Plotted,        // the test ran and its plot is shown
    NoData,         // the test ran, nothing was gathered
    StatusFlagSet,  // an end limit or amplifier fault was seen after the test
    Cancelled,      // the user stopped the wait (Cancel or Ctrl+K): motor killed
    TimedOut,       // the controller never reported the end: motor killed
    NoController,   // simulation mode: checked, nothing sent
    LinkLost,       // VEXA stopped answering (or answered what is not a value): nothing of the run holds
    KillRefused,    // VEXA did not take the kill at the end: the motor may still be energised
  };

  OpenLoopTest(link::ControllerLink& link, GatherPlotter& plotter);

  // The entry checks and their questions; std::nullopt when the user or a range refuses.
  std::optional<OpenLoopSettings> checkEntries(const OpenLoopEntries& entries);
  // The whole test for the motor. Waits (letting window events through) until the controller reports the
  // end, the user stops it (requestStop) or the wait limit passes.
  Outcome run(const OpenLoopMotor& motor, const OpenLoopEntries& entries);
  // Cancel or Ctrl+K while the test waits for the controller.
  void requestStop() { m_stopRequested = true; }
  bool running() const { return m_running; }

 private:
  enum class WaitResult { Finished, Stopped, TimedOut, LinkLost };
  WaitResult waitForFinish(int64_t limitMs);
  bool ensureMotorEnabled(link::MotorRun& run, int motor);
  void stopProgram(int motor);
  Outcome runOwned(link::MotorRun& run, const OpenLoopMotor& motor, const OpenLoopSettings& settings);

  link::ControllerLink& m_link;
  GatherPlotter& m_plotter;
  bool m_stopRequested = false;
  bool m_running = false;
};

}  // namespace kelvane::commissioning
