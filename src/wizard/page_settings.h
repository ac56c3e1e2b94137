#pragma once
// The arithmetic behind the wizard's page controls: the I-variable values and label texts each choice
// produces. The controls' handlers send the resulting commands; nothing here talks to the controller.

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace kelvane::wizard {

// --- Servo frequency (page 1) ---
inline constexpr std::array<double, 5> kPhaseClockKHz{2.258824, 4.517647, 9.035294, 18.070588, 36.141176};
// Divider N = 1 + b3 + 2 b4 + 4 b5 + 8 b6, bx = 1 when E-jumper box x is NOT ticked. ticked[0..3] = E3..E6.
int servoDivider(const std::array<bool, 4>& ticked);
struct ServoFrequency {
  long i10 = 0;           // servo interrupt time [1/8388608 ms]
  bool valid = false;     // false: I10 would reach 8388608 ("ReConfigure")
  std::string i10Label;   // "I10 = 3,713,707" or "ReConfigure"
  std::string timeLabel;  // interrupt time [us] or "Undefined"
};
ServoFrequency servoFrequency(int phaseClockOption, const std::array<bool, 4>& ticked);
inline constexpr const char* kI10TooHighNotice =
    "The E-jumper settings are incorrect. The higest value allowed for I10 is 8388608. Please select "
    "plausible "
    "configuration.";

// --- System description: the encoder conversion table written when it is confirmed ---
std::vector<std::string> conversionTableCommands(int systemChannels, int expansionBoard);
// Number of servo channels (motors) of a system: 2, 4 or 8.
int motorCount(int systemChannels);
// Encoder, DAC and flag channels present, ascending: 1..2, 1..4 or 1..8 on the board, then 9..12 or 9..16 on
// an AXB-16 (whatever the board: a two-axis board with an AXB-16 has 1, 2, 9, 10, 11, 12).
std::vector<int> existingChannels(int systemChannels, int expansionBoard);
// DAC pair options (0..7, pair i = DACs 2i + 1 and 2i + 2) whose DACs are present.
std::vector<int> existingDacPairs(int systemChannels, int expansionBoard);

// --- DAC output (page 3): Ix02 ---
long dacAddress(int dac);       // single DAC 1..16
long dacPairAddress(int pair);  // pair option 0..7 (DACs 2i+1 and 2i+2)

// --- Flags (page 4): Ix25 ---
struct FlagChoices {
  int flagIndex = 0;   // flag input channel - 1
  int ampFault = 0;    // 0 high-true, 1 low-true, 2 neither
  int ampEnable = 0;   // 0 use the enable output
  int killOption = 0;  // 0 only this motor, 1 coordinate system, 2 all motors
  int limits = 0;      // 0 use the limits
};
struct FlagWord {
  long word = 0;
  long flagAddress = 0;
  int ampFaultPolarity = 0;  // 1 high, 0 low, -1 none
  bool useAmpEnable = true;
  int killOption = 0;
  bool useLimits = true;
};
FlagWord flagWord(const FlagChoices& c);

// --- Encoder channels (pages 5, 12, 13, 17, 18) ---
long commutationEncoderAddress(int channel);  // Ix83: $C001 + 4 (c - 1)
long conversionTableAddress(int channel);     // Ix03/Ix04: $720 + (c - 1)

// --- Quadrature decode (pages 5, 15, 19) ---
// New decode for the multiplication option (0 x1, 1 x2, 2 x4) keeping the direction sense of `current`;
// nothing when the current decode has no sense (0, 4 or anything else).
std::optional<int> decodeForMultiplication(int current, int option);

// --- Loop scale (pages 12, 13, 17, 18) ---
// Empty, negative or above 8388607 becomes 96: the entry as it is then taken, and its whole-number value.
struct LoopScaleEntry {
  std::string text;
  long value = 96;
};
LoopScaleEntry loopScaleEntry(const std::string& text);

// --- Output offset (page 14): Ix29 in DAC counts, magnitude limited to 10923 (3.3334 V) ---
inline constexpr long kMaxDacOffset = 10923;
// What TxtDac shows after typing: "" -> "0"; longer than 5 characters or above 10923 -> "10923"; else the
// integer.
std::string dacOffsetEntry(const std::string& typed);
// "##0.0000" of |counts| x 10 / 32768, with the sign from the direction button, then "Volts".
std::string dacOffsetVolts(long counts, char sign);

// Reads the leading number of a text as VB's Val would (blanks skipped, stops at the first non-number
// character).
double leadingNumber(const std::string& text);

}  // namespace kelvane::wizard
