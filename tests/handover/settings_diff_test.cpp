// Differences between two settings files, and between a file and the values a controller holds.
#include "handover/settings_diff.h"

#include <gtest/gtest.h>

#include "handover/ivariable_meaning.h"

namespace kelvane::handover {
namespace {

// gtest streams the message only when the expectation fails, so problem is dereferenced only when
// it is set.
SettingsFile fileOf(const std::string& text) {
  const ParseResult read = parseSettings(text);
  EXPECT_FALSE(read.problem) << read.problem->message();
  return read.file;
}

// The file has CRLF line ends and comment lines; I102 is written in hex, and $C003 = 49155.
const char* kBackup =
    "; *** General I-variables ***\r\nI10=3713707\r\n; *** Motor #1 I-variables ***\r\n"
    "I130=4000\r\nI131=15000\r\nI102=$C003\r\nI136=0.5\r\n";

TEST(SettingsDiff, EqualFilesHaveNoDifference) {
  // The same values written another way are the same settings.
  EXPECT_TRUE(
      compareFiles(fileOf(kBackup), fileOf("I130=4000\nI10=3713707\nI102=49155\nI131=1.5e4\nI136=.5\n"))
          .empty());
}

TEST(SettingsDiff, OneChangedGainIsOneLineWithBothValuesAndItsMeaning) {
  std::string changed = kBackup;
  changed.replace(changed.find("I131=15000"), 10, "I131=16000");
  const auto differences = compareFiles(fileOf(kBackup), fileOf(changed));
  ASSERT_EQ(differences.size(), 1u);
  EXPECT_EQ(variableName(differences[0]), "I131");
  EXPECT_EQ(valueText(differences[0].file), "15000");
  EXPECT_EQ(valueText(differences[0].other), "16000");
  // Lines count from 1 in the first file: I131 is its fifth line, after two comments and two
  // settings.
  EXPECT_EQ(differences[0].line, 5);
  EXPECT_EQ(differences[0].meaning, "derivative gain");
}

TEST(SettingsDiff, AVariableOnlyOneSideHoldsIsADifference) {
  // I130 is only in the first file, so other is empty. I132 is only in the second, so file is
  // empty and line is 0. The differences come ordered by number.
  const auto differences = compareFiles(fileOf("I130=1\nI131=2\n"), fileOf("I131=2\nI132=3\n"));
  ASSERT_EQ(differences.size(), 2u);
  EXPECT_EQ(differences[0].number, 130);
  EXPECT_FALSE(differences[0].other);
  EXPECT_EQ(differences[1].number, 132);
  EXPECT_FALSE(differences[1].file);
  EXPECT_EQ(differences[1].line, 0);
}

TEST(SettingsDiff, AgainstTheControllerOnlyTheFilesVariablesCount) {
  // I999 is not in the file and is ignored. I10, I131 and I102 match, I130 differs, and the
  // controller gives no value for I136.
  const std::map<int, SettingValue> held = {{10, {3713707, false}},
                                            {130, {2000, false}},
                                            {131, {15000, false}},
                                            {102, {0xC003, true}},
                                            {999, {5, false}}};
  const auto differences = compareWithController(fileOf(kBackup), held);
  ASSERT_EQ(differences.size(), 2u);
  EXPECT_EQ(differences[0].number, 130);
  EXPECT_EQ(valueText(differences[0].other), "2000");
  EXPECT_EQ(differences[1].number, 136);  // the controller gave no value
  EXPECT_FALSE(differences[1].other);
  const std::string table = differenceTable(differences, "file", "controller");
  EXPECT_NE(table.find("I130"), std::string::npos);
  EXPECT_NE(table.find("proportional gain"), std::string::npos);
}

TEST(SettingsDiff, MeaningsOfGeneralAndEncoderVariables) {
  EXPECT_EQ(iVariableMeaning(10), "servo interrupt time [1/8388608 ms]");
  EXPECT_EQ(iVariableMeaning(915), "encoder 4 decode control");
  EXPECT_EQ(iVariableMeaning(869), "output limit [output units]");
  // A number with no meaning gives an empty string.
  EXPECT_EQ(iVariableMeaning(150), "");
}

}  // namespace
}  // namespace kelvane::handover
