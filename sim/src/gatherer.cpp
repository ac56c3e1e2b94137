/*
 * Records gathered values for the upload. define() turns the gather I-variables into a list of
 * sources and empties the buffer, and start() and end() switch sampling on and off. sample()
 * appends one value per source once every period. list() parses the LIST GAT arguments and writes
 * the stored samples as decimal lines or encoded text. All values sit in one flat vector, sample
 * after sample.
 */
#include "gatherer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>
#include <string>

#include "errors.h"
#include "gather_codec.h"
#include "physics/saturating_cast.h"

namespace kelvane::sim {

namespace {

constexpr std::size_t kLineLength = 250;  // characters of encoded samples per reply line, at most

struct ListRequest {
  bool decimal = false;
  std::size_t first = 0;
  std::size_t count = SIZE_MAX;
  bool ok = true;
};

// Matching is case-insensitive, and commas count as blanks, so "dec 10,5" asks for 5 decimal
// samples from sample 10. Any word other than DEC must be a whole non-negative number. Anything
// else, or more than two numbers, marks the request bad.
ListRequest parseList(std::string_view arguments) {
  ListRequest r;
  std::string text(arguments);
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  std::replace(text.begin(), text.end(), ',', ' ');
  std::istringstream in(text);
  std::string word;
  std::vector<long long> numbers;
  while (in >> word) {
    if (word == "DEC") {
      r.decimal = true;
      continue;
    }
    try {
      std::size_t used = 0;
      const long long n = std::stoll(word, &used);
      if (used != word.size() || n < 0) r.ok = false;
      numbers.push_back(n);
    } catch (const std::exception&) {
      r.ok = false;
    }
  }
  if (numbers.size() > 2) r.ok = false;
  if (!numbers.empty()) r.first = static_cast<std::size_t>(numbers[0]);
  if (numbers.size() == 2) r.count = static_cast<std::size_t>(numbers[1]);
  return r;
}

}  // namespace

Gatherer::Gatherer(MachineState& state, MotionSystem&) : m_state(state) {}

int Gatherer::define() {
  const auto& i = m_state.variables.i;
  m_running = false;
  m_values.clear();
  m_samples = 0;
  m_sources.clear();
  // A period below 1 is taken as 1, so a sample is taken each cycle.
  m_period = std::max(1, saturatingRound<int>(i[19]));
  const auto mask = saturatingCast<std::uint32_t>(i[20]);
  for (int k = 0; k < 24; ++k) {
    if (!(mask & (1u << k))) continue;
    const auto word = saturatingCast<std::uint32_t>(i[static_cast<std::size_t>(21 + k)]);
    // The low 16 bits are the address. Bit 23 selects a 48-bit pair and wins over bit 22 (Y), so
    // $C00010 reads the pair at $10.
    const int address = static_cast<int>(word & 0xFFFF);
    const Kind kind = (word & 0x800000) ? Kind::Long : (word & 0x400000) ? Kind::Y : Kind::X;
    m_sources.push_back({kind, address});
  }
  return 0;
}

int Gatherer::start() {
  m_running = true;
  m_countdown = 0;
  return 0;
}

int Gatherer::end() {
  m_running = false;
  return 0;
}

int Gatherer::clear() {
  m_running = false;
  m_sources.clear();
  m_values.clear();
  m_samples = 0;
  return 0;
}

int Gatherer::deleteTrace() {
  return 0;
}

void Gatherer::reset() {
  clear();
}

std::int64_t Gatherer::read(const Source& s) const {
  const Memory& mem = m_state.memory;
  switch (s.kind) {
    case Kind::X:
      return mem.signedWord(MemorySpace::X, s.address);
    case Kind::Y:
      return mem.signedWord(MemorySpace::Y, s.address);
    case Kind::Long: {
      MDefinition d;
      d.kind = MDefinition::Kind::D;
      d.address = s.address;
      return readField(mem, d);
    }
  }
  return 0;
}

void Gatherer::sample() {
  if (!m_running) return;
  if (m_countdown > 0) {
    --m_countdown;
    return;
  }
  // With period 3, the sample taken now is followed by two skipped cycles, so samples land on
  // cycles 0, 3, 6 and so on; start() sets the countdown to 0 so the first comes at once.
  m_countdown = m_period - 1;
  // The check runs before appending, so either a whole sample is stored or gathering stops; the
  // buffer never holds a partial sample.
  if (m_values.size() + m_sources.size() > kMaxValues) {
    m_running = false;  // the buffer is full: gathering stops as on the real controller
    return;
  }
  for (const Source& s : m_sources) m_values.push_back(read(s));
  ++m_samples;
}

Reply Gatherer::list(std::string_view arguments) {
  const ListRequest req = parseList(arguments);
  Reply reply;
  if (!req.ok) {
    reply.error = error::kSyntax;
    return reply;
  }
  const std::size_t width = m_sources.size();
  // A first index past the end gives an empty list, and the count is cut at the last stored
  // sample. With 10 samples, "8,5" lists samples 8 and 9.
  const std::size_t first = std::min(req.first, m_samples);
  const std::size_t last = req.count == SIZE_MAX ? m_samples : std::min(m_samples, first + req.count);
  reply.lines.push_back(std::to_string(last - first) + " " + std::to_string(width) + " " +
                        std::to_string(m_period));
  if (width == 0) return reply;
  // Deltas start from 0 at the first listed sample, not at sample 0, so any window decodes on its
  // own.
  std::vector<std::int64_t> previous(width, 0);
  std::string line, encoded;
  for (std::size_t s = first; s < last; ++s) {
    const std::int64_t* values = m_values.data() + s * width;
    if (req.decimal) {
      line.clear();
      for (std::size_t k = 0; k < width; ++k) line += (k ? " " : "") + std::to_string(values[k]);
      reply.lines.push_back(line);
      continue;
    }
    encoded.clear();
    encodeSample(values, width, previous, encoded);
    // Lines break only between samples, so a sample whose encoding is longer than kLineLength
    // stays whole on a line of its own.
    if (!line.empty() && line.size() + encoded.size() > kLineLength) {
      reply.lines.push_back(std::move(line));
      line.clear();
    }
    line += encoded;
  }
  if (!req.decimal && !line.empty()) reply.lines.push_back(std::move(line));
  return reply;
}

}  // namespace kelvane::sim
