#include "saved_setup.h"

#include <fstream>

#include "factory.h"
#include "number_format.h"

namespace kelvane::sim {

std::vector<std::string> setupLines(const MachineState& state) {
  std::vector<std::string> lines;
  for (int n = 0; n < kVariableCount; ++n) {
    lines.push_back("I" + std::to_string(n) + "=" + formatNumber(state.variables.i[n]));
  }
  for (int n = 0; n < kVariableCount; ++n) {
    const MDefinition& def = state.variables.mDefinition[n];
    if (def.kind != MDefinition::Kind::None)
      lines.push_back("M" + std::to_string(n) + "->" + definitionText(def));
  }
  for (int k = 0; k < kConversionTableSize; ++k) {
    lines.push_back("WY:" + hexAddress(kConversionTable + k) + "," +
                    std::to_string(state.memory.y[kConversionTable + k]));
  }
  return lines;
}

bool writeSetupFile(const std::string& path, const std::vector<std::string>& lines) {
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::trunc);
    if (!out) return false;
    for (const std::string& line : lines) out << line << '\n';
    out.flush();
    if (!out) return false;
  }
  // Replace the old file only when the new one is complete, so a failed SAVE never loses the last good one.
  return std::rename(temporary.c_str(), path.c_str()) == 0;
}

std::optional<std::vector<std::string>> readSetupFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

}  // namespace kelvane::sim
