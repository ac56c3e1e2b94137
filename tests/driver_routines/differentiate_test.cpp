// Differentiation of gathered positions into counts per millisecond, in place, through the C entry point.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "vexalink_routines.h"

namespace {

constexpr std::int32_t kI10 = 3713707;  // 0.4427 ms servo period

TEST(DifferentiateTheData, ParabolaGivesStraightLineVelocity) {
  // p = a t^2 / 2 with t in ms: v = a t, exact for central differences.
  const std::int32_t i19 = 2;
  const double ts = i19 * kI10 / 8388608.0, a = 0.5;  // [cts/ms^2]
  std::vector<std::int32_t> data;
  for (int k = 0; k < 400; ++k)
    data.push_back(static_cast<std::int32_t>(std::lround(a * std::pow(k * ts, 2) / 2)));
  std::int32_t smallest = -1, largest = -1;
  ASSERT_EQ(DifferentiateTheData(data.data(), 400, kI10, i19, &smallest, &largest), 400);
  for (int k = 1; k < 399; ++k) EXPECT_NEAR(data[k], a * k * ts, 1.0) << "sample " << k;
  EXPECT_EQ(smallest, data[0]);
  EXPECT_NEAR(largest, a * 399 * ts, 1.0);
}

TEST(DifferentiateTheData, ConstantSpeedBothWaysAndRounding) {
  struct Case {
    std::int32_t countsPerSample, i19;
    std::int32_t expected;  // [cts/ms]
  };
  // One servo cycle is 0.44271 ms: 10 counts per cycle = 22.59 cts/ms -> 23; -10 -> -23; 3 per 10 cycles =
  // 0.68 -> 1.
  for (const auto& c : {Case{10, 1, 23}, Case{-10, 1, -23}, Case{3, 10, 1}, Case{0, 1, 0}}) {
    std::vector<std::int32_t> data;
    for (int k = 0; k < 50; ++k) data.push_back(1000 + k * c.countsPerSample);
    std::int32_t smallest = 0, largest = 0;
    DifferentiateTheData(data.data(), 50, kI10, c.i19, &smallest, &largest);
    for (auto v : data) EXPECT_EQ(v, c.expected);
    EXPECT_EQ(smallest, c.expected);
    EXPECT_EQ(largest, c.expected);
  }
}

TEST(DifferentiateTheData, EndsUseOneSidedDifferences) {
  std::vector<std::int32_t> data{0, 0, 100, 100};  // one jump in the middle
  const std::int32_t i10 = 8388608;                // 1 ms per sample
  std::int32_t smallest = 0, largest = 0;
  DifferentiateTheData(data.data(), 4, i10, 1, &smallest, &largest);
  EXPECT_EQ(data, (std::vector<std::int32_t>{0, 50, 50, 0}));
  EXPECT_EQ(smallest, 0);
  EXPECT_EQ(largest, 50);
}

TEST(DifferentiateTheData, SingleSampleAndBadArguments) {
  std::int32_t one = 1234, smallest = 9, largest = 9;
  EXPECT_EQ(DifferentiateTheData(&one, 1, kI10, 1, &smallest, &largest), 1);
  EXPECT_EQ(one, 0);
  EXPECT_EQ(smallest, 0);
  EXPECT_EQ(largest, 0);

  std::vector<std::int32_t> data{1, 2, 3};
  EXPECT_EQ(DifferentiateTheData(data.data(), 3, 0, 1, &smallest, &largest), VEXA_ROUTINE_BAD_ARGUMENT);
  EXPECT_EQ(DifferentiateTheData(data.data(), 3, kI10, 0, &smallest, &largest), VEXA_ROUTINE_BAD_ARGUMENT);
  EXPECT_EQ(DifferentiateTheData(nullptr, 3, kI10, 1, &smallest, &largest), VEXA_ROUTINE_BAD_ARGUMENT);
  EXPECT_EQ(data, (std::vector<std::int32_t>{1, 2, 3})) << "refused input is left alone";
}

}  // namespace
