#pragma once
// One iteration of the automatic tuning on the controller: an excitation in the positive and then the
// negative direction by the downloaded tuning PLC, each gathered, uploaded and identified.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tuning/gain_design.h"
#include "tuning/plant_identification.h"

namespace kelvane::link {
class ControllerLink;
}
namespace kelvane::commissioning {
class GatherReader;
struct GatheredData;
}  // namespace kelvane::commissioning

namespace kelvane::tuning {

// Result codes of a run.
enum class RunCode : int {
  Completed = 1,
  Declined = 2,        // the user did not let Ix00 be set to 1
  FollowingError = 8,  // M1014: the fatal following error killed the motor
  TimedOut = 9,        // P996 did not report 123 in time (or the run was stopped)
  NoData = 10,         // nothing could be uploaded
  TooFewSamples = 11,  // fewer than 20 samples
  NoMotion = 12,       // travel below the minimum
  Stopped = 13,        // a kill went out (Ctrl+K, a kill button, Ctrl+C): nothing more moves
};

struct RunSettings {
  int motor = 1;
  int partner = 0;  // the second gantry motor, 0 when not gantry
  AmplifierMode mode = AmplifierMode::Velocity;
  int iteration = 1;               // 1..iterations
  int iterations = 1;              // N
  double magnitudePercent = 5;     // of full output, reached in the last iteration
  std::string excitationTimeText;  // [ms] as typed
  double excitationTimeMs = 50;
  std::string maxTravelText;  // [cts] as typed: the push's travel limit
  double minTravel = 400;     // [cts]
  // The chosen excitation [output units]; 0: the iteration's share of the magnitude.
  double excitation = 0;
  double returnCycles = 0;  // [servo cycles] the way back takes at least this long
};

// One direction's gathered record, for the checks beyond the identification.
struct DirectionRecord {
  // [cts] from the record's first sample: a float holds a whole count only up to 2^24 counts, and a motor
  // that stands far out (a long axis, a fine encoder) would be measured in steps of several counts.
  std::vector<float> position;
  double origin = 0;      // [cts] where the first sample stood
  double excitation = 0;  // [output units], signed
  double sampleS = 0;     // [s] between samples
};

struct RunOutcome {
  RunCode code = RunCode::Completed;
  Identified plant;           // mean of the two directions
  double positiveTravel = 0;  // [cts]
  double negativeTravel = 0;  // [cts]
  double excitation = 0;      // E [output units]
  bool flagged = false;       // no motion, and a limit or the amplifier fault was found active
  DirectionRecord positive, negative;
};

inline constexpr int kPollIntervalMs = 2;  // [ms] between P996 polls
inline constexpr int kMinimumSamples = 20;

class AutoTuneRunner {
 public:
  AutoTuneRunner(link::ControllerLink& link, commissioning::GatherReader& reader,
                 commissioning::GatheredData& data);

  // Excitation E of an iteration [output units]: the iterations ramp up to the full magnitude.
  static double excitationOf(int iteration, int iterations, double magnitudePercent);

  RunOutcome run(const RunSettings& settings);
  // Stops the wait of a running excitation (the window's stop flag): the run ends as timed out.
  void requestStop() { m_stopRequested = true; }

 private:
  enum class Direction { Positive, Negative };
  RunCode excite(const RunSettings& s, Direction direction, double excitation, Identified& plant,
                 double& travel, DirectionRecord& record);
  void sendStartLines(const RunSettings& s, Direction direction, const std::string& excitation);
  bool waitForFinish(double excitationTimeMs);
  bool checkStatusFlags(int motor);  // true when a limit or the amplifier fault is active
  void abandon(const RunSettings& s);
  void handBackOutputLimit(int motor, const std::string& kept);
  // The uploaded position record [cts] from its first sample, which origin receives.
  std::vector<float> positionsFromStart(double& origin) const;

  link::ControllerLink& m_link;
  commissioning::GatherReader& m_reader;
  commissioning::GatheredData& m_data;
  bool m_stopRequested = false;
  bool m_flagged = false;
};

}  // namespace kelvane::tuning
