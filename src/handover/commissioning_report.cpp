/*
 * Builds the commissioning report in two stages: reportContent turns each motor's recorded tests,
 * gain sets and moves into ReportEntry rows sorted by sequence, and reportHtml writes that content
 * as one HTML document. Numbers become text through figureText, and plots become ChartModel
 * through traceChart. The pictures come from the caller's pictureOf by motor and entry index, so
 * that index must follow the order reportContent left the entries in. Text from the records passes
 * through escapedHtml before it reaches the markup.
 */
#include "handover/commissioning_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "link/command_text.h"

namespace kelvane::handover {

namespace {

std::vector<ReportRow> rowsOf(const std::vector<history::Figure>& figures) {
  std::vector<ReportRow> rows;
  // Figures keep their unit column and get their value text from figureText; settings already hold
  // text and have no unit.
  for (const auto& f : figures) rows.push_back({f.name, figureText(f.value), f.unit, ""});
  return rows;
}

std::vector<ReportRow> rowsOf(const std::vector<history::Setting>& settings) {
  std::vector<ReportRow> rows;
  for (const auto& s : settings) rows.push_back({s.name, s.value, "", ""});
  return rows;
}

// Each gain's suffix becomes that motor's I-variable name through IVariableName, so the row names
// the variable of this motor.
std::vector<ReportRow> rowsOf(const history::GainSet& gains, int motor) {
  std::vector<ReportRow> rows;
  for (const auto& [suffix, value] : gains)
    rows.push_back({link::IVariableName(motor, suffix), value, "", ""});
  return rows;
}

// Only an ASCII lowercase first letter is raised: "six-step" gives "Six-step", and empty or
// already capitalised text comes back unchanged.
std::string capitalised(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

ReportEntry testEntry(const history::TestRecord& test) {
  ReportEntry entry;
  entry.time = test.time;
  entry.sequence = test.sequence;
  entry.title = capitalised(test.kind);
  entry.verdict = test.verdict;
  entry.passed = test.passed;
  entry.inputs = rowsOf(test.inputs);
  entry.results = rowsOf(test.results);
  // A plot is made only with traces and a non-empty x axis; traceChart sizes every series to the x
  // axis, so an empty axis would draw no points.
  if (!test.traces.empty() && !test.xAxis.values.empty())
    entry.plot = traceChart(capitalised(test.kind), test.xAxis, test.traces);
  return entry;
}

ReportEntry gainSetEntry(const history::GainSetRecord& set, int motor) {
  ReportEntry entry;
  entry.time = set.time;
  entry.sequence = set.sequence;
  entry.title = "Gains implemented (" + set.origin + ")";
  entry.gainsBefore = rowsOf(set.before, motor);
  entry.gains = rowsOf(set.gains, motor);
  entry.design = rowsOf(set.design);
  entry.achieved = rowsOf(set.achieved);
  // Design figures without achieved ones mean no move checked this set; passed stays true, so the
  // verdict is printed plain, not bold.
  if (!set.design.empty() && set.achieved.empty()) entry.verdict = "Not verified by a move.";
  return entry;
}

ReportEntry moveEntry(const history::MoveRecord& move, int motor) {
  ReportEntry entry;
  entry.time = move.time;
  entry.sequence = move.sequence;
  entry.title = capitalised(history::moveKindName(move.kind)) + " move";
  entry.inputs = {{"Size", std::to_string(move.sizeCts), "cts", ""},
                  {"Time", std::to_string(move.timeMs), "ms", ""},
                  {"One direction", move.oneDirection ? "yes" : "no", "", ""}};
  for (const auto& row : rowsOf(move.gains, motor)) entry.inputs.push_back(row);
  entry.results = rowsOf(move.statistics);
  // Any outcome other than Completed marks the entry as not passed and names the outcome in the
  // verdict.
  entry.passed = move.outcome == history::MoveOutcome::Completed;
  if (!entry.passed)
    entry.verdict = std::string("The move was ") + history::moveOutcomeName(move.outcome) + ".";
  if (!move.traces.empty() && !move.xAxis.values.empty()) entry.plot = moveChart(move);
  return entry;
}

}  // namespace

std::string figureText(double value) {
  if (!std::isfinite(value)) return "-";
  char text[32];
  // Whole values under 1e12 in size print with no decimals (3.0 gives "3"); others use four
  // significant digits (2.5 gives "2.5", 12345.6 gives "1.235e+04"). The bound keeps "%.0f" within
  // the 32-character buffer. Non-finite values show as "-".
  if (value == std::floor(value) && std::fabs(value) < 1e12)
    std::snprintf(text, sizeof text, "%.0f", value);
  else
    std::snprintf(text, sizeof text, "%.4g", value);
  return text;
}

commissioning::ChartModel moveChart(const history::MoveRecord& move) {
  return traceChart(capitalised(history::moveKindName(move.kind)) + " move: " + std::to_string(move.sizeCts) +
                        " cts in " + std::to_string(move.timeMs) + " ms",
                    move.xAxis, move.traces);
}

commissioning::ChartModel traceChart(const std::string& title, const history::Trace& xAxis,
                                     const std::vector<history::Trace>& traces) {
  commissioning::ChartModel chart;
  chart.titles[commissioning::kMainTitle] = title;
  chart.pointCount = static_cast<int>(xAxis.values.size());
  chart.timeAxisLabel = xAxis.name + (xAxis.unit.empty() ? "" : " (" + xAxis.unit + ")");
  // With no traces the chart keeps only its title, point count and time-axis label, and has no
  // value-axis labels.
  if (traces.empty()) return chart;
  const std::string leftUnit = traces.front().unit;
  static const commissioning::SeriesColour colours[] = {commissioning::SeriesColour::White,
                                                        commissioning::SeriesColour::Red,
                                                        commissioning::SeriesColour::Yellow};
  std::size_t k = 0;
  std::string rightUnit;
  for (const auto& trace : traces) {
    commissioning::PlotSeries series;
    series.legend = trace.name;
    series.values = trace.values;
    // A shorter trace is padded with its last value up to the x axis length, an empty one with
    // zeros, and a longer one is cut to that length.
    series.values.resize(xAxis.values.size(), series.values.empty() ? 0.0 : series.values.back());
    series.unit = trace.unit;
    // Colours cycle white, red, yellow in trace order, so the fourth trace is white again.
    series.colour = colours[k++ % 3];
    // Any trace whose unit differs from the first trace's goes on the right axis; with several
    // such units, the right label shows the last one seen.
    series.axis =
        trace.unit == leftUnit ? commissioning::ValueAxisSide::Left : commissioning::ValueAxisSide::Right;
    if (series.axis == commissioning::ValueAxisSide::Right) rightUnit = trace.unit;
    chart.series.push_back(std::move(series));
  }
  chart.leftAxisLabel = "(" + leftUnit + ")";
  if (!rightUnit.empty()) chart.rightAxisLabel = "(" + rightUnit + ")";
  // Labels at about ten of the samples, as the plot window numbers its axis.
  const std::size_t step = std::max<std::size_t>(1, xAxis.values.size() / 10);
  for (std::size_t i = 0; i < xAxis.values.size(); i += step)
    chart.timeLabels.push_back({static_cast<int>(i), figureText(xAxis.values[i])});
  return chart;
}

ReportContent reportContent(const history::HistoryStore& store, const ReportCover& cover,
                            const std::vector<int>& motors, const SettingsOfMotor& settingsOf) {
  ReportContent content;
  content.cover = cover;
  for (const int motor : motors) {
    MotorReport report;
    report.motor = motor;
    // An empty settingsOf leaves the settings empty, and table() then skips the Settings section.
    if (settingsOf) report.settings = settingsOf(motor);
    const history::MotorHistory& history = store.motor(motor);
    for (const auto& test : history.tests) report.entries.push_back(testEntry(test));
    for (const auto& set : history.gainSets) report.entries.push_back(gainSetEntry(set, motor));
    for (const auto& move : history.moves) report.entries.push_back(moveEntry(move, motor));
    // The three kinds are merged by sequence alone, and std::sort is not stable, so entries with
    // equal sequence may come in either order. The position after this sort is the index
    // reportHtml passes to pictureOf.
    std::sort(report.entries.begin(), report.entries.end(),
              [](const ReportEntry& a, const ReportEntry& b) { return a.sequence < b.sequence; });
    content.motors.push_back(std::move(report));
  }
  return content;
}

// Both '\r' and '\n' become <br>, so a "\r\n" pair gives two breaks.
std::string escapedHtml(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\r':
      case '\n':
        out += "<br>";
        break;
      default:
        out += c;
    }
  }
  return out;
}

namespace {

void table(std::ostringstream& html, const std::string& caption, const std::vector<ReportRow>& rows,
           bool meanings = false) {
  if (rows.empty()) return;
  html << "<p><b>" << escapedHtml(caption) << "</b></p>\n"
       << "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">\n";
  // A setting's meaning says its unit; inputs carry theirs in their names.
  const bool third = meanings || std::any_of(rows.begin(), rows.end(),
                                             [](const ReportRow& row) { return !row.unit.empty(); });
  for (const ReportRow& row : rows) {
    html << "<tr><td>" << escapedHtml(row.name) << "</td><td align=\"right\">" << escapedHtml(row.value)
         << "</td>";
    if (third) html << "<td>" << escapedHtml(meanings ? row.meaning : row.unit) << "</td>";
    html << "</tr>\n";
  }
  html << "</table>\n";
}

// Design against achieved, side by side by name.
void comparison(std::ostringstream& html, const ReportEntry& entry) {
  if (entry.design.empty() && entry.achieved.empty()) return;
  html << "<p><b>Verification: achieved against design</b></p>\n"
       << "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">\n"
       << "<tr><th>Figure</th><th>Design</th><th>Achieved</th><th>Unit</th></tr>\n";
  // Names come in design order, followed by names that only the achieved list has, each name once.
  std::vector<std::string> names;
  for (const auto& row : entry.design) names.push_back(row.name);
  for (const auto& row : entry.achieved)
    if (std::find(names.begin(), names.end(), row.name) == names.end()) names.push_back(row.name);
  auto find = [](const std::vector<ReportRow>& rows, const std::string& name) -> const ReportRow* {
    for (const auto& row : rows)
      if (row.name == name) return &row;
    return nullptr;
  };
  for (const auto& name : names) {
    const ReportRow* design = find(entry.design, name);
    const ReportRow* achieved = find(entry.achieved, name);
    html << "<tr><td>" << escapedHtml(name) << "</td><td align=\"right\">"
         << (design ? escapedHtml(design->value) : "-") << "</td><td align=\"right\">"
         << (achieved ? escapedHtml(achieved->value) : "-") << "</td><td>"
         << escapedHtml(design ? design->unit : achieved->unit) << "</td></tr>\n";
  }
  html << "</table>\n";
}

void gainTable(std::ostringstream& html, const ReportEntry& entry) {
  if (entry.gains.empty()) return;
  html << "<p><b>Gains</b></p>\n<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">\n"
       << "<tr><th>Variable</th><th>Before</th><th>Implemented</th></tr>\n";
  for (const auto& row : entry.gains) {
    std::string before = "-";
    // The Before value is that of the gainsBefore row with the same name, the last match winning,
    // or "-" when there is none.
    for (const auto& b : entry.gainsBefore)
      if (b.name == row.name) before = b.value;
    html << "<tr><td>" << escapedHtml(row.name) << "</td><td align=\"right\">" << escapedHtml(before)
         << "</td><td align=\"right\">" << escapedHtml(row.value) << "</td></tr>\n";
  }
  html << "</table>\n";
}

}  // namespace

std::string reportHtml(const ReportContent& content, const PictureSource& pictureOf, int pictureWidthPx) {
  const ReportCover& c = content.cover;
  std::ostringstream html;
  html << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" << kReportTitle
       << "</title></head>\n"
       << "<body>\n<h1>" << kReportTitle << "</h1>\n"
       << "<table cellpadding=\"4\">\n";
  const std::pair<const char*, const std::string*> cover[] = {
      {"Machine", &c.machine},
      {"Commissioned by", &c.preparedBy},
      {"Date", &c.date},
      {"Controller", &c.controllerType},
      {"Firmware date", &c.firmwareDate},
      {"Firmware version", &c.firmwareVersion},
  };
  // Every cover row is written, even when its value is empty.
  for (const auto& [name, value] : cover)
    html << "<tr><td><b>" << name << "</b></td><td>" << escapedHtml(*value) << "</td></tr>\n";
  html << "</table>\n";
  if (!c.notes.empty()) html << "<p>" << escapedHtml(c.notes) << "</p>\n";
  html << "<p>Motors in this report:";
  for (const auto& motor : content.motors) html << " #" << motor.motor;
  html << "</p>\n";

  for (const MotorReport& motor : content.motors) {
    // Each motor starts on a new printed page.
    html << "<h2 style=\"page-break-before: always\">Motor #" << motor.motor << "</h2>\n";
    table(html, "Settings", motor.settings, true);
    if (motor.entries.empty()) {
      html << "<p><i>" << kNoTestsRecorded << "</i></p>\n";
      continue;
    }
    // k is the entry's position in motor.entries and counts entries without plots too; pictureOf
    // receives this same index.
    for (std::size_t k = 0; k < motor.entries.size(); ++k) {
      const ReportEntry& entry = motor.entries[k];
      // A blank line apart: the text document lets a heading touch the table before it.
      if (k > 0) html << "<p>&nbsp;</p>\n";
      html << "<h3>" << history::clockText(entry.time) << "  " << escapedHtml(entry.title)
           << (entry.passed ? "" : " (not passed)") << "</h3>\n";
      if (!entry.verdict.empty())
        html << "<p>" << (entry.passed ? "" : "<b>") << escapedHtml(entry.verdict)
             << (entry.passed ? "" : "</b>") << "</p>\n";
      table(html, "Inputs", entry.inputs);
      table(html, "Results", entry.results);
      gainTable(html, entry);
      comparison(html, entry);
      // A picture appears only when the entry has a plot and the caller gave pictureOf; it is
      // drawn at pictureWidthPx, and the style shrinks it to fit a narrower page.
      if (entry.plot && pictureOf)
        html << "<p><img src=\"" << escapedHtml(pictureOf(motor.motor, k)) << "\" width=\"" << pictureWidthPx
             << "\" style=\"max-width: 100%; height: auto\"></p>\n";
    }
  }
  html << "</body></html>\n";
  return html.str();
}

}  // namespace kelvane::handover
