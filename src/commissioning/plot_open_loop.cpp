// The open-loop test: command output and measured velocity, the check that a positive command makes the
// encoder count up, and what to do when it does not.

#include <algorithm>
#include <cmath>

#include "commissioning/plot_builder.h"
#include "commissioning/plot_series.h"
#include "commissioning/plot_texts.h"
#include "link/dialogs.h"

namespace kelvane::commissioning {

namespace {

// Below this spread of whole velocities [cts/ms] the motor did not really move.
constexpr int64_t kNegligibleVelocitySpread = 4;

// The sample 90 % into the first positive half cycle of the command, by its number 1..N.
int32_t directionCheckSample(const GatheredData& data) {
  const int repetitions = std::max<int>(data.repetitions, 1);
  const auto sample = static_cast<int32_t>((double(data.sampleCount) / (2.0 * repetitions)) * 0.9);
  return std::clamp(sample, 1, data.sampleCount);
}

}  // namespace

std::vector<double> openLoopVelocity(const GatheredData& data) {
  const GatheredSource& velocity = data.source(2);
  const double cyclesPerMs = data.servoCyclesPerMs();
  const double factor = cyclesPerMs > 0.0 ? cyclesPerMs : 1.0;
  std::vector<double> values;
  values.reserve(velocity.scaled.size());
  for (float v : velocity.scaled) values.push_back(double(v) * factor);
  return values;
}

namespace {

bool straddlesZero(const ValueAxis& axis) {
  return axis.minimum < 0.0 && axis.maximum > 0.0;
}

void makeSymmetric(ValueAxis& axis) {
  const double bound = std::max(-axis.minimum, axis.maximum);
  axis.minimum = -bound;
  axis.maximum = bound;
}

}  // namespace

std::optional<PlotModel> PlotBuilder::buildOpenLoop(const GatheredData& data, const MotorUnderTest& motor) {
  const std::vector<double> velocity = openLoopVelocity(data);  // [cts/ms]
  const GatheredSource& command = data.source(3);               // [bits]
  const double samplePeriodS =
      data.servoInterruptTime * double(data.gatherPeriod) / (kServoTimeUnitsPerMs * 1000.0);
  if (samplePeriodS == 0.0) {
    m_dialogs.ShowMessage(texts::kNumericalError, texts::kNumericalErrorTitle, link::style::kInformation);
  }

  int64_t largest = -2147483647;
  int64_t smallest = 2147483647;
  for (int32_t k = 0; k < data.sampleCount; ++k) {
    const auto whole = static_cast<int64_t>(std::trunc(velocity[static_cast<size_t>(k)]));
    if (whole > largest) largest = whole;
    if (whole < smallest) smallest = whole;
  }
  if (largest == smallest) ++largest;

  PlotModel model;
  ChartModel& chart = model.chart;
  chart = detail::chartFor(data);
  std::string& bottom = chart.titles[kBottomTitle];
  if (largest - smallest < kNegligibleVelocitySpread) {
    bottom = texts::kNegligibleVelocity;
  } else {
    chart.titles[kDateStampTitle] = dateStamp();
    const int32_t sample = directionCheckSample(data);
    if (velocity[static_cast<size_t>(sample - 1)] < 0.0) {
      bottom = std::string(texts::kReversedVelocity) +
               (motor.commutated ? texts::kRedoCommutationAdvice : texts::kInvertDecodeAdvice);
      const bool commutatedFromFeedback = motor.commutated && (motor.commChannel == motor.positionChannel ||
                                                               motor.commChannel == motor.velocityChannel);
      // Commutated from the feedback encoder, inverting its decode would also reverse the commutation: the
      // phase has to move instead. Otherwise the feedback decode is what to invert.
      model.panels.invertDirection = !commutatedFromFeedback;
      model.panels.phaseShift = commutatedFromFeedback;
      model.showWarning = !commutatedFromFeedback;
    } else {
      bottom = motor.slipGainTest ? texts::kSlipGainText : texts::kEncoderText;
      model.panels.openLoop = true;
      model.panels.examples = motor.slipGainTest;
      model.panelText = texts::kOpenLoopQuestion;
    }
  }

  chart.titles[kMainTitle] = texts::kOpenLoopTitle;
  // The question calls the velocity white and the command yellow. The command has its own axis on the right:
  // bits and counts per millisecond rarely share a scale.
  chart.series.push_back({texts::kCommandLegend, detail::toValues(command.scaled), SeriesColour::Yellow,
                          ValueAxisSide::Right, texts::kUnitOutputBits});
  chart.series.push_back(
      {texts::kVelocityLegend, velocity, SeriesColour::White, ValueAxisSide::Left, texts::kUnitVelocity});
  chart.leftAxisLabel = texts::kVelocityAxis;
  chart.rightAxisLabel = texts::kCommandAxis;
  chart.rightAxis = valueAxisFor(command.maximum, command.minimum, m_dialogs);
  if (!chart.rightAxis) return std::nullopt;
  // The whole-number extremes decide; the fractions beyond them must still show.
  const detail::Range velocityRange =
      detail::rangeOf({{double(smallest), double(largest)}, detail::rangeOf(velocity)});
  chart.leftAxis = valueAxisFor(velocityRange.maximum, velocityRange.minimum, m_dialogs);
  if (!chart.leftAxis) return std::nullopt;
  // The user compares the sign of the velocity with the sign of the command: both zeros on one line.
  if (straddlesZero(*chart.leftAxis) && straddlesZero(*chart.rightAxis)) {
    makeSymmetric(*chart.leftAxis);
    makeSymmetric(*chart.rightAxis);
  }
  return model;
}

}  // namespace kelvane::commissioning
