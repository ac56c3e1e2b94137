#pragma once
// The automatic position loop tuning window's core: its fields, the checks of Begin and Auto-Tune Again, the
// iteration loop on the controller and the gain computation whose result the results window shows.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tuning/auto_tune_run.h"
#include "tuning/gain_design.h"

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

  // The kept measurements and the last design, for display and tests.
  double plantGain() const { return m_plantGain; }
  double timeConstant() const;
  const std::vector<Identified>& iterationResults() const { return m_perIteration; }
  const std::optional<DesignedGains>& lastDesign() const { return m_lastDesign; }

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
};

}  // namespace kelvane::tuning
