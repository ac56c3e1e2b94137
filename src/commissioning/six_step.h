#pragma once
// The six-step commutation test (Continue on the six-step page): a controller program holds the current
// vector at six angles 60 electrical degrees apart and records the encoder travel of each step. The sign of
// the travel sets the commutation phase direction Ix72; the travel itself is checked on the next page.
// Every motor is deactivated while the test runs and gets its activation back however the test ends.

#include <cstdint>
#include <functional>
#include <string>

#include "commissioning/commutation_work.h"
#include "commissioning/task_form.h"

namespace kelvane::link {
class ControllerLink;
class MotorRun;
}  // namespace kelvane::link

namespace kelvane::commissioning {

struct SixStepEntries {
  int magnitudeOption = -1;           // sixTestRadioButton 0..5, -1 none
  std::string MagText;                // user-defined magnitude [%]; the test puts "10" here after a bad entry
  std::string PhaseTimeTxt = "1000";  // [ms] per step
  // Asks first when the controller does not commutate the motor (Ix01 = 0): a caller that does not know the
  // motor to be brushless (kelvane-cli) sets it. The wizard offers the test on a brushless motor's page only,
  // where Ix01 is 0 until this very test has run.
  bool askWhenNotCommutated = false;
};

// The result of the analysis of six steps.
struct SixStepAnalysis {
  int32_t sum = 0;       // [cts]
  int32_t average = 0;   // [cts] rounded half to even
  bool problem = false;  // a step of 0, or one far from the average
};
SixStepAnalysis analyseSixSteps(const std::array<int32_t, 6>& steps);

class SixStepTest {
 public:
  static constexpr double kStepTolerance = 0.8;  // smallest ratio of a step to the average step
  static constexpr int32_t kDryRunStep = 1365;   // [cts] each step without a controller

  SixStepTest(link::ControllerLink& link, TaskSession& session, ProgressWindow& window,
              CommutationWork& work);

  // Puts a text into the wizard's title label and lets the window repaint.
  std::function<void(const std::string&)> showTitle;
  // The I-variable list window shows the stored values again.
  std::function<void()> refreshIVariableList;

  // Runs the test on motor (1..8). Returns the page result (1 moves on); page is the motor's page entry,
  // moved back when the user asks to re-enter the encoder channel.
  int run(int motor, SixStepEntries& entries, int16_t& page);
  // VEXA stopped answering, or answered what is not a value, during the last run.
  bool linkLost() const { return m_linkLost; }
  // The amplifier fault or limit check refused the last run.
  bool refusedBySafety() const { return m_refusedBySafety; }
  // How far the last run came: the test program was started (the motor was driven), six steps were read, a
  // kill or Cancel stopped it.
  struct RunEnd {
    bool started = false;
    bool measured = false;
    bool stopped = false;
    double magnitudePercent = 0;  // [% of full output] the current vector held
  };
  const RunEnd& lastRun() const { return m_lastRun; }

 private:
  bool magnitudeFrom(int motor, SixStepEntries& entries, double& percent);
  bool deactivateAll(link::MotorRun& run);
  bool measure(link::MotorRun& run, int motor, double percent, int32_t& readStatus);
  int analyse(int motor, int16_t& page);

  link::ControllerLink& m_link;
  TaskSession& m_session;
  ProgressWindow& m_window;
  CommutationWork& m_work;
  bool m_linkLost = false;
  bool m_refusedBySafety = false;
  RunEnd m_lastRun;
};

}  // namespace kelvane::commissioning
