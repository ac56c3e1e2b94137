#pragma once
// The automatic position loop tuning window's core: its fields, the checks of Begin and Auto-Tune Again, the
// iteration loop on the controller and the gain computation whose result the results window shows.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tuning/auto_tune_run.h"
#include "tuning/excitation_plan.h"
#include "tuning/gain_design.h"
#include "tuning/gain_verification.h"

namespace kelvane::tuning {

// The texts and choices of the window, as the user left them.
struct AutoTuneFields {
  AmplifierMode mode = AmplifierMode::Velocity;
  std::string bandwidth = "8";  // [Hz]
  std::string damping = "1";
  bool autoBandwidth = false;
  bool autoSamplePeriod = false;
  bool lowPass = false;
  bool velocityFeedForward = false;
  bool accelFeedForward = false;
  IntegralAction integral = IntegralAction::None;
  std::string magnitude = "5";     // [% of full output]
  std::string dwellTime = "50";    // [ms]
  std::string minTravel = "400";   // [cts]
  std::string maxTravel = "4000";  // [cts]
  // The advanced window's settings.
  std::string iterations = "1";
  bool pauseBetween = false;
  bool noJog = false;
  bool positiveOnly = false;
  bool negativeOnly = false;
  bool gantry = false;
  std::string gantryMotor;
};

// What the method chose and found around the identification formula, for the window, the CLI and the
// verification step after the gains are written.
struct MethodReport {
  double probeExcitation = 0;  // [output units] the small first excitation
  ExcitationPlan plan;         // the excitation the runs used
  double returnTimeS = 0;      // the way back's duration
  double formulaGain = 0;      // K by the identification formula (before friction is taken apart)
  PlantEstimate plant;         // what the design uses: friction-free gain, friction, time constant
  std::optional<double> resonanceHz;
  std::vector<std::string> notes;  // what was chosen and what bent the result, in the order it happened
};

// What the results window receives: the ten recommended values as texts.
using RecommendedGains = std::array<std::string, 10>;

class AutoTuning {
 public:
  AutoTuning(link::ControllerLink& link, commissioning::GatherReader& reader,
             commissioning::GatheredData& data);

  AutoTuneFields& fields() { return m_fields; }
  const AutoTuneFields& fields() const { return m_fields; }
  const std::string& beginCaption() const { return m_beginCaption; }
  std::string title() const;

  // The window's buttons.
  void begin();
  void autoTuneAgain();
  void exit();
  // Ticking "Choose an initial bandwidth for me" shows what it does.
  void setAutoBandwidth(bool on);
  // Stops a running excitation wait (it ends as a time-out).
  void stop() { m_runner.requestStop(); }
  bool running() const { return m_running; }

  // Shows the results window modally with the recommended gains.
  std::function<void(const RecommendedGains&)> showResults;
  // Puts the focus on the bandwidth field with its text selected.
  std::function<void()> focusBandwidth;
  // Called after each excitation run (for a window that shows progress).
  std::function<void(int iteration, const RunOutcome&)> onRunFinished;
  // Called with each line the method adds to its report (what it chose, what it found).
  std::function<void(const std::string&)> onNote;
  // The user accepted the offer of the notch filter window for a resonance at this frequency [Hz].
  std::function<void(double hz)> openNotchWindow;

  // The kept measurements and the last design, for display and tests.
  double plantGain() const { return m_plantGain; }
  // tau: 0.9 x the mean of the measured time constants, as the identification reports it.
  double timeConstant() const;
  // The lag the design uses: the measured time constant (exact for a settled first-order response) plus the
  // loop's own delay of about 1.5 servo periods; 0.9 x a time constant read at 63 % of a speed that had not
  // settled gave loops that overshoot their design by several points.
  double designTimeConstant() const;
  const std::vector<Identified>& iterationResults() const { return m_perIteration; }
  const std::optional<DesignedGains>& lastDesign() const { return m_lastDesign; }
  const MethodReport& report() const { return m_report; }
  // What the verification step after implementing the last recommended set needs.
  VerificationRequest verificationRequest(const GainColumn& before) const;

 private:
  enum class Origin { Begin, Again };
  bool validate(Origin origin);
  bool checkMeasurementFields(Origin origin);
  bool iterationLoop();
  void tuningProcedure();
  bool computeAndShow(bool fromBegin);
  void failRun(const RunOutcome& outcome);
  bool bad(const char* text);
  bool invalidFormat();
  // The method around the runs (auto_tuning_method.cpp).
  void note(const std::string& text);
  bool refuse(const std::string& text);
  bool waitForRest(int motor);
  bool travelSuffices(const ExcitationLimits& limits);
  LoopInPlace readLoop(int motor);
  std::optional<PlantEstimate> probe(RunSettings settings, const ExcitationLimits& limits);
  bool measure(RunSettings settings, const ExcitationLimits& limits, PlantEstimate estimate);
  enum class Check { Passed, Failed, Longer };
  Check checkRun(const RunOutcome& outcome, PlantEstimate& found);
  void describeFriction();
  void adjustForFriction(DesignedGains& gains) const;
  void warnResonance();

  link::ControllerLink& m_link;
  AutoTuneRunner m_runner;
  AutoTuneFields m_fields;
  std::string m_beginCaption;
  int16_t m_savedI5 = 10;
  bool m_running = false;
  double m_plantGain = 0;        // K, the largest gain of the measured iterations
  double m_timeConstantSum = 0;  // [s]
  int m_measuredIterations = 0;
  std::vector<Identified> m_perIteration;
  std::optional<DesignedGains> m_lastDesign;
  MethodReport m_report;
};

}  // namespace kelvane::tuning
