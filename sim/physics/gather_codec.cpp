/*
 * Turns gathered samples into text and back: each channel's change from its previous value is
 * zigzag-mapped so small negatives stay small, then written five bits per character, low bits
 * first, where characters from '0'+32 up mean more follow. Decoding walks samples placed back to
 * back, cycling through the channels held in previous and updating them, so both sides must start
 * from the same previous values.
 */
#include "physics/gather_codec.h"

namespace kelvane::sim {

namespace {

constexpr char kZero = '0';

// Example: delta 40 gives z = 80, written as '0'+48 then '2'; delta -3 gives z = 5, written as
// '5'.
void encodeOne(std::int64_t delta, std::string& out) {
  std::uint64_t z = (static_cast<std::uint64_t>(delta) << 1) ^ static_cast<std::uint64_t>(delta >> 63);
  while (z >= 32) {
    out.push_back(static_cast<char>(kZero + 32 + (z & 31)));
    z >>= 5;
  }
  out.push_back(static_cast<char>(kZero + z));
}

}  // namespace

void encodeSample(const std::int64_t* values, std::size_t count, std::vector<std::int64_t>& previous,
                  std::string& out) {
  previous.resize(count, 0);
  for (std::size_t s = 0; s < count; ++s) {
    encodeOne(values[s] - previous[s], out);
    previous[s] = values[s];
  }
}

std::optional<std::vector<std::int64_t>> decodeValues(std::string_view text,
                                                      std::vector<std::int64_t>& previous) {
  std::vector<std::int64_t> values;
  if (previous.empty()) return std::nullopt;
  std::uint64_t z = 0;
  int shift = 0;
  std::size_t source = values.size() % previous.size();
  for (char c : text) {
    const int d = c - kZero;
    if (d < 0 || d >= 64 || shift > 60) return std::nullopt;
    z |= static_cast<std::uint64_t>(d & 31) << shift;
    if (d >= 32) {
      shift += 5;
      continue;
    }
    const auto delta = static_cast<std::int64_t>((z >> 1) ^ (~(z & 1) + 1));
    previous[source] += delta;
    values.push_back(previous[source]);
    source = (source + 1) % previous.size();
    z = 0;
    shift = 0;
  }
  if (shift != 0) return std::nullopt;  // a value cut in the middle
  return values;
}

}  // namespace kelvane::sim
