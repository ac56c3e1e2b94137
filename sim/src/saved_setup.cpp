#include "saved_setup.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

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

namespace {

// The file a save path names: a symbolic link (or a chain of them) is followed, so that replacing the file
// keeps the link and updates what it points to. Empty when the chain does not end.
std::filesystem::path resolveLinks(std::filesystem::path path) {
  namespace fs = std::filesystem;
  for (int hop = 0; hop < 40; ++hop) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(path, ec))) return path;
    const fs::path target = fs::read_symlink(path, ec);
    if (ec) return {};
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  return {};
}

}  // namespace

std::string setupFileProblem(const std::string& path) {
  namespace fs = std::filesystem;
  const fs::path target = resolveLinks(path);
  if (target.empty()) return "save file " + path + ": too many levels of symbolic links";
  std::error_code ec;
  const fs::file_status status = fs::status(target, ec);
  if (status.type() == fs::file_type::not_found) return {};
  if (status.type() != fs::file_type::regular) return "save file " + path + " is not a regular file";
  if (fs::file_size(target, ec) > kLargestSetupFileBytes)
    return "save file " + path + " is larger than a saved setup can be (" +
           std::to_string(kLargestSetupFileBytes) + " bytes)";
  return {};
}

bool writeSetupFile(const std::string& path, const std::vector<std::string>& lines) {
  const std::filesystem::path target = resolveLinks(path);
  if (target.empty()) return false;
  // Renaming over a device or a FIFO would replace it with a regular file.
  std::error_code ec;
  const auto type = std::filesystem::status(target, ec).type();
  if (type != std::filesystem::file_type::not_found && type != std::filesystem::file_type::regular)
    return false;
  const std::filesystem::path temporary = target.string() + ".tmp";
  bool written = false;
  {
    std::ofstream out(temporary, std::ios::trunc);
    if (out) {
      for (const std::string& line : lines) out << line << '\n';
      out.flush();
      written = static_cast<bool>(out);
    }
  }
  // Replace the old file only when the new one is complete, so a failed SAVE never loses the last good one,
  // and leaves no half-written file behind.
  if (written && std::rename(temporary.c_str(), target.c_str()) == 0) return true;
  std::error_code ignored;
  std::filesystem::remove(temporary, ignored);
  return false;
}

std::optional<std::vector<std::string>> readSetupFile(const std::string& path) {
  // Only a regular file is opened (a FIFO would block the controller), and no more is read than a saved setup
  // can hold (/dev/full never ends).
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream in(path);
  if (!in) return std::nullopt;
  std::vector<std::string> lines;
  std::string line;
  std::size_t read = 0;
  while (std::getline(in, line)) {
    read += line.size() + 1;
    if (read > kLargestSetupFileBytes) return std::nullopt;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

}  // namespace kelvane::sim
