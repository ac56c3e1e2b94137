#pragma once
// Small helpers shared by the plot kinds.

#include <algorithm>
#include <vector>

#include "commissioning/gathered_data.h"
#include "commissioning/plot_model.h"

namespace kelvane::commissioning::detail {

inline std::vector<double> toValues(const std::vector<float>& samples) {
  return std::vector<double>(samples.begin(), samples.end());
}

struct Range {
  double minimum = 0.0;
  double maximum = 0.0;
};

// The span of every series drawn against one axis, so no curve is cut off at the edge.
inline Range rangeOf(std::initializer_list<Range> ranges) {
  Range all = *ranges.begin();
  for (const Range& r : ranges) {
    all.minimum = std::min(all.minimum, r.minimum);
    all.maximum = std::max(all.maximum, r.maximum);
  }
  return all;
}

inline Range rangeOf(const std::vector<double>& values) {
  if (values.empty()) return {};
  const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
  return {*lo, *hi};
}

// Chart of N points with the time labels of the record.
inline ChartModel chartFor(const GatheredData& data) {
  ChartModel chart;
  chart.pointCount = data.sampleCount;
  chart.timeLabels = timeAxisOf(data).labels;
  return chart;
}

}  // namespace kelvane::commissioning::detail
