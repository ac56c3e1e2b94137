/*
 * Tests the pure calculations behind the wizard's settings pages. These cover the servo clock and
 * its I10, the conversion-table commands for each board with and without expansion, DAC and flag
 * addresses, the quadrature-decode change, and the parsing of loop-scale and DAC-offset entries.
 * BoardTest runs one parameterized check per board size and expansion option.
 */
#include "wizard/page_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace kelvane::wizard {
namespace {

TEST(ServoFrequency, AllBoxesTickedAtNineKilohertz) {
  const ServoFrequency f = servoFrequency(2, {true, true, true, true});
  EXPECT_TRUE(f.valid);
  // The time label and I10 label come from the same computation as i10; the label groups digits
  // with commas.
  EXPECT_EQ(f.i10, std::lround(8388608 / 9.035294));
  EXPECT_EQ(f.timeLabel, "111");
  EXPECT_EQ(f.i10Label, "I10 = 928,427");
}

TEST(ServoFrequency, DividerSixteenIsRefused) {
  // With no box ticked the divider reaches 16, which is refused, and both labels say so instead of
  // giving a number.
  const ServoFrequency f = servoFrequency(2, {false, false, false, false});
  EXPECT_FALSE(f.valid);
  EXPECT_EQ(f.i10Label, "ReConfigure");
  EXPECT_EQ(f.timeLabel, "Undefined");
}

TEST(ServoFrequency, FactoryJumpersGiveTheFactoryI10) {
  // E3 and E4 not ticked: N = 1 + 1 + 2 = 4, the factory setting.
  const ServoFrequency f = servoFrequency(2, {false, false, true, true});
  EXPECT_EQ(f.i10, 3713707);
}

TEST(ConversionTable, EntriesAndEndMarkers) {
  // Motor k's entry is written at $720+(k−1) with value $00C000+4(k−1), followed by a zero end
  // marker; one system channel means two motors.
  EXPECT_EQ(conversionTableCommands(1, 0),
            (std::vector<std::string>{"WY:$720,$00C000", "WY:$721,$00C004", "WY:$722,$000000"}));
  const auto eight = conversionTableCommands(3, 0);
  ASSERT_EQ(eight.size(), 9u);
  EXPECT_EQ(eight[7], "WY:$727,$00C01C");
  EXPECT_EQ(eight[8], "WY:$728,$000000");
  const auto sixteen = conversionTableCommands(3, 2);
  // With expansion the board's own marker is still written, then expansion entries restart at
  // $728, overwriting it, and end with their own marker ($72C or $730).
  EXPECT_EQ(sixteen[9], "WY:$728,$00C020");
  EXPECT_EQ(sixteen.back(), "WY:$730,$000000");
  EXPECT_EQ(conversionTableCommands(3, 1).back(), "WY:$72C,$000000");
}

// Every board, with and without an AXB-16: the channels offered, the DAC pairs offered and the table's
// expansion entries.
struct BoardCase {
  const char* name;
  int systemChannels, expansionBoard;
  std::vector<int> channels, pairs;
  std::vector<std::string> expansionEntries;  // the commands after the board's own end marker
};

class BoardTest : public ::testing::TestWithParam<BoardCase> {};

TEST_P(BoardTest, ChannelsPairsAndConversionTable) {
  const BoardCase& c = GetParam();
  EXPECT_EQ(existingChannels(c.systemChannels, c.expansionBoard), c.channels);
  EXPECT_EQ(existingDacPairs(c.systemChannels, c.expansionBoard), c.pairs);
  const auto table = conversionTableCommands(c.systemChannels, c.expansionBoard);
  // The board's part is motorCount entries plus its end marker; whatever follows is the expansion
  // part.
  const size_t board = static_cast<size_t>(motorCount(c.systemChannels)) + 1;
  ASSERT_GE(table.size(), board);
  EXPECT_EQ(std::vector<std::string>(table.begin() + static_cast<long>(board), table.end()),
            c.expansionEntries);
}

const std::vector<std::string> kNineTo12{"WY:$728,$00C020", "WY:$729,$00C024", "WY:$72A,$00C028",
                                         "WY:$72B,$00C02C", "WY:$72C,$000000"};
const std::vector<std::string> kNineTo16{"WY:$728,$00C020", "WY:$729,$00C024", "WY:$72A,$00C028",
                                         "WY:$72B,$00C02C", "WY:$72C,$00C030", "WY:$72D,$00C034",
                                         "WY:$72E,$00C038", "WY:$72F,$00C03C", "WY:$730,$000000"};

// Expansion option 1 adds channels 9 to 12 and DAC pairs 4 and 5; option 2 adds 9 to 16 and pairs
// 4 to 7.
INSTANTIATE_TEST_SUITE_P(
    Boards, BoardTest,
    ::testing::Values(
        BoardCase{"two", 1, 0, {1, 2}, {0}, {}},
        BoardCase{"twoAxb16", 1, 1, {1, 2, 9, 10, 11, 12}, {0, 4, 5}, kNineTo12},
        BoardCase{"twoAxb16Option1", 1, 2, {1, 2, 9, 10, 11, 12, 13, 14, 15, 16}, {0, 4, 5, 6, 7}, kNineTo16},
        BoardCase{"four", 2, 0, {1, 2, 3, 4}, {0, 1}, {}},
        BoardCase{"fourAxb16", 2, 1, {1, 2, 3, 4, 9, 10, 11, 12}, {0, 1, 4, 5}, kNineTo12},
        BoardCase{"fourAxb16Option1",
                  2,
                  2,
                  {1, 2, 3, 4, 9, 10, 11, 12, 13, 14, 15, 16},
                  {0, 1, 4, 5, 6, 7},
                  kNineTo16},
        BoardCase{"eight", 3, 0, {1, 2, 3, 4, 5, 6, 7, 8}, {0, 1, 2, 3}, {}},
        BoardCase{"eightAxb16", 3, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {0, 1, 2, 3, 4, 5}, kNineTo12},
        BoardCase{"eightAxb16Option1",
                  3,
                  2,
                  {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
                  {0, 1, 2, 3, 4, 5, 6, 7},
                  kNineTo16}),
    [](const ::testing::TestParamInfo<BoardCase>& info) { return std::string(info.param.name); });

TEST(DacAddresses, SingleAndPairs) {
  struct Case {
    int dac;
    long address;
  } cases[] = {{1, 0xC003}, {2, 0xC002}, {3, 0xC00B}, {8, 0xC01A}, {9, 0xC023}, {16, 0xC03A}};
  for (auto c : cases) EXPECT_EQ(dacAddress(c.dac), c.address) << c.dac;
  EXPECT_EQ(dacPairAddress(0), 0xC002);
  EXPECT_EQ(dacPairAddress(7), 0xC03A);
}

TEST(FlagWord, ChoicesAddTheirBits) {
  // All-zero choices give 0xE0C000; other choices move the word away from that base by their own
  // bits, as the second and third cases show.
  EXPECT_EQ(flagWord({0, 0, 0, 0, 0}).word, 0xE0C000);
  const FlagWord w = flagWord({1, 2, 1, 2, 1});
  EXPECT_EQ(w.word, 0xC004 + 0x100000 + 0x10000 + 0x20000);
  EXPECT_EQ(w.ampFaultPolarity, -1);
  EXPECT_FALSE(w.useAmpEnable);
  EXPECT_FALSE(w.useLimits);
  EXPECT_EQ(flagWord({0, 1, 0, 1, 0}).word, 0xC000 + 0x200000);
}

TEST(EncoderChoices, Addresses) {
  EXPECT_EQ(commutationEncoderAddress(2), 0xC005);
  EXPECT_EQ(conversionTableAddress(2), 0x721);
}

TEST(QuadratureDecode, KeepsTheDirectionSense) {
  // The second argument picks 1, 2 or 3 and keeps whether the decode lies in 1–3 or 5–7: 7→6, 3→1,
  // 1→3. Decodes 0 and 4 have no such change and give nothing.
  EXPECT_EQ(decodeForMultiplication(7, 1), 6);
  EXPECT_EQ(decodeForMultiplication(3, 0), 1);
  EXPECT_EQ(decodeForMultiplication(1, 2), 3);
  EXPECT_FALSE(decodeForMultiplication(4, 1));
  EXPECT_FALSE(decodeForMultiplication(0, 2));
}

TEST(Entries, LoopScaleAndDacOffset) {
  // Empty, negative or too-large entries fall back to 96. A decimal entry keeps its text.
  EXPECT_EQ(loopScaleEntry("").text, "96");
  EXPECT_EQ(loopScaleEntry("-3").value, 96);
  EXPECT_EQ(loopScaleEntry("8388608").value, 96);
  EXPECT_EQ(loopScaleEntry("1000").value, 1000);
  EXPECT_EQ(loopScaleEntry("1000.7").text, "1000.7");
  // DAC offsets clamp to 10923 and drop leading zeros. An empty entry becomes 0, and 10923 reads
  // as 3.3334 volts with the sign given.
  EXPECT_EQ(dacOffsetEntry("20000"), "10923");
  EXPECT_EQ(dacOffsetEntry("123456"), "10923");
  EXPECT_EQ(dacOffsetEntry(""), "0");
  EXPECT_EQ(dacOffsetEntry("0042"), "42");
  EXPECT_EQ(dacOffsetVolts(10923, '-'), "-3.3334Volts");
}

}  // namespace
}  // namespace kelvane::wizard
