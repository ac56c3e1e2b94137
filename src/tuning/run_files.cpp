/*
 * Keeps a run as a JSON file beside its plot's CSV and loads it back for a comparison.
 * loadSavedRun tries the JSON path from runFileFor first. If that file cannot be opened, it
 * rebuilds the run from the CSV's time, commanded and actual columns. The rebuild restores a
 * GatheredData with one sample per gather period and takes its servo interrupt time from the first
 * time step. It then measures statistics with the same move_runs functions used for a freshly
 * gathered move.
 */
#include "tuning/run_files.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "commissioning/gathered_data.h"
#include "commissioning/plot_builder.h"
#include "commissioning/plot_texts.h"
#include "history/history_file.h"
#include "tuning/move_runs.h"

namespace kelvane::tuning {

namespace {

std::vector<std::string> cells(const std::string& line) {
  std::vector<std::string> out;
  std::stringstream stream(line);
  // Splits on every comma with no quoting. A comma at the very end of a line yields no trailing
  // empty cell.
  for (std::string cell; std::getline(stream, cell, ',');) out.push_back(cell);
  return out;
}

// A run from the plotted columns alone.
std::optional<history::MoveRecord> runFromCsv(const std::string& path, history::MoveKind kind,
                                              commissioning::ResponseCalculations& calculations,
                                              std::string& error) {
  std::ifstream in(path);
  std::string line;
  if (!in || !std::getline(in, line)) {
    error = "cannot read " + path;
    return std::nullopt;
  }
  // Strips the carriage return of CRLF files, so the last cell of the header and of each row
  // compares and parses cleanly.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  const auto header = cells(line);
  int commandedColumn = -1, actualColumn = -1;
  for (size_t i = 0; i < header.size(); ++i) {
    // rfind at position 0 tests for a prefix, so headings with added text still match; when
    // several columns match, the last one wins.
    if (header[i].rfind("Commanded [cts]", 0) == 0 || header[i].rfind("Cmd. Position", 0) == 0)
      commandedColumn = static_cast<int>(i);
    if (header[i].rfind("Actual [cts]", 0) == 0 || header[i].rfind("Act. Position", 0) == 0)
      actualColumn = static_cast<int>(i);
  }
  if (header.empty() || header[0] != "time [ms]" || commandedColumn < 0 || actualColumn < 0) {
    error = path + " is not a saved step or parabolic position plot (time, commanded and actual position)";
    return std::nullopt;
  }
  history::MoveRecord run;
  run.kind = kind;
  run.xAxis = {"time", "ms", {}};
  run.traces = {{commissioning::texts::kCommandedLegend, commissioning::texts::kUnitCounts, {}},
                {commissioning::texts::kActualLegend, commissioning::texts::kUnitCounts, {}}};
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto row = cells(line);
    // Short rows, including blank lines, are skipped silently, while a cell that does not start
    // with a number fails the whole load.
    if (row.size() <= static_cast<size_t>(std::max(commandedColumn, actualColumn))) continue;
    try {
      run.xAxis.values.push_back(std::stod(row[0]));
      run.traces[0].values.push_back(std::stod(row[static_cast<size_t>(commandedColumn)]));
      run.traces[1].values.push_back(std::stod(row[static_cast<size_t>(actualColumn)]));
    } catch (const std::exception&) {
      error = path + ": a line that is not numbers: " + line;
      return std::nullopt;
    }
  }
  const size_t n = run.xAxis.values.size();
  // The period is taken from the first two times, so at least two samples with increasing time are
  // needed.
  if (n < 2 || !(run.xAxis.values[1] > run.xAxis.values[0])) {
    error = path + " holds too few samples";
    return std::nullopt;
  }
  std::error_code code;
  // If the modification time cannot be read, run.time keeps its default.
  const auto written = std::filesystem::last_write_time(path, code);
  if (!code) {
    // The file clock's distance from now, carried over to the system clock.
    run.time =
        std::chrono::system_clock::now() + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                               written - std::filesystem::file_time_type::clock::now());
  }
  // The record as it was gathered: one sample per gather period, the period in the controller's time unit.
  commissioning::GatheredData data;
  data.gatherPeriod = 1;
  data.servoInterruptTime = static_cast<int32_t>(
      std::lround((run.xAxis.values[1] - run.xAxis.values[0]) * commissioning::kServoTimeUnitsPerMs));
  data.sampleCount = static_cast<int32_t>(n);
  // Sources 1 and 2 are filled as commanded and actual, the order in which the move_runs functions
  // read them.
  for (int s = 1; s <= 2; ++s) {
    const auto& values = run.traces[static_cast<size_t>(s - 1)].values;
    data.source(s).scaled.assign(values.begin(), values.end());
  }
  const double commandedMove = run.traces[0].values.back() - run.traces[0].values.front();
  double largest = 0;
  for (double v : run.traces[0].values)
    largest = std::max(largest, std::abs(v - run.traces[0].values.front()));
  // An out-and-back move ends where it began; its size is the farthest the command went.
  const bool outAndBack = std::abs(commandedMove) < 0.5 * largest;
  run.sizeCts = static_cast<int32_t>(std::lround(outAndBack ? largest : commandedMove));
  run.oneDirection = !outAndBack;
  if (kind == history::MoveKind::Parabolic) {
    run.statistics = parabolicFigures(data);
    return run;
  }
  // The step size is set before measuring, so the measurement sees the move's size.
  data.stepSize = run.sizeCts;
  run.statistics = stepStatisticFigures(commissioning::measureStepStatistics(calculations, data));
  run.statistics.push_back(
      {figure::kFinalError, stepFinalError(data, outAndBack), commissioning::texts::kUnitCounts});
  return run;
}

}  // namespace

std::string runFileFor(const std::string& csvPath) {
  const std::string extension = ".csv";
  // The test is case-sensitive and needs a stem, so "RUN.CSV" and ".csv" both get ".run.json"
  // appended whole.
  if (csvPath.size() > extension.size() &&
      csvPath.compare(csvPath.size() - extension.size(), extension.size(), extension) == 0)
    return csvPath.substr(0, csvPath.size() - extension.size()) + ".run.json";
  return csvPath + ".run.json";
}

bool saveRunFile(const std::string& csvPath, const history::MoveRecord& run, std::string& error) {
  const std::string path = runFileFor(csvPath);
  // Any earlier run file is truncated. A failed open or write leaves the stream failed, and that
  // is checked only after the flush.
  std::ofstream out(path, std::ios::trunc);
  out << history::toJson(run).dump(1) << '\n';
  out.flush();
  if (!out) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

std::optional<history::MoveRecord> loadSavedRun(const std::string& csvPath, history::MoveKind kind,
                                                commissioning::ResponseCalculations& calculations,
                                                std::string& error) {
  const std::string runPath = runFileFor(csvPath);
  std::ifstream in(runPath);
  // A run file that cannot be opened falls back to the CSV. A run file that opens but does not
  // parse is an error, not a fallback.
  if (!in) return runFromCsv(csvPath, kind, calculations, error);
  // Parsing without exceptions marks invalid JSON as discarded instead of throwing.
  const auto document = nlohmann::json::parse(in, nullptr, false);
  history::MoveRecord run;
  if (document.is_discarded() || !history::moveFromJson(document, run, error)) {
    error = runPath + ": " + (error.empty() ? "not JSON" : error);
    return std::nullopt;
  }
  // The CSV fallback sets the kind it was asked for, so only a run file can disagree with the
  // requested kind.
  if (run.kind != kind) {
    error =
        csvPath + " holds a " + history::moveKindName(run.kind) + ", not a " + history::moveKindName(kind);
    return std::nullopt;
  }
  return run;
}

}  // namespace kelvane::tuning
