#pragma once
// A frequency-response measurement of one motor on the controller: checks, a swept sine run by the downloaded
// program, the upload, and the estimate of the plant (output -> position, measured around the loop as the
// controller holds it) or of the closed loop (command -> position). Whatever ends the run, the settings it
// changed go back, and a killed motor is never enabled again by it.

#include <optional>
#include <string>

#include "tuning/loop_response.h"
#include "tuning/transfer_estimate.h"

namespace kelvane::link {
class ControllerLink;
class MotorRun;
}  // namespace kelvane::link
namespace kelvane::commissioning {
class GatherReader;
}

namespace kelvane::tuning {

struct SweepSettings {
  int motor = 1;
  MeasuredKind kind = MeasuredKind::Plant;
  double startHz = 5;
  double endHz = 250;
  double travelCts = 2000;    // the motor may move this far either way from where it stands
  double outputPercent = 20;  // plant: largest excitation [% of full output]
  int measuredPeriods = 4;    // sweeps averaged after the lead-in
};

enum class SweepCode {
  Completed,
  BadSettings,     // a setting out of range (the user was told)
  NoDevice,        // no controller open
  Refused,         // the checks before enabling stopped it, or the user declined
  Killed,          // the motor was killed during the run
  TravelExceeded,  // even the smallest excitation left the travel
  Stopped,         // the user stopped it
  TimedOut,        // the program did not report its end in time
  NoData,          // nothing could be uploaded, or too little
  NoMotion,        // the motor did not move: no response to measure (disabled, not phased, held fast)
};

struct SweepOutcome {
  SweepCode code = SweepCode::NoDevice;
  FrequencyResponse response;  // within startHz..endHz
  LoopSettings loop;           // the gains and filter the controller held
  double amplitude = 0;        // the excitation used: [cts] closed loop, [output units] plant
  int attempts = 0;
  double sampleRateHz = 0;
  std::string message;  // why it did not complete
};

// Sweep timing: servo cycles per sweep (a power of two giving at least three bins below startHz... ) and the
// number of sweeps, lead-in included.
struct SweepPlan {
  int periodCycles = 0;
  int periods = 0;
  double servoRateHz = 0;
  double durationS() const { return servoRateHz > 0 ? periodCycles * periods / servoRateHz : 0; }
};
SweepPlan planSweep(const SweepSettings& s, int servoInterruptTime);

// The window's fields as typed.
struct SweepFields {
  bool closedLoop = false;
  std::string startHz = "5";
  std::string endHz = "250";
  std::string travelCts = "2000";
  std::string outputPercent = "20";
};
// The settings the fields give, or nullopt with the field's problem in `problem`.
std::optional<SweepSettings> settingsFromFields(const SweepFields& fields, int motor, std::string& problem);

// The checks of the settings before anything is sent; an empty text when they are fine.
std::string sweepSettingsProblem(const SweepSettings& s, int servoInterruptTime);

// The gains and filter of a motor as the controller holds them.
LoopSettings readLoopSettings(link::ControllerLink& link, int motor);

// Estimate from the three gathered signals (excitation, position, output) in engineering units, with the
// lead-in already left out.
FrequencyResponse estimateSweep(MeasuredKind kind, const std::vector<double>& excitation,
                                const std::vector<double>& position, const std::vector<double>& output,
                                double sampleRateHz, int segmentLength, double startHz, double endHz);

class FrequencyResponseRun {
 public:
  FrequencyResponseRun(link::ControllerLink& link, commissioning::GatherReader& reader);
  SweepOutcome run(const SweepSettings& settings);
  // The window's Stop (or a signal): the program is told to end and hands back what it changed.
  void requestStop() { m_stopRequested = true; }

 private:
  enum class Ending { Finished, Killed, TravelExceeded, Stopped, TimedOut };
  SweepOutcome measure(const SweepSettings& s, const SweepPlan& plan, link::MotorRun& owned);
  bool checksPass(int motor);
  double allowedTravel(const SweepSettings& s);
  Ending sweepOnce(const SweepSettings& s, const SweepPlan& plan, double amplitude, link::MotorRun& owned);
  Ending waitForEnd(const SweepPlan& plan);
  SweepCode upload(const SweepSettings& s, const SweepPlan& plan, SweepOutcome& out);

  link::ControllerLink& m_link;
  commissioning::GatherReader& m_reader;
  bool m_stopRequested = false;
};

}  // namespace kelvane::tuning
