/*
 * Parses a gather listing: the first line gives the sample count, source count and period, and
 * each later line packs values as characters counted from '0'. Each value is the zigzag-coded
 * change from the same source's previous value, and values are interleaved across sources in turn.
 * decodeGatherListing checks the header, then decodes line by line, sharing the running totals and
 * the value counter across lines. uploadGather sends ENDG and then LIST GAT, and decodes the
 * reply.
 */
#include "gather_upload.h"

#include <charconv>
#include <cstdint>
#include <sstream>

namespace kelvane::driver {
namespace {

constexpr char kZero = '0';
constexpr std::size_t kMaxValues = std::size_t{1} << 24;  // far beyond any controller's gather buffer

struct Header {
  std::size_t samples = 0, sources = 0;
  int period = 0;
};

std::optional<Header> parseHeader(const std::string& line) {
  std::istringstream in(line);
  long long samples = -1, sources = -1, period = -1;
  // The header must be exactly three non-negative integers with nothing after them.
  if (!(in >> samples >> sources >> period) || samples < 0 || sources < 0 || period < 0) return std::nullopt;
  std::string rest;
  if (in >> rest) return std::nullopt;
  // This cap is checked before the reserve below, so a bad header cannot cause a huge allocation.
  if (static_cast<unsigned long long>(samples) * static_cast<unsigned long long>(sources) > kMaxValues)
    return std::nullopt;
  return Header{static_cast<std::size_t>(samples), static_cast<std::size_t>(sources),
                static_cast<int>(period)};
}

// Decodes the values of one line into the sources, continuing from each source's last value.
bool decodeLine(std::string_view text, GatherRecord& record, std::vector<std::int64_t>& last,
                std::size_t& next) {
  std::uint64_t z = 0;
  int shift = 0;
  for (char c : text) {
    const int d = c - kZero;
    // Each character carries 5 bits, least significant group first; a digit of 32 or more means
    // more groups follow. A shift above 60 is rejected, which caps a value at 13 groups.
    if (d < 0 || d >= 64 || shift > 60) return false;
    z |= static_cast<std::uint64_t>(d & 31) << shift;
    if (d >= 32) {
      shift += 5;
      continue;
    }
    // Zigzag: digits 33 then 1 give z = 1 | 1<<5 = 33, which decodes to 16 ^ -1 = -17.
    const auto delta = static_cast<std::int64_t>((z >> 1) ^ (~(z & 1) + 1));
    // The round robin continues across lines, so a source's samples may be split between lines.
    const std::size_t source = next % last.size();
    last[source] += delta;
    record.sources[source].push_back(static_cast<double>(last[source]));
    ++next;
    z = 0;
    shift = 0;
  }
  return shift == 0;  // a value may not be cut between two lines
}

}  // namespace

std::optional<GatherRecord> decodeGatherListing(const std::vector<std::string>& lines) {
  if (lines.empty()) return std::nullopt;
  const auto header = parseHeader(lines.front());
  if (!header) return std::nullopt;
  GatherRecord record;
  record.period = header->period;
  record.sources.resize(header->sources);
  // With no sources, the record is valid only if it has no samples either.
  if (header->sources == 0) return header->samples == 0 ? std::optional(record) : std::nullopt;
  for (auto& s : record.sources) s.reserve(header->samples);
  std::vector<std::int64_t> last(header->sources, 0);
  std::size_t next = 0;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::string_view line(lines[i]);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    if (!decodeLine(line, record, last, next)) return std::nullopt;
    if (next > header->samples * header->sources) return std::nullopt;
  }
  if (next != header->samples * header->sources) return std::nullopt;  // lines lost on the way
  return record;
}

std::optional<GatherRecord> uploadGather(CommandPort& port, int expectedSources) {
  if (!port.exchange("ENDG")) return std::nullopt;
  const auto reply = port.exchange("LIST GAT");
  if (!reply) return std::nullopt;
  auto record = decodeGatherListing(*reply);
  if (!record) return std::nullopt;
  // Extra sources are dropped; an expectedSources of 0 or less keeps them all.
  if (expectedSources > 0 && record->sources.size() > static_cast<std::size_t>(expectedSources))
    record->sources.resize(static_cast<std::size_t>(expectedSources));
  return record;
}

}  // namespace kelvane::driver
