#pragma once
// Turns the shared gathered-data record into what the plot window shows for one plot kind: the analysis of
// the response (step statistics, following error, open-loop direction check) and the chart and panels.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "commissioning/gathered_data.h"
#include "commissioning/plot_model.h"
#include "commissioning/step_statistics.h"

namespace kelvane::link {
class Dialogs;
}

namespace kelvane::commissioning {

// The driver library's response calculations.
class ResponseCalculations {
 public:
  virtual ~ResponseCalculations() = default;
  // The driver's statistics texts (20 characters each, as the driver writes them), in the order of the
  // first rows of kStepStatistics. relativePosition [cts] from the first sample; stepSize [cts];
  // servoInterruptTime I10; gatherPeriod I19.
  virtual DriverStatisticTexts stepStatistics(const std::vector<int32_t>& relativePosition, int32_t stepSize,
                                              int32_t servoInterruptTime, int32_t gatherPeriod) = 0;

  struct Extremes {
    int32_t smallest = 0;
    int32_t largest = 0;
  };
  // Turns positions [cts] into velocities [cts/ms] in place; returns the smallest and the largest velocity.
  virtual Extremes differentiate(std::vector<int32_t>& data, int32_t servoInterruptTime,
                                 int32_t gatherPeriod) = 0;
};

// What the open-loop analysis needs to know of the motor under test (from its setup record).
struct MotorUnderTest {
  bool commutated = false;  // the controller commutates it
  int commChannel = 0;
  int positionChannel = 0;
  int velocityChannel = 0;
  bool slipGainTest = false;  // the plot answers the induction motor's slip gain tuning
};

// The open-loop test's velocity as plotted [cts/ms]: the velocity register counts per servo cycle, turned
// into counts per millisecond of the record's servo period (without one, I10 read as 0, the values stay as
// gathered).
std::vector<double> openLoopVelocity(const GatheredData& data);

// "<prefix><date and time in the system's format>": the line that dates a plot.
std::string dateStampLine(const std::string& dateAndTime);
// The current local date and time in the system's default format.
std::string currentDateAndTime();

// Every statistic of a step record (sources 1 and 2 commanded and actual position [cts], data.stepSize),
// measured from where the motor stood when gathering began: the driver's texts, then the program's own rows.
// The plot and a kept run take their statistics from here.
StepStatisticTexts measureStepStatistics(ResponseCalculations& calculations, const GatheredData& data);

class PlotBuilder {
 public:
  PlotBuilder(ResponseCalculations& calculations, link::Dialogs& dialogs,
              std::function<std::string()> dateAndTime = currentDateAndTime);

  // The plot of the given kind, or std::nullopt when there is nothing to draw: a kind that is not a plot
  // kind, or the user abandoned it at the "not enough data" question. The record itself is left as uploaded,
  // so the same data can be plotted again or saved.
  std::optional<PlotModel> build(const GatheredData& data, int32_t kind, const MotorUnderTest& motor = {});

 private:
  std::optional<PlotModel> buildStep(const GatheredData& data, bool withEffort);
  std::optional<PlotModel> buildParabolic(const GatheredData& data, PlotKind kind);
  std::optional<PlotModel> buildOpenLoop(const GatheredData& data, const MotorUnderTest& motor);
  std::string dateStamp() const { return dateStampLine(m_dateAndTime()); }

  ResponseCalculations& m_calculations;
  link::Dialogs& m_dialogs;
  std::function<std::string()> m_dateAndTime;
};

}  // namespace kelvane::commissioning
