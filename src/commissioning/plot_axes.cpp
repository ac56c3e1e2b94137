#include "commissioning/plot_axes.h"

#include <cmath>
#include <cstdio>

#include "commissioning/plot_texts.h"
#include "link/dialogs.h"

namespace kelvane::commissioning {

double AxisGap(double a, double b) {
  const double range = a - b;
  if (!std::isfinite(range) || range == 0.0) return 0.0;
  int exponent = static_cast<int>(std::floor(std::log10(std::fabs(range))));
  // log10 may land a hair below an exact power of ten; the mantissa must lie in [1, 10).
  if (std::fabs(range) >= std::pow(10.0, exponent + 1)) ++exponent;
  if (std::fabs(range) < std::pow(10.0, exponent)) --exponent;
  double mantissa = range / std::pow(10.0, exponent);
  const double whole = std::floor(mantissa);
  if (whole == 3.0 || whole == 4.0) mantissa = 5.0;
  if (mantissa <= 5.0) return std::floor(mantissa + 0.9999999999999) * std::pow(10.0, exponent - 1);
  return std::pow(10.0, exponent);
}

namespace {

std::string timeText(double ms, double gapMs) {
  char text[32];
  if (gapMs >= 1.0) {
    std::snprintf(text, sizeof text, "%.0f", ms);
  } else {
    // Sub-millisecond gaps (a handful of samples): enough decimals to tell the labels apart.
    const int decimals = static_cast<int>(std::ceil(-std::log10(gapMs)));
    std::snprintf(text, sizeof text, "%.*f", decimals, ms);
  }
  return text;
}

}  // namespace

TimeAxis timeAxisOf(const GatheredData& data) {
  TimeAxis axis;
  const double totalMs = data.totalTimeMs();
  if (!(totalMs > 0.0) || !std::isfinite(totalMs)) return axis;
  axis.gapMs = AxisGap(totalMs, 0.0);
  const double roundedTotal = std::nearbyint(totalMs);
  const double roundedGap = std::nearbyint(axis.gapMs);
  long count = roundedGap >= 1.0 ? static_cast<long>(roundedTotal / roundedGap)
                                 : static_cast<long>(std::floor(totalMs / axis.gapMs));
  if (count * axis.gapMs < totalMs) ++count;
  for (long i = 0; i <= count; ++i) {
    const double t = i * axis.gapMs;
    const int index =
        static_cast<int>(t * (kServoTimeUnitsPerMs / data.servoInterruptTime) / data.gatherPeriod);
    // With fewer samples than labels several times fall on one point: the first one keeps it.
    if (!axis.labels.empty() && axis.labels.back().pointIndex == index) continue;
    axis.labels.push_back({index, timeText(t, axis.gapMs)});
  }
  return axis;
}

ValueAxis valueAxisBounds(double maximum, double minimum) {
  if (!(maximum > minimum)) maximum = minimum + 1.0;  // flat data still gets a range of 1
  ValueAxis axis;
  axis.step = AxisGap(maximum, minimum);
  const double gap = axis.step;
  if (gap >= 1.0) {
    // Whole gaps from the whole part of each bound, moved out by one gap when that cuts into the data.
    axis.minimum = std::trunc(std::trunc(minimum) / gap) * gap;
    axis.maximum = std::trunc(std::trunc(maximum) / gap) * gap;
    if (axis.minimum > minimum) axis.minimum -= gap;
    if (axis.maximum < maximum) axis.maximum += gap;
  } else {
    // Below one count per gap the whole parts say nothing: round the bounds themselves outward.
    // (A bound already on a gap must stay there despite the rounding of the division.)
    axis.minimum = std::floor(minimum / gap + 1e-9) * gap;
    axis.maximum = std::ceil(maximum / gap - 1e-9) * gap;
  }
  return axis;
}

std::optional<ValueAxis> valueAxisFor(double maximum, double minimum, link::Dialogs& dialogs) {
  const ValueAxis axis = valueAxisBounds(maximum, minimum);
  if (axis.step < 1.0 &&
      dialogs.askOkCancel(texts::kNotEnoughDataTitle, texts::kNotEnoughData) == link::StandardAnswer::Ok) {
    return std::nullopt;
  }
  return axis;
}

}  // namespace kelvane::commissioning
