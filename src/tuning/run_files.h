#pragma once
// A kept run saved beside its plot's CSV file ("run.csv" -> "run.run.json": the gains, time, outcome,
// statistics and data), and read back for a comparison. A CSV saved without its run file still compares: its
// statistics are measured again from the positions it holds.

#include <optional>
#include <string>

#include "history/history_records.h"

namespace kelvane::commissioning {
class ResponseCalculations;
}

namespace kelvane::tuning {

// "dir/run.csv" -> "dir/run.run.json" (a name without ".csv" gets ".run.json" added).
std::string runFileFor(const std::string& csvPath);
bool saveRunFile(const std::string& csvPath, const history::MoveRecord& run, std::string& error);
// The run saved with csvPath, or one made from the CSV's time, "Commanded" and "Actual" columns [cts]
// (statistics of a step measured with the driver's calculations, as its plot had them; no gains, the file's
// time). nullopt with the reason in error.
std::optional<history::MoveRecord> loadSavedRun(const std::string& csvPath, history::MoveKind kind,
                                                commissioning::ResponseCalculations& calculations,
                                                std::string& error);

}  // namespace kelvane::tuning
