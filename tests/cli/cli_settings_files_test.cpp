// kelvane-cli diff and restore as processes on the built-in simulated controller: a backup compared with the
// controller it came from is equal (0), one changed gain is one difference (1), two files are compared
// without a controller, and a restore kills the motors before it writes, reads back and saves when asked.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli_process.h"

namespace kelvane::cli::process_test {
namespace {

using nlohmann::json;

// Every test uses a backup of motors 1 and 2 taken once from the simulator, either unchanged or
// with one line replaced through backupWith.
class CliSettingsFiles : public testing::Test {
 protected:
  // Takes the backup from device 0 and keeps its exact bytes, including the \r\n endings
  // backupWith searches for; a failed backup ends this setup early with s_backupText left empty.
  static void SetUpTestSuite() {
    // Device 1 answers nothing: a comparison of two files must not need it.
    s_devices = writeTempFile("settings-devices.conf",
                              "0 sim speed=0\n1 tcp 127.0.0.1:9 timeout_ms=200 connect_timeout_ms=200\n");
    s_backup = writeTempFile("settings-backup.dat", "");
    const CliRun saved = runCliProcess({"backup", "--motors", "1,2", "--file", s_backup, "--yes"}, s_devices);
    ASSERT_EQ(saved.exitStatus, 0) << saved.err;
    std::ifstream in(s_backup, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    s_backupText = text.str();
  }
  static json jsonOf(const CliRun& run) {
    try {
      return json::parse(run.out);
    } catch (const json::exception&) {
      ADD_FAILURE() << "not JSON: " << run.out << "\nstderr: " << run.err;
      return json::object();
    }
  }
  // The backup with one line replaced.
  static std::string backupWith(const std::string& line, const std::string& replacement) {
    std::string text = s_backupText;
    // The \r\n ending keeps "I130=2000" from matching inside a longer value such as I130=20000.
    // Only the first match is replaced and its ending stays, so "I130=2000\r\n" becomes
    // "I130=4000\r\n". A line that is not found records a failure and the backup comes back
    // unchanged.
    const auto at = text.find(line + "\r\n");
    EXPECT_NE(at, std::string::npos) << line;
    if (at != std::string::npos) text.replace(at, line.size(), replacement);
    return text;
  }
  static inline std::string s_devices;
  static inline std::string s_backup;
  static inline std::string s_backupText;
};

// Compared with the controller it came from, the backup gives status 0 and no differences.
TEST_F(CliSettingsFiles, ABackupEqualsTheControllerItCameFrom) {
  const CliRun run = runCliProcess({"diff", "--file", s_backup, "--json"}, s_devices);
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  const json result = jsonOf(run);
  EXPECT_EQ(result["results"]["equal"], true);
  EXPECT_TRUE(result["results"]["differences"].empty());
}

TEST_F(CliSettingsFiles, OneChangedGainIsOneDifference) {
  const std::string file = writeTempFile("settings-changed.dat", backupWith("I130=2000", "I130=4000"));
  const CliRun run = runCliProcess({"diff", "--file", file, "--json"}, s_devices);
  // One difference gives status 1; its entry holds the file's value, the controller's value and
  // the variable's meaning.
  EXPECT_EQ(run.exitStatus, 1) << run.err;
  const json differences = jsonOf(run)["results"]["differences"];
  ASSERT_EQ(differences.size(), 1u) << differences.dump();
  EXPECT_EQ(differences[0]["variable"], "I130");
  EXPECT_EQ(differences[0]["file"], "4000");
  EXPECT_EQ(differences[0]["controller"], "2000");
  EXPECT_EQ(differences[0]["meaning"], "proportional gain");

  // The same as text: a heading and that one line.
  const CliRun text = runCliProcess({"diff", "--file", file}, s_devices);
  EXPECT_EQ(text.exitStatus, 1);
  // Two newlines: the heading and the single difference line.
  EXPECT_EQ(std::count(text.out.begin(), text.out.end(), '\n'), 2) << text.out;
  EXPECT_NE(text.out.find("I130"), std::string::npos) << text.out;
}

TEST_F(CliSettingsFiles, TwoFilesAreComparedWithoutAController) {
  const std::string file = writeTempFile("settings-other.dat", backupWith("I231=1280", "I231=1500"));
  const CliRun differ =
      runCliProcess({"diff", "--device", "1", "--file", s_backup, "--against", file, "--json"}, s_devices);
  // Device 1 never answers, so status 1 with an empty sent list shows the result came from the two
  // files alone; the second file's value is under "against".
  EXPECT_EQ(differ.exitStatus, 1) << differ.err;
  const json result = jsonOf(differ);
  ASSERT_EQ(result["results"]["differences"].size(), 1u);
  EXPECT_EQ(result["results"]["differences"][0]["variable"], "I231");
  EXPECT_EQ(result["results"]["differences"][0]["file"], "1280");
  EXPECT_EQ(result["results"]["differences"][0]["against"], "1500");
  EXPECT_TRUE(result["sent"].empty());

  const CliRun same =
      runCliProcess({"diff", "--device", "1", "--file", s_backup, "--against", s_backup}, s_devices);
  // The same file on both sides is equal, status 0.
  EXPECT_EQ(same.exitStatus, 0) << same.err;
}

TEST_F(CliSettingsFiles, RestoreKillsTheMotorsWritesReadsBackAndSaves) {
  const std::string file = writeTempFile("settings-restore.dat", backupWith("I130=2000", "I130=4000"));
  const CliRun run = runCliProcess({"restore", "--file", file, "--yes", "--json"}, s_devices);
  ASSERT_EQ(run.exitStatus, 0) << run.err << run.out;
  const json result = jsonOf(run);
  EXPECT_EQ(result["results"]["written"], json::array({"I130"}));
  EXPECT_TRUE(result["results"]["refused"].empty());
  EXPECT_EQ(result["results"]["saved"], true);
  std::vector<std::string> sent = result["sent"];
  const auto kill = std::find(sent.begin(), sent.end(), "^K");
  const auto write = std::find(sent.begin(), sent.end(), "I130=4000");
  ASSERT_NE(kill, sent.end()) << result["sent"].dump();
  ASSERT_NE(write, sent.end());
  // The kill (^K) must go out before the write.
  EXPECT_LT(kill, write);
  // Only one sent line holds '=': the variable that differs is written and the equal ones are not.
  EXPECT_EQ(
      std::count_if(sent.begin(), sent.end(), [](const std::string& l) { return l.find('=') != l.npos; }), 1);
  // Asked before writing, and before saving.
  ASSERT_EQ(result["messages"].size(), 2u) << result["messages"].dump();
  // The first question asks whether to write and the second mentions SAVE; --yes answers both,
  // which is why saved is true.
  EXPECT_NE(result["messages"][0]["text"].get<std::string>().find("Write them now?"), std::string::npos);
  EXPECT_NE(result["messages"][1]["text"].get<std::string>().find("SAVE"), std::string::npos);
}

TEST_F(CliSettingsFiles, RestoreRefusesABadLineWithItsNumberAndSendsNothing) {
  const std::string file = writeTempFile("settings-bad.dat", backupWith("I131=1280", "I131=1280 #1J/"));
  const CliRun run = runCliProcess({"restore", "--file", file, "--yes", "--json"}, s_devices);
  // A line that adds a command after its assignment is bad input, status 2, and the whole file is
  // refused before anything is sent; the error names that line's number in the file.
  EXPECT_EQ(run.exitStatus, 2);
  const json result = jsonOf(run);
  EXPECT_TRUE(result["sent"].empty()) << result["sent"].dump();
  EXPECT_NE(result["error"].get<std::string>().find("Line 35: "), std::string::npos) << result["error"];
}

TEST_F(CliSettingsFiles, RestoreWithoutAnAnswerWritesNothing) {
  const std::string file = writeTempFile("settings-unanswered.dat", backupWith("I130=2000", "I130=4000"));
  const CliRun run = runCliProcess({"restore", "--file", file, "--json"}, s_devices);
  // Without --yes the question goes unanswered and the run ends with status 6; some lines may
  // still be sent, but none of them is an assignment.
  EXPECT_EQ(run.exitStatus, 6);
  const json result = jsonOf(run);
  for (const std::string line : result["sent"]) EXPECT_EQ(line.find('='), std::string::npos) << line;
}

}  // namespace
}  // namespace kelvane::cli::process_test
