/*
 * Checks that gathered data is written as CSV: a time_ms column and one column per source, with
 * one line per sample. With the first record's servo values the time steps by 0.5 ms, and a float
 * such as 0.1f is written with enough digits to read back the same value.
 */
#include "commissioning/plot_csv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "plot_fixtures.h"

namespace kelvane::testing {
namespace {

TEST(GatheredDataCsvTest, OneLinePerSampleWithItsTime) {
  // 0.5 ms per sample (I10 of 1 ms, every sample... I19 = 1 at half the servo period).
  const auto data = makeRecord({0, 1.5, -2}, {10, 11, 12.25}, {0.1f, 0, 1e6}, 4194304, 1);
  std::ostringstream out;
  commissioning::writeGatheredDataCsv(out, data);
  EXPECT_EQ(out.str(),
            "time_ms,source1,source2,source3\n"
            "0,0,10,0.100000001\n"
            "0.5,1.5,11,0\n"
            "1,-2,12.25,1000000\n");
}

TEST(GatheredDataCsvTest, SavesToAFileAndRefusesAPathItCannotWrite) {
  const auto data = makeRecord({1}, {2}, {3});
  const auto path = std::filesystem::temp_directory_path() / "kelvane_plot_csv_test.csv";
  ASSERT_TRUE(commissioning::saveGatheredDataCsv(path.string(), data));
  std::ifstream in(path);
  std::string header, line;
  std::getline(in, header);
  std::getline(in, line);
  EXPECT_EQ(header, "time_ms,source1,source2,source3");
  EXPECT_EQ(line, "0,1,2,3");
  std::filesystem::remove(path);
  // A path in a folder that does not exist makes the save return false.
  EXPECT_FALSE(commissioning::saveGatheredDataCsv("/nonexistent-folder/x.csv", data));
}

}  // namespace
}  // namespace kelvane::testing
