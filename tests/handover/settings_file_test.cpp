// Settings files as outside input: the program's own backup and plain "Ixx=value" lines are read; every
// other line refuses the file with its number, so nothing of a bad file can reach the controller.
#include "handover/settings_file.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvane::handover {
namespace {

// Comment headers and CRLF endings, as the backup writer produces them, must parse without a
// problem.
TEST(SettingsFile, ReadsTheProgramsOwnBackupWithItsHeadersAndCrLf) {
  const std::string text =
      "; *** General I-variables ***\r\n"
      "I10=3713707\r\n"
      "; *** Motor #2 I-variables ***\r\n"
      "I200=1\r\n"
      "I202=$C00A\r\n"
      "I215=0.25\r\n"
      "I264=-16\r\n"
      "; *** Motor #5 I-variables ***\r\n"
      "I530=777\r\n";
  const ParseResult read = parseSettings(text);
  ASSERT_FALSE(read.problem) << read.problem->message();
  ASSERT_EQ(read.file.settings.size(), 6u);
  // Motors 2 and 5 appear both in the headers and in the I2xx and I5xx numbers.
  EXPECT_EQ(read.file.motors, (std::vector<int>{2, 5}));
  const Setting& address = read.file.settings[2];
  EXPECT_EQ(address.number, 202);
  EXPECT_EQ(address.line, 5);
  EXPECT_TRUE(address.value.hex);
  // A hex value keeps its $ form when written back as text.
  EXPECT_EQ(address.value.text(), "$C00A");
  EXPECT_EQ(read.file.settings[3].value.text(), "0.25");
  EXPECT_EQ(read.file.settings[4].value.text(), "-16");
  EXPECT_EQ(read.file.settings[0].number, 10);
}

TEST(SettingsFile, AcceptsHandWrittenLines) {
  // Surrounding spaces, a lowercase i, blank lines, comments and an exponent are all accepted. The
  // second I130 repeats the same value, so it is merged, not refused.
  const ParseResult read = parseSettings("  i130 = 4000  \n\n;a note\nI131=1.5e2\nI9=2\nI130=4000\n");
  ASSERT_FALSE(read.problem) << read.problem->message();
  ASSERT_EQ(read.file.settings.size(), 3u);  // the repeated I130 with the same value is one setting
  // 1.5e2 is stored as a number and written back as "150".
  EXPECT_EQ(read.file.settings[1].value.text(), "150");
}

TEST(SettingsFile, RefusesAnyOtherLineWithItsNumber) {
  struct Case {
    std::string line;
    std::string says;
  };
  const Case cases[] = {
      {"#1J/", "not an I-variable assignment"},
      {"I130=4000 #1J/", "not a number"},
      {"I130=4000;#1J/", "not a number"},
      {"I130=I131", "not a number"},
      {"I130=", "not a number"},
      {"I130", "has no value"},
      {"SAVE", "not an I-variable assignment"},
      {"I1024=1", "does not exist"},
      {"I12345678901=1", "not an I-variable assignment"},
      {"P1=5", "not an I-variable assignment"},
      {"I130=nan", "not a number"},
      {"I130=1e999", "not a number"},
      {"I202=$1000000", "not a number"},
      {"I202=$C00G", "not a number"},
      {"I10=500", "out of range"},
      {"I169=40000", "out of range"},
      {"I130=9000000", "out of range"},
      {"I202=$10000", "out of range"},
      {"I130..139=0", "not an I-variable assignment"},
  };
  for (const Case& c : cases) {
    // The bad line always comes third, after a comment and a valid line, so the reported number
    // proves that comment lines are counted.
    const ParseResult read = parseSettings("; header\r\nI100=1\r\n" + c.line + "\r\nI101=0\r\n");
    ASSERT_TRUE(read.problem) << c.line;
    EXPECT_EQ(read.problem->line, 3) << c.line;
    // message() prefixes the text with the line number; text holds only the reason.
    EXPECT_NE(read.problem->message().find("Line 3: "), std::string::npos) << read.problem->message();
    EXPECT_NE(read.problem->text.find(c.says), std::string::npos) << c.line << ": " << read.problem->text;
  }
}

TEST(SettingsFile, RefusesAVariableGivenTwoValues) {
  const ParseResult read = parseSettings("I130=4000\nI131=100\nI130=5000\n");
  ASSERT_TRUE(read.problem);
  EXPECT_EQ(read.problem->line, 3);
  EXPECT_NE(read.problem->text.find("line 1"), std::string::npos) << read.problem->text;
}

TEST(SettingsFile, MotorsTheControllerDoesNotHaveAreRefusedWithTheirLine) {
  const ParseResult read = parseSettings("I10=3713707\nI130=1\nI530=2\nI930=7\n");
  ASSERT_FALSE(read.problem);
  // With 8 motors, the I930 line does not fail the check.
  EXPECT_FALSE(checkMotors(read.file, 8));
  const auto problem = checkMotors(read.file, 4);
  ASSERT_TRUE(problem);
  EXPECT_EQ(problem->line, 3);
  EXPECT_NE(problem->text.find("motor #5"), std::string::npos) << problem->text;
}

TEST(SettingsFile, SelectingMotorsKeepsOnlyTheirVariables) {
  const ParseResult read = parseSettings("I10=3713707\nI130=1\nI230=2\nI530=3\n");
  // The order asked for does not matter: the result keeps the file's order, I230 before I530.
  const ParseResult chosen = selectMotors(read.file, {5, 2});
  ASSERT_FALSE(chosen.problem);
  ASSERT_EQ(chosen.file.settings.size(), 2u);
  EXPECT_EQ(chosen.file.settings[0].number, 230);
  EXPECT_EQ(chosen.file.settings[1].number, 530);
  // Asking for a motor that has no variables in the file is a problem, not an empty selection.
  const ParseResult missing = selectMotors(read.file, {3});
  ASSERT_TRUE(missing.problem);
  EXPECT_NE(missing.problem->text.find("motor #3"), std::string::npos);
}

TEST(SettingsFile, AFileThatCannotBeReadIsAProblem) {
  const ParseResult read = readSettingsFile("/nonexistent/folder/Ivar.dat");
  ASSERT_TRUE(read.problem);
  EXPECT_EQ(read.problem->line, 0);
}

TEST(SettingsFile, ReplyValuesInEitherReplyForm) {
  struct Case {
    std::string reply;
    std::optional<double> number;
  };
  // Bare values, hex values, and echoes with an "Ixx=" prefix all parse, with or without a
  // trailing CR. An error reply or an empty reply gives no value.
  const Case cases[] = {{"2000\r", 2000},         {"$C00A\r", 0xC00A}, {"I130=2000\r", 2000},
                        {"I202=$C00A\r", 0xC00A}, {"-0.25", -0.25},    {"ERR003", std::nullopt},
                        {"", std::nullopt}};
  for (const Case& c : cases) {
    const auto value = parseReplyValue(c.reply);
    ASSERT_EQ(value.has_value(), c.number.has_value()) << c.reply;
    if (value) {
      EXPECT_DOUBLE_EQ(value->number, *c.number) << c.reply;
    }
  }
  // Values match by number, whatever their form: $C00A and 49162 are equal.
  EXPECT_TRUE(sameValue({0xC00A, true}, {49162, false}));
  // Adjacent integers still differ, so no tolerance hides a change of one count.
  EXPECT_FALSE(sameValue({8388607, false}, {8388606, false}));
}

}  // namespace
}  // namespace kelvane::handover
