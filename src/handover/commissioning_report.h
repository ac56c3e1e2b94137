// The commissioning report of one controller: a cover (controller, firmware, date, who and what from the
// user's entry) and a page per motor with its settings and every test, gain set and move the session
// recorded, in time order, with their figures and plots. Free of widgets: the document is HTML whose
// pictures the caller draws (the program's own chart) and places beside it or embeds.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "commissioning/plot_model.h"
#include "history/history_store.h"

namespace kelvane::handover {

inline constexpr const char* kReportTitle = "Commissioning Report";
inline constexpr const char* kNoTestsRecorded = "No test was run on this motor in this session.";

struct ReportCover {
  std::string controllerType;   // "VEXA1"
  std::string firmwareDate;     // the controller's reply to "date"
  std::string firmwareVersion;  // to "ver"
  std::string date;             // when the report was made
  std::string preparedBy;       // the user's entry: who commissioned
  std::string machine;          // the user's entry: what (machine, customer, serial number)
  std::string notes;            // the user's entry, free text
};

// One line of a table: "Overshoot", "4.3", "%".
struct ReportRow {
  std::string name;
  std::string value;
  std::string unit;
  std::string meaning;  // settings only
};

struct ReportEntry {
  history::TimePoint time{};
  int64_t sequence = 0;
  std::string title;  // "Six-step commutation test", "Step move", "Gains implemented (auto-tuning)"
  std::string verdict;
  bool passed = true;
  std::vector<ReportRow> inputs;
  std::vector<ReportRow> results;
  // Gain sets: the gains before and as implemented; what the design asked and the verification achieved.
  std::vector<ReportRow> gainsBefore;
  std::vector<ReportRow> gains;
  std::vector<ReportRow> design;
  std::vector<ReportRow> achieved;
  std::optional<commissioning::ChartModel> plot;
};

struct MotorReport {
  int motor = 0;
  std::vector<ReportRow> settings;   // the I-variables the set-up wrote, with their meanings
  std::vector<ReportEntry> entries;  // in the order they happened
};

struct ReportContent {
  ReportCover cover;
  std::vector<MotorReport> motors;
};

// The settings of a motor as the report lists them.
using SettingsOfMotor = std::function<std::vector<ReportRow>(int motor)>;

ReportContent reportContent(const history::HistoryStore& store, const ReportCover& cover,
                            const std::vector<int>& motors, const SettingsOfMotor& settingsOf);

// The plot of a move as the plot window drew it: its traces against its time axis.
commissioning::ChartModel moveChart(const history::MoveRecord& move);
// A test's or move's traces against their common x axis; the first trace's unit on the left axis.
commissioning::ChartModel traceChart(const std::string& title, const history::Trace& xAxis,
                                     const std::vector<history::Trace>& traces);

// A figure as the windows show it.
std::string figureText(double value);

// The document. pictureOf gives the src of an entry's plot ("report_files/motor1_3.png", or a data: URL).
// pictureWidthPx: the width each plot is shown at; a page's text width, so no plot runs past the margin.
using PictureSource = std::function<std::string(int motor, std::size_t entry)>;
inline constexpr int kPictureWidthPx = 640;
std::string reportHtml(const ReportContent& content, const PictureSource& pictureOf,
                       int pictureWidthPx = kPictureWidthPx);

// Text made safe inside HTML.
std::string escapedHtml(const std::string& text);

}  // namespace kelvane::handover
