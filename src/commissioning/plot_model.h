#pragma once
// What the plot window shows for one gathered-data plot, computed without any widget: the chart (titles,
// series, time labels, value axes) and the window's panels, texts and buttons.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "commissioning/plot_axes.h"
#include "commissioning/step_statistics.h"

namespace kelvane::commissioning {

// Colours keep the meaning the advice texts give them, on a dark background.
enum class SeriesColour { White, Red, Yellow, Green, Cyan };  // Green, Cyan: further runs of a comparison
enum class ValueAxisSide { Left, Right };

struct PlotSeries {
  std::string legend;          // empty: no legend entry
  std::vector<double> values;  // one per sample, point 0 = first sample
  SeriesColour colour = SeriesColour::White;
  ValueAxisSide axis = ValueAxisSide::Left;
  std::string unit;  // of values, as the axis and the saved file name it ("cts/ms", "V" ...)
};

// The four title places of the chart.
enum TitlePosition { kDateStampTitle = 0, kLeftTitle = 1, kMainTitle = 2, kBottomTitle = 3 };

struct ChartModel {
  std::array<std::string, 4> titles;  // by TitlePosition
  std::vector<PlotSeries> series;
  int pointCount = 0;
  std::vector<AxisLabel> timeLabels;   // per-point x labels [ms]; empty: number the samples
  std::optional<ValueAxis> leftAxis;   // std::nullopt: the chart scales to the data
  std::optional<ValueAxis> rightAxis;  // only when a series uses the right axis
  // Axis captions, each with the unit of what is drawn against it.
  std::string timeAxisLabel = "Time (ms)";
  std::string leftAxisLabel;
  std::string rightAxisLabel;
};

// Panels of the plot window; each one is shown only when the plot it belongs to is drawn.
struct PanelVisibility {
  bool step = false;             // StepPanel: statistics and "Filter the Plot Data"
  bool parabolic = false;        // ParabolicPanel: advice text
  bool openLoop = false;         // OpenLoopPanel: the question with Yes and No
  bool phaseShift = false;       // OpenLoop2Panel: the 180 degree phase shift correction
  bool invertDirection = false;  // PlotPanel / cmdInvDir: invert the encoder decode
  bool finePhase = false;        // VdqPanel: abort of a fine phase test
  bool examples = false;         // IndPanel: example plots of the slip gain tuning
  bool operator==(const PanelVisibility&) const = default;
};

struct PlotModel {
  ChartModel chart;
  PanelVisibility panels;
  StepStatisticTexts statistics;  // StatLabel 0.. (step plots), in the order of kStepStatistics
  std::string legendLabel;        // LegendLabel
  std::string panelText;          // advice or explanation beside the chart (ParabolicPanel, OpenLoopPanel)
  bool showWarning = false;       // WarningTxt blinks
};

}  // namespace kelvane::commissioning
