#include "commissioning/plot_csv.h"

#include <cstdio>
#include <fstream>

namespace kelvane::commissioning {

namespace {

std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", value);  // enough digits to read a float back unchanged
  return text;
}

}  // namespace

void writeGatheredDataCsv(std::ostream& out, const GatheredData& data) {
  out << "time_ms,source1,source2,source3\n";
  const double periodMs = data.samplePeriodMs();
  for (int32_t k = 0; k < data.sampleCount; ++k) {
    out << number(k * periodMs);
    for (const GatheredSource& source : data.sources) {
      const auto i = static_cast<size_t>(k);
      out << ',' << (i < source.scaled.size() ? number(source.scaled[i]) : std::string());
    }
    out << '\n';
  }
}

bool saveGatheredDataCsv(const std::string& path, const GatheredData& data) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) return false;
  writeGatheredDataCsv(file, data);
  file.flush();
  return static_cast<bool>(file);
}

}  // namespace kelvane::commissioning
