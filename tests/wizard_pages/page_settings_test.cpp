#include "wizard/page_settings.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kelvane::wizard {
namespace {

TEST(ServoFrequency, AllBoxesTickedAtNineKilohertz) {
  const ServoFrequency f = servoFrequency(2, {true, true, true, true});
  EXPECT_TRUE(f.valid);
  EXPECT_EQ(f.i10, std::lround(8388608 / 9.035294));
  EXPECT_EQ(f.timeLabel, "111");
  EXPECT_EQ(f.i10Label, "I10 = 928,427");
}

TEST(ServoFrequency, DividerSixteenIsRefused) {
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
  EXPECT_EQ(conversionTableCommands(1, 0),
            (std::vector<std::string>{"WY:$720,$00C000", "WY:$721,$00C004", "WY:$722,$000000"}));
  const auto eight = conversionTableCommands(3, 0);
  ASSERT_EQ(eight.size(), 9u);
  EXPECT_EQ(eight[7], "WY:$727,$00C01C");
  EXPECT_EQ(eight[8], "WY:$728,$000000");
  const auto sixteen = conversionTableCommands(3, 2);
  EXPECT_EQ(sixteen[9], "WY:$728,$00C020");
  EXPECT_EQ(sixteen.back(), "WY:$730,$000000");
  EXPECT_EQ(conversionTableCommands(3, 1).back(), "WY:$72C,$000000");
}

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
  EXPECT_EQ(decodeForMultiplication(7, 1), 6);
  EXPECT_EQ(decodeForMultiplication(3, 0), 1);
  EXPECT_EQ(decodeForMultiplication(1, 2), 3);
  EXPECT_FALSE(decodeForMultiplication(4, 1));
  EXPECT_FALSE(decodeForMultiplication(0, 2));
}

TEST(Entries, LoopScaleAndDacOffset) {
  EXPECT_EQ(loopScaleEntry("").text, "96");
  EXPECT_EQ(loopScaleEntry("-3").value, 96);
  EXPECT_EQ(loopScaleEntry("8388608").value, 96);
  EXPECT_EQ(loopScaleEntry("1000").value, 1000);
  EXPECT_EQ(loopScaleEntry("1000.7").text, "1000.7");
  EXPECT_EQ(dacOffsetEntry("20000"), "10923");
  EXPECT_EQ(dacOffsetEntry("123456"), "10923");
  EXPECT_EQ(dacOffsetEntry(""), "0");
  EXPECT_EQ(dacOffsetEntry("0042"), "42");
  EXPECT_EQ(dacOffsetVolts(10923, '-'), "-3.3334Volts");
}

}  // namespace
}  // namespace kelvane::wizard
