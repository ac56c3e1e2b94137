/*
 * Checks the CSV export of a chart. Each row holds a point's time, which is the point index times
 * the sample period, and then every series' value. The header names each column with its unit. One
 * test feeds a chart built by PlotBuilder from an open-loop record, so the export is shown to
 * match what is drawn. Another writes a real file and checks that an unwritable path is refused.
 */
#include "commissioning/plot_csv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "commissioning/plot_builder.h"
#include "plot_fixtures.h"
#include "scripted_dialogs.h"

namespace kelvane::testing {
namespace {

using namespace commissioning;

// Two series on opposite axes. The second has an empty legend, and the expected header names that
// column "Output". The value 1e6 is there to show that large numbers are written in full, not in
// exponent form.
ChartModel twoSeries() {
  ChartModel chart;
  chart.pointCount = 3;
  chart.series.push_back({"Velocity", {0, 1.5, -2}, SeriesColour::White, ValueAxisSide::Left, "cts/ms"});
  chart.series.push_back({"", {0.1, 0, 1e6}, SeriesColour::Yellow, ValueAxisSide::Right, "V"});
  return chart;
}

TEST(PlotCsvTest, OneLinePerPointWithItsTimeAndEachSeriesInItsUnit) {
  std::ostringstream out;
  // With a 0.5 ms period, the three points get times 0, 0.5 and 1.
  writePlotCsv(out, twoSeries(), 0.5);
  EXPECT_EQ(out.str(),
            "time [ms],Velocity [cts/ms],Output [V]\n"
            "0,0,0.1\n"
            "0.5,1.5,0\n"
            "1,-2,1000000\n");
}

TEST(PlotCsvTest, SavesWhatTheOpenLoopPlotDraws) {
  // 2 servo cycles per millisecond: a register of 10 cts per cycle is drawn and saved as 20 cts/ms.
  GatheredData data = makeRecord({0, 0}, {10, 10}, {5, -5}, 4194304, 1);
  // Cancel is scripted in case the fine command axis triggers the too-little-data question, so the
  // plot is still built.
  ScriptedDialogs dialogs;
  dialogs.answerStandard(QuestionKind::OkCancel, StandardAnswer::Cancel, "Warning!");
  FakeCalculations calculations;
  const auto model = PlotBuilder(calculations, dialogs, [] { return std::string("now"); }).build(data, 48);
  ASSERT_TRUE(model.has_value());
  std::ostringstream out;
  // The sample period comes from the record, so both the times and the velocity conversion use i10
  // = 4194304, which is half of 8388608.
  writePlotCsv(out, model->chart, data.samplePeriodMs());
  EXPECT_EQ(out.str(), "time [ms],Command [bits],Velocity [cts/ms]\n0,5,20\n0.5,-5,20\n");
}

TEST(PlotCsvTest, SavesToAFileAndRefusesAPathItCannotWrite) {
  const auto path = std::filesystem::temp_directory_path() / "kelvane_plot_csv_test.csv";
  // savePlotCsv reports success as a bool. Only the header and the first row are read back, and
  // the file is removed afterwards.
  ASSERT_TRUE(savePlotCsv(path.string(), twoSeries(), 1.0));
  std::ifstream in(path);
  std::string header, line;
  std::getline(in, header);
  std::getline(in, line);
  EXPECT_EQ(header, "time [ms],Velocity [cts/ms],Output [V]");
  EXPECT_EQ(line, "0,0,0.1");
  std::filesystem::remove(path);
  // This folder does not exist, so opening the file fails and the call returns false.
  EXPECT_FALSE(savePlotCsv("/nonexistent-folder/x.csv", twoSeries(), 1.0));
}

}  // namespace
}  // namespace kelvane::testing
