// Number replies as the controller shows them, and the comparison and hex text the library exports.

#include "reply_values.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kelvane::driver {
namespace {

// An empty value means the text must be rejected.
struct NumberCase {
  const char* text;
  std::optional<double> value;
};

class ControllerNumberTest : public ::testing::TestWithParam<NumberCase> {};

// Presence is compared first, so a rejected text never dereferences an empty optional.
TEST_P(ControllerNumberTest, Reads) {
  const auto& c = GetParam();
  const auto value = parseControllerNumber(c.text);
  ASSERT_EQ(value.has_value(), c.value.has_value()) << c.text;
  if (value) EXPECT_DOUBLE_EQ(*value, *c.value) << c.text;
}

// The cases require leading spaces and either sign to be accepted. "$" marks hex in either case,
// and a sign may come before it. A "name=" prefix is skipped, only the first CR-ended line is
// read, and trailing text after digits is ignored. An empty text, a bare sign, a bare "$", "$"
// with no hex digits, and "I130=" with nothing after it are all rejected.
INSTANTIATE_TEST_SUITE_P(Cases, ControllerNumberTest,
                         ::testing::Values(NumberCase{"96", 96.0}, NumberCase{"  -12", -12.0},
                                           NumberCase{"+5", 5.0}, NumberCase{"0.25", 0.25},
                                           NumberCase{"-.5", -0.5}, NumberCase{"$C003", 49155.0},
                                           NumberCase{"$c003", 49155.0}, NumberCase{"-$10", -16.0},
                                           NumberCase{"I130=100", 100.0}, NumberCase{"I125=$C000", 49152.0},
                                           NumberCase{"100\r200\r", 100.0}, NumberCase{"12abc", 12.0},
                                           NumberCase{"", std::nullopt}, NumberCase{"ERR003", std::nullopt},
                                           NumberCase{"$", std::nullopt}, NumberCase{"$XYZ", std::nullopt},
                                           NumberCase{"-", std::nullopt}, NumberCase{"I130=", std::nullopt}));

// Rounds to nearest, so 96.4 gives 96 and -2.6 gives -3. Values beyond the range clamp to the
// limits instead of wrapping.
TEST(Saturate, RoundsAndLimits) {
  EXPECT_EQ(saturateToInt16(96.4), 96);
  EXPECT_EQ(saturateToInt16(-2.6), -3);
  EXPECT_EQ(saturateToInt16(49155.0), 32767) << "an address above 16 bits does not wrap to a negative number";
  EXPECT_EQ(saturateToInt16(-1e9), -32768);
  EXPECT_EQ(saturateToInt32(8388607.0), 8388607);
  EXPECT_EQ(saturateToInt32(1e12), 2147483647);
}

// A negative value prints as its 32-bit two's complement, so -1 gives eight F's.
TEST(HexText, UpperCaseWithoutLeadingZeros) {
  EXPECT_EQ(hexText(0), "0");
  EXPECT_EQ(hexText(0x7F0), "7F0");
  EXPECT_EQ(hexText(49155), "C003");
  EXPECT_EQ(hexText(-1), "FFFFFFFF");
}

// reply is text as the controller shows it; value is the text it is checked against.
struct CompareCase {
  const char* reply;
  const char* value;
  bool equal;
};

class CompareTest : public ::testing::TestWithParam<CompareCase> {};

TEST_P(CompareTest, Compares) {
  const auto& c = GetParam();
  EXPECT_EQ(controllerValueEquals(c.reply, c.value), c.equal) << c.reply << " vs " << c.value;
}

// Hex and decimal forms of one number compare equal in either order. "0.3333" must equal
// "0.333333" and "0.33335" (differences up to 0.00005) but not "0.3334". An empty or error text on
// either side never compares equal.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompareTest,
    ::testing::Values(CompareCase{"100", "100", true}, CompareCase{"100", "101", false},
                      CompareCase{"100", "100.0", true}, CompareCase{"100", "100.4", false},
                      CompareCase{"$C003", "49155", true}, CompareCase{"49155", "$C003", true},
                      CompareCase{"$C003", "$c003", true}, CompareCase{"$C003", "$C002", false},
                      CompareCase{"0.3333", "0.333333", true}, CompareCase{"0.3333", "0.3334", false},
                      CompareCase{"0.3333", "0.33335", true}, CompareCase{"I130=2000", "2000", true},
                      CompareCase{"-5", "5", false}, CompareCase{"", "0", false}, CompareCase{"0", "", false},
                      CompareCase{"ERR003", "0", false}, CompareCase{"8388607", "8388607", true}));

}  // namespace
}  // namespace kelvane::driver
