#pragma once
// Step response statistics of a gathered position record, and the six 20-character texts the plot shows.
// The definitions (also stated in vexalink_routines.h beside CalculateStepStatistics):
// - Positions are taken relative to the first sample, so a step from 1000 to 2000 reads as one from 0 to 1000
//   and a step downwards reads like one upwards.
// - A record whose last tenth lies back near the start while the end of its first half lies near the step is
// an
//   out-and-back move: only its first half (the outward step) is analysed.
// - Final value: the mean of the last tenth of the analysed samples. Every percentage is of that final value
//   (the step the motor actually made).
// - Rise time: from the first crossing of 10 % to the first crossing of 90 % of the final value.
// - Peak time: from the first sample (the step's start) to the largest excursion towards the step, counted
// only
//   when it lies before the last tenth and exceeds the final value by at least 1 count and 0.1 %.
// - Overshoot: that excursion beyond the final value, in percent of the final value.
// - Settling time: the last exit from the band of +-2 % around the final value; when the record is still
// outside
//   the band within its last tenth the response is reported as not settled.
// - Damping ratio from the overshoot M: z = -ln(M) / sqrt(pi^2 + ln(M)^2); natural frequency from the peak
//   time tp: fn = 1 / (2 tp sqrt(1 - z^2)) [Hz]. Without overshoot both are reported as not available.
// - A record that is no step response of a stable loop gets no damping ratio or natural frequency: an
//   overshoot of 100 % or more, or an oscillation that has not settled and whose swing in the last tenth is
//   at least 90 % of the first overshoot (sustained or growing): "n/a: not a step resp".

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace kelvane::driver {

struct StepStatistics {
  int analysedSamples = 0;  // samples of the outward step (all, or the first half of an out-and-back record)
  bool moved = false;       // false: the response never left the start value
  double finalValue = 0;    // [cts] relative to the first sample
  std::optional<double> riseTimeMs;
  std::optional<double> peakTimeMs;          // only with overshoot
  std::optional<double> overshootPercent;    // empty: no overshoot
  std::optional<double> dampingRatio;        // empty: no overshoot to derive it from
  std::optional<double> naturalFrequencyHz;  // empty: no overshoot to derive it from
  std::optional<double> settlingTimeMs;      // empty: not settled within the record
  bool stepResponse = true;                  // false: diverging or sustained oscillation (see above)
};

// positions: the gathered positions, sample 1 first; stepSize: the commanded step [cts] (may be 0 when
// unknown); samplePeriodMs: time between two samples [ms], above 0.
StepStatistics analyseStep(std::span<const std::int32_t> positions, std::int32_t stepSize,
                           double samplePeriodMs);

inline constexpr std::size_t kStatisticTextLength = 20;

// The six texts in the order rise time, peak time, natural frequency, overshoot, damping ratio, settling
// time; each exactly kStatisticTextLength characters (left-aligned, padded with blanks).
std::array<std::string, 6> statisticTexts(const StepStatistics& statistics);

// One text filling every field when no statistics can be computed (bad arguments).
std::array<std::string, 6> statisticTexts(const std::string& reason);

}  // namespace kelvane::driver
