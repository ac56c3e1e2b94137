// SAVE and $$$: what survives a reset (saved I-variables, definitions, conversion table) and what does not
// (volatile memory such as the reset stamp, P-variables, running programs and motion).

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "controller_test_seam.h"
#include "sim_test_support.h"

namespace kelvane::sim {
namespace {

using test::ask;

class SaveAndReset : public ::testing::Test {
 protected:
  void SetUp() override {
    m_file = std::filesystem::temp_directory_path() /
             ("kelvane-sim-save-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt");
    std::filesystem::remove(m_file);
  }
  void TearDown() override { std::filesystem::remove(m_file); }
  std::filesystem::path m_file;
};

TEST_F(SaveAndReset, ResetWithoutSaveRestoresFactoryValuesAndClearsVolatileMemory) {
  Controller c;
  ASSERT_EQ(ask(c, "I130=5 P7=3 wy$7F0, 4321 M1->Y:$100,24 #1o5 ENA PLC 2"), "");
  ASSERT_EQ(ask(c, "$$$"), "");
  EXPECT_EQ(ask(c, "I130 P7 ry$7F0 M1->"), "2000|0|0|*");
  EXPECT_EQ(insideOf(c).motion.mode(1), MotorMode::Killed);
  EXPECT_FALSE(insideOf(c).programs.plc(2).enabled);
}

TEST_F(SaveAndReset, SavedSetupSurvivesResetInMemory) {
  Controller c;
  ASSERT_EQ(ask(c, "I130=5 I102=$C00B M171->X:$41,0,24,S WY:$722,$000000 SAVE"), "");
  ASSERT_EQ(ask(c, "I130=7 wy$7F0,99 $$$"), "");
  EXPECT_EQ(ask(c, "I130 I102 M171-> ry$722 ry$7F0"), "5|$C00B|X:$41,0,24,S|0|0");
  EXPECT_EQ(ask(c, "$$$***"), "");
  EXPECT_EQ(ask(c, "I130 M171->"), "2000|*");
}

TEST_F(SaveAndReset, SaveFileOutlivesTheController) {
  ControllerConfig config;
  config.saveFile = m_file.string();
  {
    Controller c(config);
    ASSERT_EQ(ask(c, "I130=1234.5 I9=3 SAVE"), "");
  }
  Controller fresh(config);
  EXPECT_EQ(ask(fresh, "I130"), "I130=1234.5");
}

TEST_F(SaveAndReset, DamagedLinesOfTheSaveFileAreSkipped) {
  {
    std::ofstream out(m_file);
    out << "I130=77\r\nthis is not a command\nI131=(\nI132=5\n";
  }
  ControllerConfig config;
  config.saveFile = m_file.string();
  Controller c(config);
  EXPECT_EQ(ask(c, "I130 I131 I132"), "77|1280|5");
}

TEST_F(SaveAndReset, SaveIntoAnUnwritablePlaceReportsTheFailure) {
  ControllerConfig config;
  config.saveFile = (m_file / "no" / "such" / "dir.txt").string();
  Controller c(config);
  EXPECT_EQ(ask(c, "SAVE"), "ERR010");
}

// A SAVE that cannot put its file in place (here the save path is a folder) leaves no half-written file
// beside it.
TEST_F(SaveAndReset, AFailedSaveLeavesNoTemporaryFile) {
  ControllerConfig config;
  config.saveFile = m_file.string();
  Controller c(config);
  std::filesystem::create_directory(m_file);
  EXPECT_EQ(ask(c, "SAVE"), "ERR010");
  EXPECT_FALSE(std::filesystem::exists(m_file.string() + ".tmp"));
  std::filesystem::remove_all(m_file);
}

// A save path that is no regular file would block the controller (a FIFO), read without end (/dev/full) or be
// replaced by SAVE (a device): refused when the controller starts, with the path named.
TEST_F(SaveAndReset, ASaveFileThatIsNotARegularFileIsRefusedAtStart) {
  namespace fs = std::filesystem;
  const fs::path dir = m_file.string() + ".d";
  fs::create_directories(dir);
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  fs::create_symlink("/dev/null", dir / "null-link");
  fs::create_directory(dir / "folder");
  std::ofstream(dir / "huge").close();
  fs::resize_file(dir / "huge", 64u << 20);  // sparse: no disk is used
  for (const fs::path& path :
       {fs::path("/dev/full"), dir / "fifo", dir / "null-link", dir / "folder", dir / "huge"}) {
    ControllerConfig config;
    config.saveFile = path.string();
    try {
      Controller c(config);
      ADD_FAILURE() << "accepted " << path;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(fs::status("/dev/null").type(), fs::file_type::character);
  fs::remove_all(dir);
}

// A save path that is a symbolic link (also a relative one, and a chain) stays a link: the file it points to
// gets the setup.
TEST_F(SaveAndReset, SavingThroughASymbolicLinkKeepsTheLink) {
  namespace fs = std::filesystem;
  const fs::path dir = m_file.string() + ".d";
  fs::create_directories(dir / "real");
  fs::create_symlink("real/setup.txt", dir / "inner");
  fs::create_symlink(dir / "inner", m_file);
  ControllerConfig config;
  config.saveFile = m_file.string();
  {
    Controller c(config);
    ASSERT_EQ(ask(c, "I130=321 SAVE"), "");
    ASSERT_EQ(ask(c, "I130=5 SAVE"), "");
  }
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(m_file)));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "inner")));
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "real" / "setup.txt")));
  Controller fresh(config);
  EXPECT_EQ(ask(fresh, "I130"), "5");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace kelvane::sim
