#pragma once
// What the session keeps of one motor: the tests run on it, the gain sets implemented and the step and
// parabolic moves, each with its time, what went in and what came out.

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kelvane::history {

using TimePoint = std::chrono::system_clock::time_point;

// A named result with its unit ("overshoot", 4.3, "%"). A figure that could not be computed is left out
// of its list rather than stored as a number.
struct Figure {
  std::string name;
  double value = 0;
  std::string unit;
  bool operator==(const Figure&) const = default;
};

// A named input as the user gave it ("mode" = "torque", "bandwidth" = "10").
struct Setting {
  std::string name;
  std::string value;
  bool operator==(const Setting&) const = default;
};

// Gains of a motor by I-variable suffix (30 for Ix30 ... 39 for the filter's D2), each as the controller
// holds it: whole numbers for the gains, decimal fractions for the filter coefficients.
using GainSet = std::map<int, std::string>;

// Common to every record: when it happened and its place in the session's order (1, 2, ...; times can tie).
struct Stamp {
  TimePoint time{};
  int64_t sequence = 0;
};

// One plotted quantity against the sample index: its name, its unit and its samples.
struct Trace {
  std::string name;
  std::string unit;
  std::vector<double> values;
  bool operator==(const Trace&) const = default;
};

struct TestRecord : Stamp {
  std::string kind;  // "auto-tuning", "open-loop", "six-step", ...
  std::vector<Setting> inputs;
  std::vector<Figure> results;
  bool passed = false;
  std::string verdict;  // what the user was told, in a line
  // The test's plot, when it drew one (open loop, frequency response): traces against a common x axis.
  Trace xAxis;
  std::vector<Trace> traces;
};

struct GainSetRecord : Stamp {
  std::string origin;  // what wrote the set: "auto-tuning", "apply-gains", "original gains", "rollback", ...
  GainSet before;      // the gains in the controller just before the set was written
  GainSet gains;       // the set written (as read back where the writer read it back)
  std::vector<Figure> design;    // what the set was designed for (bandwidth, damping, overshoot ...)
  std::vector<Figure> achieved;  // what a verification move measured with it in place
};

enum class MoveKind { Step, Parabolic };
// How a move ended: only a completed move has statistics.
enum class MoveOutcome { Completed, Killed, TimedOut, Stopped };

struct MoveRecord : Stamp {
  MoveKind kind = MoveKind::Step;
  int32_t sizeCts = 0;
  int32_t timeMs = 0;
  bool oneDirection = false;
  GainSet gains;  // gains and filter (Ix36..Ix39) in force during the move
  MoveOutcome outcome = MoveOutcome::Completed;
  std::vector<Figure> statistics;
  Trace xAxis;                // the common x axis (time)
  std::vector<Trace> traces;  // what the plot showed against it
};

struct MotorHistory {
  std::vector<TestRecord> tests;
  std::vector<GainSetRecord> gainSets;
  std::vector<MoveRecord> moves;
  // The gains before the motor's first tuning in the session: kept until the session ends.
  std::optional<GainSet> originalGains;
};

const char* moveKindName(MoveKind kind);  // "step", "parabolic"
std::optional<MoveKind> moveKindFromName(const std::string& name);
const char* moveOutcomeName(MoveOutcome outcome);  // "completed", "killed", "timed out", "stopped"
std::optional<MoveOutcome> moveOutcomeFromName(const std::string& name);

// A figure of a list by name; nullopt when it is not there.
std::optional<double> figureValue(const std::vector<Figure>& figures, const std::string& name);

// Local wall time "hh:mm:ss", as the lists and legends show a record.
std::string clockText(TimePoint time);
// time in local time, formatted as strftime's format says (at most 63 characters).
std::string localTimeText(TimePoint time, const char* format);

}  // namespace kelvane::history
