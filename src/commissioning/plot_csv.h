#pragma once
// The gathered data as comma-separated text, so a run can be kept and compared with later ones.

#include <ostream>
#include <string>

#include "commissioning/gathered_data.h"

namespace kelvane::commissioning {

// Header line, then one line per sample: time from the first sample [ms] and the three scaled sources.
void writeGatheredDataCsv(std::ostream& out, const GatheredData& data);
// Writes the file; false when it cannot be written.
bool saveGatheredDataCsv(const std::string& path, const GatheredData& data);

}  // namespace kelvane::commissioning
