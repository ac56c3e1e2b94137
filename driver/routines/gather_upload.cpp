#include "gather_upload.h"

#include <charconv>
#include <cstdint>

namespace kelvane::driver {
namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == ',';
}

// One value: decimal (signed, maybe fractional) or "$" + hexadecimal 24-bit word read as signed.
std::optional<double> decodeValue(std::string_view token) {
  if (!token.empty() && token.front() == '$') {
    std::uint32_t word = 0;
    const auto [end, ec] = std::from_chars(token.data() + 1, token.data() + token.size(), word, 16);
    if (ec != std::errc() || end != token.data() + token.size() || token.size() < 2) return std::nullopt;
    const auto w = static_cast<std::int32_t>(word & 0xFFFFFF);
    return static_cast<double>((w & 0x800000) ? w - 0x1000000 : w);
  }
  double value = 0;
  const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
  if (ec != std::errc() || end != token.data() + token.size()) return std::nullopt;
  return value;
}

std::optional<std::vector<double>> decodeLine(std::string_view line) {
  std::vector<double> values;
  std::size_t k = 0;
  while (k < line.size()) {
    while (k < line.size() && isBlank(line[k])) ++k;
    const std::size_t start = k;
    while (k < line.size() && !isBlank(line[k])) ++k;
    if (k == start) break;
    const auto value = decodeValue(line.substr(start, k - start));
    if (!value) return std::nullopt;
    values.push_back(*value);
  }
  return values;
}

}  // namespace

std::optional<GatherRecord> decodeGatherListing(const std::vector<std::string>& lines) {
  GatherRecord record;
  for (const auto& raw : lines) {
    std::string_view line(raw);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    const auto values = decodeLine(line);
    if (!values) return std::nullopt;
    if (values->empty()) continue;
    if (record.sources.empty()) record.sources.resize(values->size());
    if (values->size() != record.sources.size()) return std::nullopt;  // a damaged sample line
    for (std::size_t s = 0; s < values->size(); ++s) record.sources[s].push_back((*values)[s]);
  }
  return record;
}

std::optional<GatherRecord> uploadGather(CommandPort& port, int expectedSources) {
  const auto reply = port.exchange("LIST GAT");
  if (!reply) return std::nullopt;
  auto record = decodeGatherListing(*reply);
  if (!record) return std::nullopt;
  if (expectedSources > 0 && record->sources.size() > static_cast<std::size_t>(expectedSources))
    record->sources.resize(static_cast<std::size_t>(expectedSources));
  return record;
}

}  // namespace kelvane::driver
