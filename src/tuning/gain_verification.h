#pragma once
// The check after a tuned gain set is written: a small closed-loop step out and back whose size and time
// follow from the design, its achieved overshoot, peak time and settling time beside the design's, and, when
// the loop proves unstable (fatal following error, growing oscillation, overshoot far above the design) or
// the step cannot run (a fault, an end switch, a latched following error), the gains from before written back
// at once and read back.

#include <string>
#include <vector>

#include "tuning/tuning_results.h"

namespace kelvane::commissioning {
class GatherReader;
struct GatheredData;
}  // namespace kelvane::commissioning

namespace kelvane::tuning {

struct StepFigures {
  double overshootPercent = 0;
  double peakTimeMs = 0;      // NaN: no peak (the design is critically damped or slower)
  double settlingTimeMs = 0;  // within 2 % of the final value; NaN: not settled within the record
  double finalPercent = 0;    // where the step ended, % of the command
};

// The step of the loop the design places. Without integral action the second-order one: overshoot
// exp(-pi zeta / sqrt(1 - zeta^2)), peak time pi / (wn sqrt(1 - zeta^2)), settling time 4 / (zeta wn); with
// integral action wi [rad/s] the third-order one with the integral's zero (computed).
StepFigures designFigures(double bandwidthHz, double damping, double integralRadPerS = 0);

// The achieved figures of a one-way step from commanded and actual positions [cts] sampled every sampleMs;
// growing: the swing about the final value grows over the record's second half.
StepFigures measureStep(const std::vector<float>& commanded, const std::vector<float>& actual,
                        double sampleMs, bool& growing);

// Of a step out and back (the command returns to where it started): the figures of the way whose overshoot
// is farther from the design's; growing when either way's swing grows. A record without the way back is
// measured as one step.
StepFigures measureStepOutAndBack(const std::vector<float>& commanded, const std::vector<float>& actual,
                                  double sampleMs, const StepFigures& design, bool& growing);

enum class Verdict { Met, Off, Unstable, NotRun, Stopped };  // Stopped: a kill ended the step

struct VerificationRequest {
  int motor = 1;
  double bandwidthHz = 0;
  double damping = 1;
  double integralRadPerS = 0;  // wi of the design, 0 without integral action
  double excitation = 0;       // [output units] the largest output the identification runs used
  double coulomb = 0;          // [output units] dry friction found: the step is large beside its dead band
  double maxTravel = 4000;     // [cts]
  GainColumn before;           // written back when the loop is unstable
};

struct VerificationResult {
  Verdict verdict = Verdict::NotRun;
  StepFigures achieved, design;
  int sizeCts = 0;
  int timeMs = 0;           // each way
  std::string reason;       // what made the loop unstable, or why no step ran
  bool rolledBack = false;  // the gains from before were written and read back equal
  bool killed = false;      // the fatal following error killed the motor
  // One line per figure, achieved beside design, and the verdict.
  std::vector<std::string> lines() const;
};

class GainVerification {
 public:
  GainVerification(link::ControllerLink& link, commissioning::GatherReader& reader,
                   commissioning::GatheredData& data);
  // Runs the step with the gains now in the controller; tells the user when it rolls back.
  VerificationResult run(const VerificationRequest& request);

 private:
  bool waitForStep(int timeMs);
  bool rollBack(const VerificationRequest& request);
  // Writes the gains from before back and tells the user: head + reason + what was written back + tail.
  void rollBackAndTell(const VerificationRequest& request, VerificationResult& result,
                       const std::string& head, const std::string& tail);

  link::ControllerLink& m_link;
  commissioning::GatherReader& m_reader;
  commissioning::GatheredData& m_data;
};

}  // namespace kelvane::tuning
