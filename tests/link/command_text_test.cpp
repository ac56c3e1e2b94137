/*
 * Checks the text helpers that build controller command strings and read the controller's replies.
 * Each helper is checked against a list or table of inputs and expected outputs. The naming
 * helpers put together variable, motor and address text. FirstLineOf, ReplyNumber, ReplyValueText
 * and TypedNumber turn raw reply or typed text into values, and give 0 or nullopt where no valid
 * value can be read. EnablesOrMoves and OnlyKills sort outgoing command lines by what they would
 * make the controller do.
 */
#include "link/command_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace kelvane::link {
namespace {

// The two-argument IVariableName joins motor and number as motor*100+number, so (3, 5) gives I305
// and (8, 0) gives I800. The one-argument form writes the number as it is. EncoderDecodeVariable
// steps by 5 per encoder, so 1 gives I900 and 4 gives I915. HexAddress writes upper-case hex after
// a dollar sign with no zero padding, so 0 gives $0.
TEST(CommandNames, VariablesMotorsAndAddresses) {
  EXPECT_EQ(IVariableName(1, 30), "I130");
  EXPECT_EQ(IVariableName(8, 0), "I800");
  EXPECT_EQ(IVariableName(3, 5), "I305");
  EXPECT_EQ(IVariableName(9), "I9");
  EXPECT_EQ(IVariableName(902), "I902");
  EXPECT_EQ(IVariableNumber(1, 30), 130);
  EXPECT_EQ(IVariableNumber(8, 29), 829);
  EXPECT_EQ(MVariableName(2, 31), "M231");
  EXPECT_EQ(MVariableName(1, 0), "M100");
  EXPECT_EQ(MotorCommand(1, "O0"), "#1O0");
  EXPECT_EQ(MotorCommand(8, "J/"), "#8J/");
  EXPECT_EQ(EncoderDecodeVariable(1), "I900");
  EXPECT_EQ(EncoderDecodeVariable(4), "I915");
  EXPECT_EQ(HexAddress(0x7F0), "$7F0");
  EXPECT_EQ(HexAddress(0xC001), "$C001");
  EXPECT_EQ(HexAddress(0), "$0");
  EXPECT_EQ(HexAddress(0xabcdef), "$ABCDEF");
}

// The first line ends at the first carriage return or NUL, and it is cut to 255 characters. A
// leading carriage return gives an empty line.
TEST(FirstLineOf, StopsAtCarriageReturnOrNulAndAt255) {
  EXPECT_EQ(FirstLineOf("1234\r5678\r"), "1234");
  // The explicit length of 5 keeps the embedded NUL and the characters after it in the string.
  // Building it from the bare literal would stop at the NUL and never test it.
  EXPECT_EQ(FirstLineOf(std::string("12\0"
                                    "34",
                                    5)),
            "12");
  EXPECT_EQ(FirstLineOf("no end"), "no end");
  EXPECT_EQ(FirstLineOf("\rsecond"), "");
  EXPECT_EQ(FirstLineOf(""), "");
  EXPECT_EQ(FirstLineOf(std::string(300, 'x')).size(), 255u);
}

// One input text with the expected result of each conversion.
struct SeparatorCase {
  const char* text;
  const char* point;  // PointDecimal
  const char* comma;  // CommaDecimal
};

// Readable test names in the listing.
void PrintTo(const SeparatorCase& c, std::ostream* out) {
  std::ostream& os = *out;
  os << "\"" << c.text << "\"";
}

class DecimalSeparators : public ::testing::TestWithParam<SeparatorCase> {};

// Each conversion swaps only the first separator of the other kind. PointDecimal turns "1,2,3"
// into "1.2,3" and CommaDecimal turns "1.2.3" into "1,2.3". Text without a separator passes
// through unchanged.
TEST_P(DecimalSeparators, OnlyTheFirstIsReplaced) {
  EXPECT_EQ(PointDecimal(GetParam().text), GetParam().point);
  EXPECT_EQ(CommaDecimal(GetParam().text), GetParam().comma);
}

INSTANTIATE_TEST_SUITE_P(Table, DecimalSeparators,
                         ::testing::Values(SeparatorCase{"1,5", "1.5", "1,5"},
                                           SeparatorCase{"1.5", "1.5", "1,5"},
                                           SeparatorCase{"1.2.3", "1.2.3", "1,2.3"},
                                           SeparatorCase{"1,2,3", "1.2,3", "1,2,3"},
                                           SeparatorCase{"", "", ""}, SeparatorCase{"42", "42", "42"}));

struct NumberCase {
  const char* reply;
  double value;
};

// Readable test names in the listing.
void PrintTo(const NumberCase& c, std::ostream* out) {
  std::ostream& os = *out;
  os << "\"" << c.reply << "\"";
}

class ReplyNumbers : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ReplyNumbers, LeadingDecimalNumber) {
  EXPECT_DOUBLE_EQ(ReplyNumber(GetParam().reply), GetParam().value);
}

// ReplyNumber skips leading blanks, reads the longest decimal number that starts there and gives 0
// when none starts. So "12abc" gives 12, "1e" gives 1 with the empty exponent dropped, and "$7F0"
// or "I130=5" give 0. Only the first line counts, so "1\r2\r" gives 1.
INSTANTIATE_TEST_SUITE_P(
    Table, ReplyNumbers,
    ::testing::Values(NumberCase{"123\r", 123}, NumberCase{"   -45.5\r", -45.5}, NumberCase{"+7", 7},
                      NumberCase{"$7F0\r", 0},  // hexadecimal replies are not read as numbers
                      NumberCase{"ERR003", 0}, NumberCase{"", 0}, NumberCase{"   ", 0}, NumberCase{"-", 0},
                      NumberCase{".5", 0.5}, NumberCase{"12abc", 12}, NumberCase{"1e3\r", 1000},
                      NumberCase{"1e", 1}, NumberCase{"2.5E-1", 0.25}, NumberCase{"8388607", 8388607},
                      NumberCase{"1\r2\r", 1}, NumberCase{"I130=5", 0}));

// Typed input may use a comma as the decimal point and have blanks around it. Empty text, letters,
// trailing text, blanks inside the number and out-of-range values such as 1e400 all give nullopt.
TEST(TypedNumber, ReadsWhatATechnicianTypesAndNothingElse) {
  struct Case {
    const char* typed;
    std::optional<double> value;
  };
  for (const Case& c : {Case{"12,5", 12.5}, Case{" 7 ", 7.0}, Case{"-0.02", -0.02}, Case{"1e3", 1000.0},
                        Case{"", std::nullopt}, Case{"  ", std::nullopt}, Case{"abc", std::nullopt},
                        Case{"5x", std::nullopt}, Case{"1e400", std::nullopt}, Case{"1 2", std::nullopt}}) {
    EXPECT_EQ(TypedNumber(c.typed), c.value) << '"' << c.typed << '"';
  }
}

// What the controller answers to a variable query, as written back; anything else is no value at all.
TEST(ReplyValueText, KeepsTheControllersTextOfAValueAndNothingElse) {
  // The first line is trimmed and kept as text only when it is a finite decimal number or a
  // dollar-prefixed hex value. So "$C002" stays as it is, "7\r8\r" gives "7", and nan, inf, error
  // codes, trailing letters, a 38-digit run and 1e999 all give nullopt.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"100\r", "100"},         {" -0.5 \r", "-0.5"},      {"$C002\r", "$C002"},
      {"1.5e3\r", "1.5e3"},     {"7\r8\r", "7"},           {"abc\r", std::nullopt},
      {"nan\r", std::nullopt},  {"inf\r", std::nullopt},   {"ERR003\r", std::nullopt},
      {"", std::nullopt},       {"12abc\r", std::nullopt}, {std::string(38, '9') + "\r", std::nullopt},
      {"1e999\r", std::nullopt}};
  for (const auto& [reply, expected] : cases) EXPECT_EQ(ReplyValueText(reply), expected) << reply;
}

// Matching ignores case, so "#1k" and "#1K" give the same result. A line counts as motion when any
// command in it does: "I100=1" alone is false, but "I100=1 #1O0" is true.
TEST(EnablesOrMoves, KillsQueriesAndProgramEditingAreNotMotion) {
  for (const char* line :
       {"#1k", "#1K", "I100=1", "#1hmz", "#1HMZ", "open plc 31 clr cls", "open prog 999 clr cls",
        "P996=999 #1k", "LIST PROG 999", "#1p", "DISABLE PLC 31", "I5=2", "M171=0"})
    EXPECT_FALSE(EnablesOrMoves(line)) << line;
  for (const char* line : {"#1O0", "#1o-5", "#1j/", "#3J-", "#1J=0", "#1hm", "enaplc31", "ENA PLC 30",
                           "B999R", "I100=1 #1O0", "R"})
    EXPECT_TRUE(EnablesOrMoves(line)) << line;
}

// What still goes out to a controller that restarted under a run: kills, and nothing that does more.
TEST(OnlyKills, TheKillAllCharacterAndMotorKills) {
  // A line passes when it is the single character 11 or consists only of motor kills separated by
  // blanks. Any other command mixed in, a bare "#1" or "K", empty text, another control character
  // or "#1kk" makes it fail.
  for (const char* line : {"\x0B", "#1k", "#1K", "#1k #2k", " #12 K "}) EXPECT_TRUE(OnlyKills(line)) << line;
  for (const char* line : {"P996=999 #1k", "#1k I129=0", "#1", "K", "#1j/", "", "\x01", "#1kk"})
    EXPECT_FALSE(OnlyKills(line)) << line;
}

}  // namespace
}  // namespace kelvane::link
