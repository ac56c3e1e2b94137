/*
 * Turns the wizard's page choices into controller values and label texts. That covers the servo
 * divider and I10, the channels and DAC pairs present, the encoder conversion table commands, DAC
 * and encoder addresses, the Ix25 flag word, quadrature decode changes, and the loop-scale and
 * DAC-offset entries. Each function is pure and takes only the choices it is given, so the callers
 * send the results.
 */
#include "wizard/page_settings.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "link/command_text.h"

namespace kelvane::wizard {

int servoDivider(const std::array<bool, 4>& ticked) {
  int n = 1;
  // Each unticked box adds its weight 1, 2, 4 or 8. With the factory ticks (E5 and E6), n = 1 + 1
  // + 2 = 4.
  for (int i = 0; i < 4; ++i) n += ticked[i] ? 0 : (1 << i);
  return n;
}

namespace {
// Inserts a comma before every group of three digits counted from the right: 3713707 becomes
// "3,713,707". The sign goes in front.
std::string groupThousands(long v) {
  std::string digits = std::to_string(std::labs(v));
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return v < 0 ? "-" + out : out;
}
}  // namespace

ServoFrequency servoFrequency(int option, const std::array<bool, 4>& ticked) {
  ServoFrequency f;
  const double khz = kPhaseClockKHz.at(static_cast<size_t>(option));
  // nearbyint rounds halves to even under the default rounding mode.
  f.i10 = static_cast<long>(std::nearbyint(servoDivider(ticked) * 8388608.0 / khz));
  // Example: factory boxes (divider 4) with option 2 give 4 x 8388608 / 9.035294, which rounds to
  // 3713707. That is below the limit, so the page reads "I10 = 3,713,707".
  if (f.i10 >= 8388608) {
    f.i10Label = "ReConfigure";
    f.timeLabel = "Undefined";
    return f;
  }
  f.valid = true;
  f.i10Label = "I10 = " + groupThousands(f.i10);
  // Converts I10 to microseconds: 3713707 / 8388.608 = 442.7, shown as "443".
  f.timeLabel = std::to_string(static_cast<long>(std::nearbyint(f.i10 / 8388.608)));
  return f;
}

int motorCount(int systemChannels) {
  return systemChannels == 1 ? 2 : systemChannels == 2 ? 4 : 8;
}

std::vector<int> existingChannels(int systemChannels, int expansionBoard) {
  std::vector<int> channels;
  for (int c = 1; c <= motorCount(systemChannels); ++c) channels.push_back(c);
  // Expansion board 1 adds channels 9..12 and 2 adds 9..16. Any other value adds none, because the
  // loop from 9 to 8 is empty.
  const int lastExpansion = expansionBoard == 1 ? 12 : expansionBoard == 2 ? 16 : 8;
  for (int c = 9; c <= lastExpansion; ++c) channels.push_back(c);
  return channels;
}

std::vector<int> existingDacPairs(int systemChannels, int expansionBoard) {
  std::vector<int> pairs;
  for (int channel : existingChannels(systemChannels, expansionBoard))
    if (channel % 2 == 1) pairs.push_back((channel - 1) / 2);
  return pairs;
}

std::vector<std::string> conversionTableCommands(int systemChannels, int expansionBoard) {
  auto entry = [](int k, long value) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "WY:%s,$%06lX", link::HexAddress(static_cast<uint32_t>(0x720 + k)).c_str(),
                  value);
    return std::string(buf);
  };
  std::vector<std::string> out;
  const int base = motorCount(systemChannels);
  // Entry k gets the value $C000 + 4k, and a zero entry follows the last board channel. With four
  // motors that is $720..$723 = $C000, $C004, $C008, $C00C, and $724 = 0.
  for (int k = 0; k < base; ++k) out.push_back(entry(k, 0xC000 + 4 * k));
  out.push_back(entry(base, 0));
  // The expansion channels 9..12 (9..16) have their own entries $728.. on every board.
  if (expansionBoard > 0) {
    const int extra = expansionBoard == 1 ? 4 : 8;
    for (int k = 8; k < 8 + extra; ++k) out.push_back(entry(k, 0xC000 + 4 * k));
    out.push_back(entry(8 + extra, 0));
  }
  return out;
}

long dacAddress(int dac) {
  const int i = (dac - 1) / 2;
  // An odd DAC uses $C003 and an even DAC $C002, with each pair 8 apart: DAC 1 is $C003, DAC 2 is
  // $C002 and DAC 3 is $C00B.
  return (dac % 2 == 1 ? 0xC003 : 0xC002) + 8 * i;
}

long dacPairAddress(int pair) {
  return 0xC002 + 8 * pair;
}

// Starts from the flag channel's address and adds one constant per choice. For example, channel 2
// with every option 0 gives $C004 + $800000 + $600000 = $E0C004. Kill option 2 and amp-fault
// option 1 add nothing.
FlagWord flagWord(const FlagChoices& c) {
  FlagWord w;
  w.flagAddress = 0xC000 + 4 * c.flagIndex;
  w.word = w.flagAddress;
  switch (c.ampFault) {
    case 0:
      w.word += 0x800000;
      w.ampFaultPolarity = 1;
      break;
    case 1:
      w.ampFaultPolarity = 0;
      break;
    default:
      w.word += 0x100000;
      w.ampFaultPolarity = -1;
      break;
  }
  w.useAmpEnable = c.ampEnable == 0;
  if (!w.useAmpEnable) w.word += 0x10000;
  w.killOption = c.killOption;
  if (c.killOption == 0)
    w.word += 0x600000;
  else if (c.killOption == 1)
    w.word += 0x200000;
  w.useLimits = c.limits == 0;
  if (!w.useLimits) w.word += 0x20000;
  return w;
}

long commutationEncoderAddress(int channel) {
  return 0xC001 + 4 * (channel - 1);
}
long conversionTableAddress(int channel) {
  return 0x720 + (channel - 1);
}

std::optional<int> decodeForMultiplication(int current, int option) {
  if (option < 0 || option > 2) return std::nullopt;
  // Keeps the decode's range of 1..3 or 5..7 and picks its member by option: current 7 with option
  // 0 gives 5, current 2 with option 2 gives 3.
  if (current >= 1 && current <= 3) return 1 + option;
  if (current >= 5 && current <= 7) return 5 + option;
  return std::nullopt;
}

LoopScaleEntry loopScaleEntry(const std::string& text) {
  const double v = link::ReplyNumber(text);
  if (text.empty() || v < 0 || v > 8388607) return {"96", 96};
  return {text, static_cast<long>(v)};
}

std::string dacOffsetEntry(const std::string& typed) {
  if (typed.empty()) return "0";
  // More than five characters gives the maximum whatever the value. "123456" gives "10923", while
  // "12000" passes the length test and is then capped to "10923".
  if (typed.size() > 5) return std::to_string(kMaxDacOffset);
  const long v = static_cast<long>(link::ReplyNumber(typed));
  if (v > kMaxDacOffset) return std::to_string(kMaxDacOffset);
  return std::to_string(v);
}

std::string dacOffsetVolts(long counts, char sign) {
  char buf[32];
  // Example: 10923 counts with sign '+' gives "+3.3334Volts", since 10923 x 10 / 32768 = 3.33344.
  std::snprintf(buf, sizeof buf, "%.4f", std::labs(counts) * 10.0 / 32768.0);
  return std::string(1, sign) + buf + "Volts";
}

}  // namespace kelvane::wizard
