/*
 * Writes a chart as comma-separated text. The header names each series with its unit, and each
 * following row holds one point's time and each series' value. savePlotCsv opens the file,
 * replacing any earlier one, and reports whether opening or writing failed.
 */
#include "commissioning/plot_csv.h"

#include <cstdio>
#include <fstream>

#include "commissioning/plot_texts.h"

namespace kelvane::commissioning {

namespace {

std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", value);  // enough digits to read a float back unchanged
  return text;
}

std::string columnName(const PlotSeries& series) {
  std::string name = series.legend.empty() ? texts::kOutputColumn : series.legend;
  if (!series.unit.empty()) name += " [" + series.unit + "]";
  // A legend never holds a comma today; keep the header readable if one ever does.
  for (char& c : name) {
    if (c == ',') c = ';';
  }
  return name;
}

}  // namespace

void writePlotCsv(std::ostream& out, const ChartModel& chart, double samplePeriodMs) {
  out << "time [ms]";
  for (const PlotSeries& series : chart.series) out << ',' << columnName(series);
  out << '\n';
  // Time comes from the point number alone: a period of 0.5 ms gives 0, 0.5, 1 ...
  for (int k = 0; k < chart.pointCount; ++k) {
    out << number(k * samplePeriodMs);
    const auto i = static_cast<size_t>(k);
    for (const PlotSeries& series : chart.series) {
      // A series shorter than pointCount leaves an empty cell, so the later columns stay under
      // their headers.
      out << ',' << (i < series.values.size() ? number(series.values[i]) : std::string());
    }
    out << '\n';
  }
}

bool savePlotCsv(const std::string& path, const ChartModel& chart, double samplePeriodMs) {
  // Binary mode keeps each '\n' as written on every platform.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) return false;
  writePlotCsv(file, chart, samplePeriodMs);
  // Flushing first makes a failed write of buffered rows show in the stream state checked next.
  file.flush();
  return static_cast<bool>(file);
}

}  // namespace kelvane::commissioning
