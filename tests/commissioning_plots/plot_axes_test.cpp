/*
 * Checks the axis arithmetic that the plots rely on. AxisGap turns a value range into a label
 * spacing. timeAxisOf spreads time labels over a gathered record's points using its servo period
 * and gather period. valueAxisBounds widens a data range to whole gaps, and valueAxisFor asks the
 * user before it draws an axis that is too fine. Each test uses fixed case tables, and the
 * question dialogs are scripted so no window opens.
 */
#include "commissioning/plot_axes.h"

#include <gtest/gtest.h>

#include "plot_fixtures.h"
#include "scripted_dialogs.h"

namespace kelvane::commissioning {
// gtest finds this printer through argument-dependent lookup, so it must stay in the label's own
// namespace. Failure messages then show labels as index:"text" instead of raw bytes.
void PrintTo(const AxisLabel& label, std::ostream* out) {
  *out << label.pointIndex << ":\"" << label.text << '"';
}
}  // namespace kelvane::commissioning

namespace kelvane::testing {
namespace {

using commissioning::AxisGap;
using commissioning::AxisLabel;
using commissioning::timeAxisOf;
using commissioning::valueAxisBounds;
using commissioning::valueAxisFor;

// In every case the gap is at least a tenth of the range. For example, 442.7 gives a tenth of
// 44.27, which becomes 50, and 250 gives 25, which becomes 30. The tolerance is relative to the
// gap, so the 0.0001 case is held as tightly as the 1e5 case.
TEST(AxisGapTest, RoundsATenthOfTheRangeOntoOneTwoFiveSteps) {
  struct Case {
    double a, b, gap;
  };
  const Case cases[] = {
      {250, 0, 30},  {400, 0, 50},   {500, 0, 50},  {700, 0, 100}, {1000, 0, 100},     {2, 0, 0.2},
      {1, 0, 0.1},   {442.7, 0, 50}, {100, 0, 10},  {10, 0, 1},    {0.001, 0, 0.0001}, {1250, 250, 100},
      {99.9, 0, 10}, {35, 0, 5},     {600, 0, 100}, {1e6, 0, 1e5},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(AxisGap(c.a, c.b), c.gap, c.gap * 1e-9) << "range " << c.a << " - " << c.b;
  }
}

// A zero-width range and a NaN bound both give a gap of 0 instead of a spacing.
TEST(AxisGapTest, AnEmptyRangeHasNoGap) {
  EXPECT_EQ(AxisGap(5, 5), 0.0);
  EXPECT_EQ(AxisGap(std::nan(""), 0), 0.0);
}

// Keeps only the label texts, so a case can compare them without also comparing the indices.
std::vector<std::string> textsOf(const std::vector<AxisLabel>& labels) {
  std::vector<std::string> texts;
  for (const AxisLabel& l : labels) texts.push_back(l.text);
  return texts;
}

// With i10 = 3713707 and i19 = 1, the sample period is 3713707/8388608, about 0.4427 ms, so 1000
// samples cover 442.7 ms. Labels run every 50 ms up to 450. A label's point index is its time
// divided by the period and truncated: 50/0.4427 = 112.9 gives 112. The 450 label lands at point
// 1016, which is past the last sample.
TEST(TimeAxisTest, LabelsEveryGapUpToTheFirstMultiplePastTheEnd) {
  struct Case {
    int32_t i10, i19, n;
    double gapMs;
    std::vector<std::string> texts;
    // An empty list means that case checks only the texts and the gap.
    std::vector<int> indices;  // checked when given
  };
  const Case cases[] = {
      // 0.4427 ms per sample, 1000 samples: 442.7 ms.
      {3713707,
       1,
       1000,
       50,
       {"0", "50", "100", "150", "200", "250", "300", "350", "400", "450"},
       {0, 112, 225, 338, 451, 564, 677, 790, 903, 1016}},
      // Every 10th servo cycle, 100 samples: the same time, a tenth of the points.
      {3713707,
       10,
       100,
       50,
       {"0", "50", "100", "150", "200", "250", "300", "350", "400", "450"},
       {0, 11, 22, 33, 45, 56, 67, 79, 90, 101}},
      // 1 ms per sample, 250 samples: ends exactly on a label.
      {8388608, 1, 250, 30, {"0", "30", "60", "90", "120", "150", "180", "210", "240", "270"}, {}},
      {8388608,
       1,
       1000,
       100,
       {"0", "100", "200", "300", "400", "500", "600", "700", "800", "900", "1000"},
       {}},
  };
  for (const Case& c : cases) {
    const auto axis = timeAxisOf(makeRecord(std::vector<double>(c.n), std::vector<double>(c.n),
                                            std::vector<double>(c.n), c.i10, c.i19));
    // The gap comes from the sample period and the sample count. The second case has a period ten
    // times longer and a tenth of the samples, and it gets the same 50 ms gap.
    EXPECT_NEAR(axis.gapMs, c.gapMs, 1e-9) << c.n << " samples";
    EXPECT_EQ(textsOf(axis.labels), c.texts) << c.n << " samples";
    // The indices are compared only when the case gives them.
    if (!c.indices.empty()) {
      std::vector<int> indices;
      for (const AxisLabel& l : axis.labels) indices.push_back(l.pointIndex);
      EXPECT_EQ(indices, c.indices) << c.n << " samples";
    }
  }
}

TEST(TimeAxisTest, ASingleSampleGetsReadableSubMillisecondLabels) {
  // A single sample spans one 0.4427 ms period, so the gap drops to 0.05 ms. The labels then carry
  // two decimals instead of whole milliseconds.
  const auto axis = timeAxisOf(makeRecord({1}, {2}, {3}));
  // 0.4427 ms: gaps of 0.05 ms, and never two labels on one point.
  EXPECT_EQ(axis.labels, (std::vector<AxisLabel>{{0, "0.00"}, {1, "0.45"}}));
}

// A servo time of 0 or a gather period of 0 gives a sample period of 0, and the axis then has no
// labels at all.
TEST(TimeAxisTest, NoSamplePeriodGivesNoLabels) {
  EXPECT_TRUE(timeAxisOf(makeRecord({1, 2}, {1, 2}, {1, 2}, 0, 1)).labels.empty());
  EXPECT_TRUE(timeAxisOf(makeRecord({1, 2}, {1, 2}, {1, 2}, kI10Default, 0)).labels.empty());
}

TEST(ValueAxisTest, BoundsAreWholeGapsThatNeverCutTheData) {
  struct Case {
    double maximum, minimum;
    double axisMin, axisMax, step;
  };
  const Case cases[] = {
      {37.5, -37.5, -40, 40, 10},   {1000, 0, 0, 1000, 100},   {250, 0, 0, 270, 30},
      {-3.5, -120.2, -140, 0, 20},  {2.5, 1.3, 1.2, 2.6, 0.2}, {5, 5, 5, 6, 0.1},  // flat data: range 1
      {1010.2, 10.7, 0, 1100, 100}, {40, 20, 20, 40, 2},
  };
  for (const Case& c : cases) {
    const auto axis = valueAxisBounds(c.maximum, c.minimum);
    EXPECT_NEAR(axis.minimum, c.axisMin, 1e-9) << c.minimum << ".." << c.maximum;
    EXPECT_NEAR(axis.maximum, c.axisMax, 1e-9) << c.minimum << ".." << c.maximum;
    EXPECT_NEAR(axis.step, c.step, 1e-9) << c.minimum << ".." << c.maximum;
    // These two checks hold for every case: the axis covers the data, and it covers at least one
    // unit above the minimum.
    EXPECT_LE(axis.minimum, c.minimum + 1e-9);
    EXPECT_GE(axis.maximum, std::max(c.maximum, c.minimum + 1) - 1e-9);
  }
}

// A range of 1.3..2.5 gets a step of 0.2. That is too fine, so the user is asked. Ok drops the
// plot and returns no axis.
TEST(ValueAxisTest, TooLittleDataAsksAndOkAbandonsThePlot) {
  ScriptedDialogs dialogs;
  dialogs.answerStandard(QuestionKind::OkCancel, StandardAnswer::Ok, "Warning!");
  EXPECT_FALSE(valueAxisFor(2.5, 1.3, dialogs).has_value());
  ASSERT_EQ(dialogs.questions().size(), 1u);
  EXPECT_EQ(dialogs.questions()[0].text, "There was not enough data. Please try again");
}

// Cancel keeps the fine axis and returns it, still with its 0.2 step.
TEST(ValueAxisTest, TooLittleDataAnsweredCancelDrawsAnyway) {
  ScriptedDialogs dialogs;
  dialogs.answerStandard(QuestionKind::OkCancel, StandardAnswer::Cancel, "Warning!");
  const auto axis = valueAxisFor(2.5, 1.3, dialogs);
  ASSERT_TRUE(axis.has_value());
  EXPECT_NEAR(axis->step, 0.2, 1e-12);
}

TEST(ValueAxisTest, EnoughDataAsksNothing) {
  // The range 0..12 raises no question, so no answer is scripted here.
  ScriptedDialogs dialogs;  // any question fails the test
  EXPECT_TRUE(valueAxisFor(12, 0, dialogs).has_value());
}

}  // namespace
}  // namespace kelvane::testing
