/*
 * Appends each source's change since its previous sample as zigzag-mapped base-32 text, keeping
 * the previous values for the next call.
 */
#include "gather_codec.h"

namespace kelvane::sim {

namespace {

constexpr char kZero = '0';

void encodeOne(std::int64_t delta, std::string& out) {
  // Zigzag: a delta of -3 gives (-6) XOR all-ones = 5, a single digit; 0 stays 0.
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

}  // namespace kelvane::sim
