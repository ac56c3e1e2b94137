// The commissioning report's content and document: every record of a motor in the order it happened, with
// its figures as the windows show them and its plot; a motor without records says so; the user's entries
// cannot add markup to the document.
#include "handover/commissioning_report.h"

#include <gtest/gtest.h>

namespace kelvane::handover {
namespace {

// Motor 1's session: a test, a gain set with its achieved figures, and a step move. Each call of
// the clock gives ten hours after the epoch plus one more minute.
history::HistoryStore sessionOfMotor1() {
  int seconds = 0;
  history::HistoryStore store([&seconds] {
    return history::TimePoint{} + std::chrono::hours(10) + std::chrono::seconds(seconds += 60);
  });
  history::TestRecord sixStep;
  sixStep.kind = "six-step commutation test";
  sixStep.inputs = {{"magnitude-option", "4"}};
  sixStep.results = {{"steps 1", 170, ""}, {"ix72", 683, ""}};
  sixStep.passed = true;
  sixStep.verdict = "Done.";
  store.addTest(1, sixStep);
  history::GainSetRecord gains;
  gains.origin = "auto-tuning";
  gains.before = {{30, "2000"}, {31, "1280"}};
  gains.gains = {{30, "48211"}, {31, "15000"}};
  gains.design = {{"Overshoot", 4.6, "%"}, {"Peak time", 70.0, "ms"}};
  // addGainSet returns the set's id, which setAchieved uses to attach the measured figures to that
  // set.
  const int64_t set = store.addGainSet(1, gains);
  store.setAchieved(1, set, {{"Overshoot", 4.3, "%"}, {"Peak time", 69.5, "ms"}});
  history::MoveRecord step;
  step.sizeCts = 1000;
  step.timeMs = 500;
  step.statistics = {{"Rise Time", 31.25, "ms"}, {"Overshoot", 4.3, "%"}};
  step.xAxis = {"Time", "ms", {0, 1, 2, 3}};
  step.traces = {{"Commanded", "cts", {0, 1000, 1000, 1000}}, {"Actual", "cts", {0, 700, 1040, 1000}}};
  store.addMove(1, step);
  return store;
}

TEST(CommissioningReport, HoldsEveryRecordInOrderWithItsFiguresAndPlot) {
  const history::HistoryStore store = sessionOfMotor1();
  // Motor 2 has no records. The callback supplies each motor's parameter rows, such as I130 for
  // motor 1.
  const ReportContent content = reportContent(store, {}, {1, 2}, [](int motor) {
    return std::vector<ReportRow>{{"I" + std::to_string(motor) + "30", "48211", "", "proportional gain"}};
  });
  ASSERT_EQ(content.motors.size(), 2u);
  const MotorReport& motor1 = content.motors[0];
  // Entries keep the order in which the records were added, and each title is taken from the
  // record's kind or origin.
  ASSERT_EQ(motor1.entries.size(), 3u);
  EXPECT_EQ(motor1.entries[0].title, "Six-step commutation test");
  EXPECT_EQ(motor1.entries[1].title, "Gains implemented (auto-tuning)");
  EXPECT_EQ(motor1.entries[2].title, "Step move");
  ASSERT_TRUE(motor1.entries[2].plot);
  EXPECT_EQ(motor1.entries[2].plot->series.size(), 2u);
  EXPECT_EQ(motor1.entries[2].plot->pointCount, 4);
  // A motor without records keeps an empty list, and the page shows kNoTestsRecorded for it.
  EXPECT_TRUE(content.motors[1].entries.empty());

  // Image names come from the motor and the entry index, so m1_2.png is motor 1's third entry, the
  // step move.
  const std::string html = reportHtml(content, [](int motor, std::size_t entry) {
    return "m" + std::to_string(motor) + "_" + std::to_string(entry) + ".png";
  });
  for (const char* expected :
       {"Six-step commutation test", "683", "48211", "1280", "4.6", "4.3", "69.5", "31.25", "m1_2.png",
        "proportional gain", "Verification: achieved against design", kNoTestsRecorded, "Motor #2"})
    EXPECT_NE(html.find(expected), std::string::npos) << expected;
  // The page keeps the same order as the entries.
  EXPECT_LT(html.find("Six-step"), html.find("Gains implemented"));
  EXPECT_LT(html.find("Gains implemented"), html.find("Step move"));
}

TEST(CommissioningReport, TheUsersEntriesAreTextNotMarkup) {
  ReportCover cover;
  cover.machine = "Press <b>7</b> & \"line 2\"";
  cover.preparedBy = "<script>alert(1)</script>";
  // The characters <, >, & and " become entities, so neither the bold tag nor the script reaches
  // the page as markup.
  const std::string html = reportHtml(reportContent(history::HistoryStore{}, cover, {1}, {}), {});
  EXPECT_EQ(html.find("<script>"), std::string::npos);
  EXPECT_NE(html.find("Press &lt;b&gt;7&lt;/b&gt; &amp; &quot;line 2&quot;"), std::string::npos);
}

// A test that did not pass says so in its heading and verdict; one with a plot (open loop) gets its chart.
TEST(CommissioningReport, ATestNotPassedIsMarkedAndATestsPlotIsDrawn) {
  history::HistoryStore store;
  history::TestRecord phasing;
  // The phasing record never sets passed, and its heading must read "(not passed)".
  phasing.kind = "phasing";
  phasing.verdict = "Stopped (kill or Cancel) before the hold ended.";
  store.addTest(3, phasing);
  history::TestRecord openLoop;
  openLoop.kind = "open loop test";
  openLoop.passed = true;
  openLoop.xAxis = {"Time", "ms", {0, 0.5, 1}};
  openLoop.traces = {{"Command", "bits", {1638, 1638, -1638}}, {"Velocity", "cts/ms", {0, 40, 2}}};
  store.addTest(3, openLoop);
  const ReportContent content = reportContent(store, {}, {3}, {});
  const auto& entries = content.motors.at(0).entries;
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_FALSE(entries[0].plot);
  ASSERT_TRUE(entries[1].plot);
  // The labels come from the x axis's name and unit and from the units of the first and second
  // traces.
  EXPECT_EQ(entries[1].plot->timeAxisLabel, "Time (ms)");
  EXPECT_EQ(entries[1].plot->leftAxisLabel, "(bits)");
  EXPECT_EQ(entries[1].plot->rightAxisLabel, "(cts/ms)");
  const std::string html = reportHtml(
      content, [](int, std::size_t) { return "p.png"; }, 500);
  EXPECT_NE(html.find("Phasing (not passed)"), std::string::npos);
  EXPECT_NE(html.find("<b>Stopped (kill or Cancel)"), std::string::npos);
  EXPECT_EQ(html.find("Open loop test (not passed)"), std::string::npos);
  EXPECT_NE(html.find("src=\"p.png\" width=\"500\""), std::string::npos);
}

TEST(CommissioningReport, FiguresAsTheWindowsShowThem) {
  EXPECT_EQ(figureText(683), "683");
  EXPECT_EQ(figureText(4.3), "4.3");
  EXPECT_EQ(figureText(31.25), "31.25");
  EXPECT_EQ(figureText(0.70711), "0.7071");
  EXPECT_EQ(figureText(-16), "-16");
}

}  // namespace
}  // namespace kelvane::handover
