#pragma once
// The one chart of the program, drawn with QCustomPlot: several series against a common x axis of points,
// per-point x labels, four title places, legends, and value axes with fixed bounds and step (left, and right
// for a series on another scale). Dark background, so white, red and yellow curves read as the advice texts
// say.

#include <QColor>
#include <QString>
#include <QWidget>
#include <array>
#include <optional>
#include <utility>
#include <vector>

class QCustomPlot;
class QCPTextElement;

namespace kelvane::app {

class ChartAdapter {
 public:
  enum class Side { Left, Right };
  // Title places: 0 a small line at the top, 1 the left axis, 2 the main title, 3 a text under the chart.
  static constexpr int kTitlePositions = 4;

  struct Bounds {
    double minimum = 0.0;
    double maximum = 1.0;
    double step = 0.0;  // 0: the chart picks the ticks
  };

  // The chart widget is a child of parent; objectName names it for tests and people.
  explicit ChartAdapter(QWidget* parent, const QString& objectName = QStringLiteral("Chart1"));

  QCustomPlot* widget() const { return m_plot; }

  // Empties series, labels, titles and axes.
  void clear();
  void setTitle(int position, const QString& text);
  QString title(int position) const;
  // Series are points 0..n-1 of the common x axis. An empty legend keeps the series out of the legend.
  void addSeries(const QString& legend, const std::vector<double>& values, const QColor& colour,
                 Side side = Side::Left);
  int seriesCount() const;
  // Text under given points of the x axis; without labels the points are numbered.
  void setPointLabels(const std::vector<std::pair<int, QString>>& labels);
  // Captions of the time axis and of the right value axis (the left one is title place 1).
  void setTimeAxisLabel(const QString& text);
  void setRightAxisLabel(const QString& text);
  QString axisLabel(Side side) const;
  QString timeAxisLabel() const;
  // Fixed bounds and step for a value axis; std::nullopt fits the axis to its series.
  void setValueAxis(Side side, const std::optional<Bounds>& bounds);
  // Draws now (also when not shown) and writes a PNG of the given size; false when the file cannot be
  // written.
  bool savePng(const QString& path, int width, int height);
  void replot();

 private:
  void relayoutTitles();
  void fitXAxis();

  QCustomPlot* m_plot;
  std::array<QCPTextElement*, kTitlePositions> m_titles{};
  std::array<QString, kTitlePositions> m_titleTexts;
  int m_pointCount = 0;
  int m_lastLabelIndex = 0;
};

// Colours of the dark chart.
QColor chartBackground();
QColor chartForeground();

}  // namespace kelvane::app
