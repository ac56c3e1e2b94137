#pragma once
// Axis divisions of the gathered-data plots: the rounded gap used for every axis, the time labels of the x
// axis (one label per gap, placed on the sample that falls at that time) and the bounds of a value axis.

#include <optional>
#include <string>
#include <vector>

#include "commissioning/gathered_data.h"

namespace kelvane::link {
class Dialogs;
}

namespace kelvane::commissioning {

// The axis division for the range a - b: about a tenth of the range, on 1, 2, 5 steps (250 gives 30, 400 and
// 500 give 50, 700 and 1000 give 100). 0 for an empty or non-finite range.
double AxisGap(double a, double b);

struct AxisLabel {
  int pointIndex = 0;  // the sample (0 = first) the label stands under
  std::string text;
  bool operator==(const AxisLabel&) const = default;
};

struct TimeAxis {
  double gapMs = 0.0;             // [ms] between two labels
  std::vector<AxisLabel> labels;  // 0, gap, 2 gap ... up to the first multiple at or past the end
};

// Labels in milliseconds for the time the record spans; no labels when the sample period is 0.
TimeAxis timeAxisOf(const GatheredData& data);

struct ValueAxis {
  double minimum = 0.0;
  double maximum = 0.0;
  double step = 0.0;  // division between ticks
  bool operator==(const ValueAxis&) const = default;
};

// Bounds on whole gaps around [minimum, maximum]. A gap below 1 means there is too little to see: the user is
// asked "There was not enough data. Please try again" (OK / Cancel); OK abandons the plot (std::nullopt),
// Cancel draws it anyway.
std::optional<ValueAxis> valueAxisFor(double maximum, double minimum, link::Dialogs& dialogs);

// The bounds alone, without the question.
ValueAxis valueAxisBounds(double maximum, double minimum);

}  // namespace kelvane::commissioning
