/*
 * Checks the open-loop plot, kind 48. PlotBuilder turns the velocity register into counts per ms
 * using the servo period and tests whether the velocity span is negligible. It judges the
 * direction from a single sample 90% into the first positive half-cycle of the command, then picks
 * advice, panels and the warning from the motor under test. It also sets the two value axes and
 * their units. Each case builds a fresh record with openLoopRecord and a fresh FakeCalculations,
 * and scripts only the dialogs it expects.
 */
#include <gtest/gtest.h>

#include "commissioning/plot_builder.h"
#include "commissioning/plot_texts.h"
#include "plot_fixtures.h"
#include "scripted_dialogs.h"

namespace kelvane::testing {
namespace {

using namespace commissioning;

// Square-wave command of +-12.8 bits, `repetitions` cycles over n samples, positive half first.
std::vector<double> squareWave(int n, int repetitions) {
  // Integer division picks the half-cycle, so even halves are positive. With n = 100 and one
  // repetition, k = 0..49 gives +12.8 and k = 50..99 gives -12.8.
  return samples(n, [&](int k) { return (k * 2 * repetitions / n) % 2 == 0 ? 12.8 : -12.8; });
}

// A servo period of exactly 1 ms: the velocity register's counts per servo cycle are then counts per
// millisecond, so these cases state velocities as the plot shows them.
inline constexpr int32_t kOneMsServoPeriod = 8388608;

GatheredData openLoopRecord(std::vector<double> velocity, int repetitions = 1,
                            int32_t i10 = kOneMsServoPeriod, int32_t i19 = 10) {
  // The position source is all zeros, the velocity is source 2 and the command is source 3.
  const int n = static_cast<int>(velocity.size());
  GatheredData data =
      makeRecord(std::vector<double>(velocity.size()), velocity, squareWave(n, repetitions), i10, i19);
  // The repetitions set where the first half-cycle ends for the direction check. The step size is
  // fixed at 10 for every case.
  data.repetitions = static_cast<int16_t>(repetitions);
  data.stepSize = 10;
  return data;
}

// Kind 48 is built with a fresh FakeCalculations and a fixed "now" stamp.
std::optional<PlotModel> plot(const GatheredData& data, ScriptedDialogs& dialogs, MotorUnderTest motor = {}) {
  FakeCalculations calculations;
  return PlotBuilder(calculations, dialogs, [] { return std::string("now"); }).build(data, 48, motor);
}

// Velocities are cut to whole values toward zero before the span is taken. 3.9 and 0.5 give 3 and
// 0, a span of 3, which is negligible. 4.2 and -0.9 give 4 and 0, which is not. A negligible plot
// keeps its two series but has no date stamp, panels or warning.
TEST(OpenLoopPlotTest, AWholeVelocitySpanBelowFourIsNegligible) {
  struct Case {
    double high, low;  // velocity in the first and second half [cts/ms]
    bool negligible;
    bool asks;  // the velocity axis is finer than 1
  };
  const Case cases[] = {
      {3.9, 0.5, true, true},     // whole values 0..3
      {3.0, -0.5, true, true},    // -0.5 is 0 as a whole number, not -1
      {0, 0, true, true},         // flat
      {4.2, -0.9, false, false},  // 0..4: exactly 4
      {2, -2, false, true},      {250, -250, false, false},
  };
  for (const Case& c : cases) {
    ScriptedDialogs dialogs;
    // Cancel is scripted only where the velocity axis is fine enough to raise the question.
    if (c.asks) dialogs.answerStandard(QuestionKind::OkCancel, StandardAnswer::Cancel, "Warning!");
    const auto model =
        plot(openLoopRecord(samples(100, [&](int k) { return k < 50 ? c.high : c.low; })), dialogs);
    ASSERT_TRUE(model.has_value()) << c.high << "/" << c.low;
    const std::string& bottom = model->chart.titles[kBottomTitle];
    if (c.negligible) {
      EXPECT_EQ(bottom, texts::kNegligibleVelocity) << c.high << "/" << c.low;
      EXPECT_EQ(model->chart.titles[kDateStampTitle], "");
      EXPECT_EQ(model->panels, PanelVisibility{});
      EXPECT_FALSE(model->showWarning);
    } else {
      EXPECT_EQ(bottom, texts::kEncoderText) << c.high << "/" << c.low;
      EXPECT_EQ(model->chart.titles[kDateStampTitle], "Kelvane Plot Date Stamp: now");
    }
    EXPECT_EQ(model->chart.series.size(), 2u);
  }
}

// The sample read is n/(2·repetitions)·0.9, truncated, counted from 1. For 1000 samples and 2
// repetitions, 250·0.9 gives sample 225. A negative value at 224 or 226 is not seen, so only that
// one sample decides the direction.
TEST(OpenLoopPlotTest, DirectionIsJudgedNinetyPercentIntoTheFirstPositiveHalfCycle) {
  struct Case {
    int n, repetitions, negativeSample;  // sample number 1..n holding a negative velocity
    bool reversed;
  };
  const Case cases[] = {
      {1000, 2, 225, true}, {1000, 2, 224, false}, {1000, 2, 226, false},
      {1000, 1, 450, true}, {1000, 1, 225, false}, {999, 10, 44, true},  // 999/20*0.9 = 44.955
      {3, 1, 1, true},                                                   // 1.35: the first sample
  };
  for (const Case& c : cases) {
    ScriptedDialogs dialogs;
    auto velocity = samples(c.n, [&](int k) { return k + 1 == c.negativeSample ? -50.0 : 100.0; });
    const auto model = plot(openLoopRecord(velocity, c.repetitions), dialogs);
    ASSERT_TRUE(model.has_value());
    const bool warned = model->chart.titles[kBottomTitle].starts_with(texts::kReversedVelocity);
    EXPECT_EQ(warned, c.reversed) << c.n << " samples, " << c.repetitions << " repetitions, sample "
                                  << c.negativeSample;
  }
}

// Per the case names, a motor commutated from the position or velocity encoder gets the
// phase-shift panel and no invert button or warning. A motor that is not commutated, or is
// commutated from a third encoder, gets the invert button and the blinking warning.
TEST(OpenLoopPlotTest, AReversedDirectionPointsToTheRightRemedy) {
  struct Case {
    const char* name;
    MotorUnderTest motor;
    const char* advice;
    bool invert, warning, phaseShift;
  };
  const Case cases[] = {
      {"not commutated", {false, 1, 1, 1}, texts::kInvertDecodeAdvice, true, true, false},
      {"commutated from the position encoder",
       {true, 1, 1, 2},
       texts::kRedoCommutationAdvice,
       false,
       false,
       true},
      {"commutated from the velocity encoder",
       {true, 2, 1, 2},
       texts::kRedoCommutationAdvice,
       false,
       false,
       true},
      {"commutated from a third encoder", {true, 3, 1, 2}, texts::kRedoCommutationAdvice, true, true, false},
  };
  for (const Case& c : cases) {
    ScriptedDialogs dialogs;
    // The velocity is negative during the positive first half of the command, so every case here
    // is reversed.
    const auto model =
        plot(openLoopRecord(samples(200, [](int k) { return k < 100 ? -80.0 : 80.0; })), dialogs, c.motor);
    ASSERT_TRUE(model.has_value()) << c.name;
    EXPECT_EQ(model->chart.titles[kBottomTitle], std::string(texts::kReversedVelocity) + c.advice) << c.name;
    EXPECT_EQ(model->chart.titles[kDateStampTitle], "Kelvane Plot Date Stamp: now") << c.name;
    EXPECT_EQ(model->panels.invertDirection, c.invert) << c.name;
    EXPECT_EQ(model->showWarning, c.warning) << c.name;
    EXPECT_EQ(model->panels.phaseShift, c.phaseShift) << c.name;
    EXPECT_FALSE(model->panels.openLoop) << c.name;  // no question while the direction is wrong
  }
}

TEST(OpenLoopPlotTest, TheRightDirectionAsksTheUserToConfirm) {
  struct Case {
    bool slipGainTest;
    const char* text;
  };
  // The slip-gain case changes only the bottom text and adds the examples panel.
  for (const Case& c : {Case{false, texts::kEncoderText}, Case{true, texts::kSlipGainText}}) {
    ScriptedDialogs dialogs;
    MotorUnderTest motor;
    motor.slipGainTest = c.slipGainTest;
    const auto model =
        plot(openLoopRecord(samples(200, [](int k) { return k < 100 ? 80.0 : -80.0; })), dialogs, motor);
    ASSERT_TRUE(model.has_value());
    EXPECT_EQ(model->chart.titles[kBottomTitle], c.text);
    // openLoop and, for slip gain, examples are the only panels shown.
    EXPECT_EQ(model->panels, (PanelVisibility{.openLoop = true, .examples = c.slipGainTest}));
    EXPECT_EQ(model->panelText, texts::kOpenLoopQuestion);
    EXPECT_FALSE(model->showWarning);
  }
}

// The command uses the right axis and the velocity uses the left.
TEST(OpenLoopPlotTest, CommandAndVelocityHaveTheirOwnAxes) {
  ScriptedDialogs dialogs;
  const auto model =
      plot(openLoopRecord(samples(200, [](int k) { return k < 100 ? 80.4 : -75.0; })), dialogs);
  ASSERT_TRUE(model.has_value());
  const auto& series = model->chart.series;
  ASSERT_EQ(series.size(), 2u);
  EXPECT_EQ(series[0].legend, "Command");
  EXPECT_EQ(series[0].colour, SeriesColour::Yellow);  // "the current command (yellow)"
  EXPECT_EQ(series[0].axis, ValueAxisSide::Right);
  // The first command value is the square wave's +12.8, and the tolerance allows for the scaling.
  EXPECT_NEAR(series[0].values[0], 12.8, 1e-5);
  EXPECT_EQ(series[1].legend, "Velocity");
  EXPECT_EQ(series[1].colour, SeriesColour::White);  // "velocity curve (white)"
  EXPECT_EQ(model->chart.titles[kMainTitle], "Command(bits.) & Velocity (cts/msec.) Vs. Time(msec.)");
  EXPECT_EQ(model->chart.rightAxis, (ValueAxis{-15, 15, 3}));
  // Whole velocities -75..80 with data up to 80.4 need -80..100; both zeros on one line make it -100..100.
  EXPECT_EQ(model->chart.leftAxis, (ValueAxis{-100, 100, 20}));
}

// Both halves stay positive, 10..109 and then 110 down to 11, so the left axis is not widened
// below zero to match the command's zero.
TEST(OpenLoopPlotTest, AVelocityOfOneSignKeepsItsOwnAxis) {
  ScriptedDialogs dialogs;
  // A motor that only coasts forward: nothing to line up with the command's zero.
  const auto model =
      plot(openLoopRecord(samples(200, [](int k) { return k < 100 ? 10.0 + k : 210.0 - k; })), dialogs);
  ASSERT_TRUE(model && model->chart.leftAxis);
  EXPECT_GE(model->chart.leftAxis->minimum, 0);
  EXPECT_EQ(model->chart.rightAxis, (ValueAxis{-15, 15, 3}));
}

// A zero servo time or a zero gather period raises one "Notice" message with style 64. The plot is
// still built, with both series but no time labels.
TEST(OpenLoopPlotTest, NoSamplePeriodIsReportedAndThePlotGoesOn) {
  for (auto [i10, i19] : {std::pair{0, 10}, std::pair{kI10Default, 0}}) {
    ScriptedDialogs dialogs;
    dialogs.answerMessage(1, "Notice", "numerical error!!!!!!!");
    const auto model =
        plot(openLoopRecord(samples(100, [](int k) { return k < 50 ? 80.0 : -80.0; }), 1, i10, i19), dialogs);
    ASSERT_TRUE(model.has_value());
    ASSERT_EQ(dialogs.questions().size(), 1u);
    EXPECT_EQ(dialogs.questions()[0].style, 64);
    EXPECT_TRUE(model->chart.timeLabels.empty());
    EXPECT_EQ(model->chart.series.size(), 2u);
  }
}

// The conversion divides by the servo period alone, so the gather period of 10 plays no part. 2
// per cycle / 0.4427 ms = 4.5176, and 1 / 0.25 ms = 4, exactly at the threshold. 1.7 gives 3.84,
// which is negligible only after conversion.
TEST(OpenLoopPlotTest, VelocityIsDrawnInCountsPerMillisecondOfTheServoPeriod) {
  struct Case {
    int32_t i10;
    double perCycle;  // velocity register [cts per servo cycle]
    double perMs;     // what the plot shows [cts/ms]
    bool negligible;
  };
  const Case cases[] = {
      {kI10Default, 2.0, 4.5176, false},  // the factory 0.4427 ms: 2.26 cycles per ms
      {kI10Default, 1.7, 3.8400, true},   // below the 4 cts/ms threshold only once converted
      {2 * kOneMsServoPeriod, 10.0, 5.0, false},
      {kOneMsServoPeriod / 4, 1.0, 4.0, false},
  };
  for (const Case& c : cases) {
    ScriptedDialogs dialogs;
    // Cancel keeps the plot if the velocity axis turns out too fine.
    dialogs.answerStandard(QuestionKind::OkCancel, StandardAnswer::Cancel, "Warning!");
    GatheredData data =
        openLoopRecord(samples(100, [&](int k) { return k < 50 ? c.perCycle : 0.0; }), 1, c.i10);
    const auto model = plot(data, dialogs);
    ASSERT_TRUE(model.has_value());
    const PlotSeries& velocity = model->chart.series.at(1);
    EXPECT_NEAR(velocity.values[0], c.perMs, 1e-3) << c.i10;
    EXPECT_EQ(velocity.unit, "cts/ms");
    // The negligible check uses the converted value, as the 1.7 case shows.
    EXPECT_EQ(model->chart.titles[kBottomTitle] == texts::kNegligibleVelocity, c.negligible) << c.i10;
  }
}

// Each axis label and each series unit names its unit.
TEST(OpenLoopPlotTest, EveryAxisSaysItsUnit) {
  ScriptedDialogs dialogs;
  const auto model =
      plot(openLoopRecord(samples(200, [](int k) { return k < 100 ? 80.0 : -80.0; })), dialogs);
  ASSERT_TRUE(model.has_value());
  EXPECT_EQ(model->chart.timeAxisLabel, "Time (ms)");
  EXPECT_EQ(model->chart.leftAxisLabel, "Velocity (cts/ms)");
  EXPECT_EQ(model->chart.rightAxisLabel, "Command (bits of the 16-bit output)");
  EXPECT_EQ(model->chart.series[0].unit, "bits");
}

TEST(OpenLoopPlotTest, AbandoningAtTheQuestionDrawsNothing) {
  ScriptedDialogs dialogs;
  dialogs.answerStandard(QuestionKind::OkCancel, StandardAnswer::Ok, "Warning!");
  // An all-zero velocity raises the too-little-data question. Ok then drops the plot, so no model
  // is returned.
  EXPECT_FALSE(plot(openLoopRecord(std::vector<double>(100, 0.0)), dialogs).has_value());
}

}  // namespace
}  // namespace kelvane::testing
