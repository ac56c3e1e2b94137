// Motor settings backup on the fake driver: the file's lines, the reply format around it, what a cancel, an
// empty choice, simulation mode and a controller that stops answering half-way leave behind.
#include "app/backup/motor_backup.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fake_driver.h"
#include "link/command_text.h"
#include "manual_waiter.h"
#include "scripted_dialogs.h"

namespace kelvane::app {
namespace {

// Reads the whole file in binary mode so that each CR of a CR LF line ending stays in the text for
// crlfLines to check.
std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The file's lines, each checked to end with CR LF.
std::vector<std::string> crlfLines(const std::string& text) {
  // Splits at each "\r\n". For "a\r\nb\r\n", "a" ends at 1, the next start is 3, "b" ends at 4,
  // and the loop stops when start reaches 6, the text's size. Trailing text with no CR LF fails
  // the test and is dropped. Empty text gives no lines.
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    EXPECT_NE(end, std::string::npos) << "a line without CR LF at " << start;
    if (end == std::string::npos) break;
    lines.push_back(text.substr(start, end - start));
    // A CR or LF left inside a line means a reply was not cut at its first CR, as the "extra" part
    // of the I10 reply would be.
    EXPECT_EQ(lines.back().find_first_of("\r\n"), std::string::npos) << lines.back();
    start = end + 2;
  }
  return lines;
}

class MotorBackupTest : public ::testing::Test {
 protected:
  // Sets current motor 2 so the test can see that number passed to the motor chooser through
  // shownFor.
  MotorBackupTest() {
    link.SetDeviceNumber(0);
    link.SetCurrentMotor(2);
    // Under I9=3 the controller answers "name=value"; the fake answers the value, which the file takes as is.
    driver.replies["I10"] = "I10=3713707\rextra\r";
    // Gives I100 to I899, motors 1 to 8, replies whose value equals the variable's number, so a
    // line such as "I530=530" shows where it came from.
    for (int n = 100; n < 900; ++n)
      driver.replies[link::IVariableName(n)] = link::IVariableName(n) + "=" + std::to_string(n) + "\r";
  }
  std::string path(const char* name) const { return folder.filePath(name).toStdString(); }

  testing::FakeDriver driver;
  testing::ScriptedDialogs dialogs;
  testing::ManualWaiter waiter;
  // Declared after driver, dialogs and waiter because members are built in declaration order and
  // the link holds references to all three.
  link::ControllerLink link{driver, dialogs, waiter};
  std::vector<int> chosen{2, 5};
  bool cancel = false;
  int shownFor = 0;
  // Stands in for the choice window: it records the motor it was shown for (0 means it never came
  // up), and returns nothing when cancel is set, otherwise the chosen motors.
  MotorBackup backup{link, [this](int current) -> std::optional<std::vector<int>> {
                       shownFor = current;
                       if (cancel) return std::nullopt;
                       return chosen;
                     }};
  QTemporaryDir folder;
};

TEST_F(MotorBackupTest, MotorsTwoAndFiveGiveTheHeadersAndAHundredRepliesEach) {
  dialogs.answerSaveFile(path("Ivar.dat"))
      .answerMessage(link::answer::kOk, "Notice",
                     "The I-variables of motor #2, #5 were saved to " + path("Ivar.dat"));
  EXPECT_TRUE(backup.saveMotorSettings().written);
  EXPECT_EQ(shownFor, 2);
  const std::vector<std::string> lines = crlfLines(fileText(path("Ivar.dat")));
  // One general header and I10, then one header and 100 variables per motor: 1 + 1 + 2 × 101 =
  // 204.
  ASSERT_EQ(lines.size(), 1U + 1U + 2U * 101U);
  EXPECT_EQ(lines[0], "; *** General I-variables ***");
  EXPECT_EQ(lines[1], "I10=3713707");  // cut at its first CR
  EXPECT_EQ(lines[2], "; *** Motor #2 I-variables ***");
  EXPECT_EQ(lines[3], "I200=200");
  // Motor 2's header is at index 2, so I200 to I299 fill indices 3 to 102. Motor 5's header is at
  // 103, and I599 lands at 203.
  EXPECT_EQ(lines[102], "I299=299");
  EXPECT_EQ(lines[103], "; *** Motor #5 I-variables ***");
  EXPECT_EQ(lines[203], "I599=599");
  EXPECT_EQ(driver.commands.front(), "I9=3");
  EXPECT_EQ(driver.commands.back(), "I9=2");
  EXPECT_EQ(dialogs.questions().at(0).title, "Save Motor Settings");
  EXPECT_EQ(dialogs.events(), (std::vector<std::string>{"cursor Busy", "cursor Default"}));
}

TEST_F(MotorBackupTest, SaveAllTakesEveryMotorAndSaysWhereTheFileWent) {
  dialogs.answerSaveFile(path("IVarAll"))
      .answerMessage(link::answer::kOk, "Notice", " were saved to " + path("IVarAll.dat") + ".");
  EXPECT_TRUE(backup.saveAllMotorSettings().written);
  dialogs.expectAllAnswered();
  EXPECT_EQ(shownFor, 0) << "no choice window";
  // Eight motors: 2 + 8 × 101 = 810 lines.
  EXPECT_EQ(crlfLines(fileText(path("IVarAll.dat"))).size(), 2U + 8U * 101U);  // ".dat" added to the name
  EXPECT_EQ(dialogs.questions().at(0).title, "Save ALL Motor Settings");
}

// A controller that stops answering half-way: the earlier backup stays byte for byte, the user is told, and
// the reply format is set back all the same.
TEST_F(MotorBackupTest, ALinkLostHalfWayLeavesTheOldFileIntact) {
  const std::string old = "; an earlier backup\r\nI10=3713707\r\n";
  std::ofstream(path("Ivar.dat"), std::ios::binary) << old;
  // The fake stops answering once it has been asked for I550, half-way through motor 5. The
  // failure message names I551 as the command left unanswered.
  driver.onCommand = [this](const std::string& command) {
    if (command == "I550") driver.dead = true;
  };
  dialogs.answerSaveFile(path("Ivar.dat"));
  dialogs.answerMessage(link::answer::kOk, "Failure", "VEXA did not answer \"I551\"");
  const BackupResult result = backup.saveMotorSettings();
  EXPECT_FALSE(result.written);
  EXPECT_NE(result.problem.find("has not been changed"), std::string::npos) << result.problem;
  EXPECT_EQ(fileText(path("Ivar.dat")), old);
  EXPECT_EQ(driver.commands.back(), "I9=2");
  // Nothing half-written is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path().toStdString()),
                          std::filesystem::directory_iterator{}),
            1);
}

TEST_F(MotorBackupTest, AFolderThatCannotBeWrittenIsSaid) {
  dialogs.answerSaveFile(path("no-such-folder/Ivar.dat"));
  dialogs.answerMessage(link::answer::kOk, "Failure", "The motor settings were not saved");
  EXPECT_FALSE(backup.saveMotorSettings().written);
  // The file is tried before I9=3 goes out, so a file that cannot be made costs the controller
  // nothing.
  EXPECT_TRUE(driver.commands.empty()) << "the reply format is left alone when no file can be made";
}

struct StopCase {
  const char* name;
  bool cancel;
  std::vector<int> chosen;
  // fileDialog 0 means the save-file window is not scripted at all, 1 means it returns no file,
  // and 2 means it returns Ivar.dat.
  int fileDialog;  // 0 not shown, 1 cancelled, 2 a file chosen
  bool open;
  const char* message;  // "" none
};

class MotorBackupStops : public MotorBackupTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(MotorBackupStops, NothingIsWritten) {
  const StopCase& c = GetParam();
  cancel = c.cancel;
  chosen = c.chosen;
  // kNoDevice stands for simulation mode, with no controller open.
  if (!c.open) link.SetDeviceNumber(link::kNoDevice);
  if (c.fileDialog > 0)
    dialogs.answerSaveFile(c.fileDialog == 2 ? std::optional(path("Ivar.dat")) : std::nullopt);
  // The title is left unchecked (nullopt); only the text is scripted.
  if (*c.message) dialogs.answerMessage(link::answer::kOk, std::nullopt, c.message);
  EXPECT_FALSE(backup.saveMotorSettings().written);
  EXPECT_FALSE(std::filesystem::exists(path("Ivar.dat")));
  EXPECT_TRUE(driver.commands.empty());
}

// An empty choice shows its message before any file window. Simulation mode is refused only after
// a file has been chosen. Each case's name becomes its test name.
INSTANTIATE_TEST_SUITE_P(
    Stops, MotorBackupStops,
    ::testing::Values(StopCase{"ChoiceCancelled", true, {}, 0, true, ""},
                      StopCase{"NoMotorTicked", false, {}, 0, true, "You must select at least one motor!"},
                      StopCase{"FileDialogCancelled", false, {2}, 1, true, ""},
                      StopCase{"SimulationMode", false, {2}, 2, false, "no controller is connected"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvane::app
