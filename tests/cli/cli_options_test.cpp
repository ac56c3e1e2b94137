/*
 * Checks parseCommandLine and numberSetting. Common options fill their own fields, and other
 * --name settings keep their text until a command reads them as numbers. Loose words become
 * arguments, and a line that cannot be parsed is refused with an error naming the option.
 */
#include "cli/cli_options.h"

#include <gtest/gtest.h>

namespace kelvane::cli {
namespace {

// Options and plain words may be mixed: the words keep their order, and both --name value and
// --name=value are read.
TEST(CliOptions, CommonOptionsSettingsAndArguments) {
  std::string error;
  const auto options = parseCommandLine(
      {"send", "--device", "3", "--motor=2", "--json", "I130", "--yes", "--answers", "a.txt", "#1j/"}, error);
  ASSERT_TRUE(options) << error;
  EXPECT_EQ(options->command, "send");
  EXPECT_EQ(options->device, 3);
  EXPECT_EQ(options->motor, 2);
  EXPECT_TRUE(options->json);
  EXPECT_TRUE(options->yes);
  EXPECT_EQ(options->answersFile, "a.txt");
  EXPECT_EQ(options->arguments, (std::vector<std::string>{"I130", "#1j/"}));
}

TEST(CliOptions, CommandSettingsKeepTheirTextAndReadAsNumbers) {
  std::string error;
  const auto options = parseCommandLine({"autotune", "--bandwidth", "12,5", "--damping=0.7"}, error);
  ASSERT_TRUE(options) << error;
  EXPECT_DOUBLE_EQ(*numberSetting(*options, "bandwidth", error), 12.5);  // a decimal comma reads as a point
  EXPECT_DOUBLE_EQ(*numberSetting(*options, "damping", error), 0.7);
  // A setting that was never given yields no value and leaves error empty, so a missing setting
  // reads differently from a malformed one.
  EXPECT_FALSE(numberSetting(*options, "travel", error));
  EXPECT_TRUE(error.empty());
}

// One refused command line: name labels the test case, and says is a piece of text the error must
// contain.
struct BadLine {
  const char* name;
  std::vector<std::string> words;
  const char* says;
};

class CliOptionsBad : public testing::TestWithParam<BadLine> {};

TEST_P(CliOptionsBad, IsRefusedWithAReason) {
  std::string error;
  EXPECT_FALSE(parseCommandLine(GetParam().words, error));
  EXPECT_NE(error.find(GetParam().says), std::string::npos) << error;
}

// The lambda uses each case's name as the test name, so a failure shows which line was refused.
INSTANTIATE_TEST_SUITE_P(
    Lines, CliOptionsBad,
    testing::Values(BadLine{"MotorNotANumber", {"info", "--motor", "x"}, "--motor needs a whole number"},
                    BadLine{"DeviceWithTrailingText", {"info", "--device", "1a"}, "--device needs"},
                    BadLine{"ValueMissing", {"info", "--device"}, "--device needs a value"},
                    BadLine{"FlagWithValue", {"info", "--json=1"}, "--json takes no value"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CliOptions, ANumberSettingThatIsNoNumberSaysSo) {
  // strtod reads the last four as numbers; a technician's entry is decimal and finite.
  for (const char* text : {"10x", "nan", "inf", "-inf", "0x10", "1e999"}) {
    std::string error;
    const auto options = parseCommandLine({"home", "--timeout", text}, error);
    // Parsing accepts any text for a setting. Only numberSetting judges it, so the line parses and
    // the number read then fails.
    ASSERT_TRUE(options);
    EXPECT_FALSE(numberSetting(*options, "timeout", error)) << text;
    EXPECT_NE(error.find("--timeout needs a number"), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace kelvane::cli
