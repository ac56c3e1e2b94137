#pragma once
// Small gathered-data records and a stand-in for the driver's response calculations.

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "commissioning/gathered_data.h"
#include "commissioning/gathered_data_upload.h"
#include "commissioning/plot_builder.h"

namespace kelvane::testing {

using commissioning::GatheredData;

// 3713707 / 8388608 is about 0.4427 ms.
inline constexpr int32_t kI10Default = 3713707;  // [1/8388608 ms] 0.4427 ms servo period

// A record as the upload leaves it, with scale factor 1 on every source.
inline GatheredData makeRecord(std::vector<double> s1, std::vector<double> s2, std::vector<double> s3,
                               int32_t i10 = kI10Default, int32_t i19 = 1) {
  // The sample count comes from s1, so the three vectors are expected to be the same length.
  GatheredData data;
  data.servoInterruptTime = i10;
  data.gatherPeriod = i19;
  data.sampleCount = static_cast<int32_t>(s1.size());
  data.source(1).raw = std::move(s1);
  data.source(2).raw = std::move(s2);
  data.source(3).raw = std::move(s3);
  // The scaling must run after the raw vectors are set, because it derives the values the plots
  // read from them.
  commissioning::scaleGatheredSamples(data);
  return data;
}

// n samples of f(k), k = 0..n-1.
template <typename F>
std::vector<double> samples(int n, F f) {
  std::vector<double> v(static_cast<size_t>(n));
  for (int k = 0; k < n; ++k) v[static_cast<size_t>(k)] = f(k);
  return v;
}

// The tests read the last* fields and the differentiation count back after a plot is built.
class FakeCalculations : public commissioning::ResponseCalculations {
 public:
  commissioning::DriverStatisticTexts stepStatistics(const std::vector<int32_t>& relativePosition,
                                                     int32_t stepSize, int32_t servoInterruptTime,
                                                     int32_t gatherPeriod) override {
    // Records the arguments so a test can check what the builder sent.
    lastRelative = relativePosition;
    lastStepSize = stepSize;
    lastI10 = servoInterruptTime;
    lastI19 = gatherPeriod;
    return texts;
  }
  // Backward differences per sample period [cts/ms], truncated; the first sample repeats the second.
  Extremes differentiate(std::vector<int32_t>& data, int32_t servoInterruptTime,
                         int32_t gatherPeriod) override {
    ++differentiations;
    // The sample period in ms is the gather period times the servo time. For example, i10 =
    // 4194304 and i19 = 1 give 0.5 ms.
    const double periodMs = gatherPeriod * (servoInterruptTime / 8388608.0);
    std::vector<int32_t> v(data.size(), 0);
    // Each difference is divided by the period and truncated toward zero. Data {0, 5, 15} at 0.5
    // ms gives {_, 10, 20}.
    for (size_t k = 1; k < data.size(); ++k) v[k] = static_cast<int32_t>((data[k] - data[k - 1]) / periodMs);
    // The first sample has no predecessor, so it copies the second, which turns {_, 10, 20} into
    // {10, 10, 20}. A single sample stays 0.
    if (v.size() > 1) v[0] = v[1];
    // The extremes start at the first value, or at 0 when there is no data. They are then widened
    // over every value.
    Extremes e{v.empty() ? 0 : v[0], v.empty() ? 0 : v[0]};
    for (int32_t x : v) e.smallest = std::min(e.smallest, x), e.largest = std::max(e.largest, x);
    // The derivative replaces the caller's data in place.
    data = v;
    return e;
  }

  // Padded strings returned for every step, which the form test compares label by label.
  commissioning::DriverStatisticTexts texts{"   12.3 ms          ", "   20.1 ms          ",
                                            "   15.2 Hz          ", "   4.6 %            ",
                                            "   0.70             ", "   55.0 ms          "};
  std::vector<int32_t> lastRelative;
  int32_t lastStepSize = 0, lastI10 = 0, lastI19 = 0;
  int differentiations = 0;
};

}  // namespace kelvane::testing
