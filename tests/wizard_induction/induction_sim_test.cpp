// The simulated induction motor answers the slip gain as the example plots describe: a field-orienting slip
// gain accelerates fastest, one five times lower or higher falls behind in the same time.
#include <gtest/gtest.h>

#include "induction_sim_run.h"

namespace kelvane::testing {
namespace {

// [cts/ms] velocity as plotted, at a fraction of the positive half cycle.
double speedAt(const commissioning::GatheredData& data, double fraction) {
  const auto velocity = commissioning::openLoopVelocity(data);
  return velocity.at(static_cast<size_t>((velocity.size() - 1) * fraction / 2.0));
}

TEST(InductionSimTest, AWellTunedSlipGainReachesTheHighestSpeedInTheSameTime) {
  struct Case {
    const char* name;
    int slipGain;
  };
  const Case cases[] = {{"well tuned", kOrientingSlipGain},
                        {"5x lower", kOrientingSlipGain / 5},
                        {"5x higher", kOrientingSlipGain * 5}};
  double speeds[3][2] = {};
  for (size_t i = 0; i < 3; ++i) {
    InductionSimRun run;
    ASSERT_TRUE(run.move(cases[i].slipGain, 10, 400)) << cases[i].name;
    speeds[i][0] = speedAt(run.data, 0.25);
    speeds[i][1] = speedAt(run.data, 0.9);
    std::printf("%-10s slip gain %6d: %.1f cts/ms at 100 ms, %.1f cts/ms at 360 ms\n", cases[i].name,
                cases[i].slipGain, speeds[i][0], speeds[i][1]);
  }
  for (int at = 0; at < 2; ++at) {
    EXPECT_GT(speeds[0][at], speeds[1][at]) << "low slip gain, point " << at;
    EXPECT_GT(speeds[0][at], speeds[2][at]) << "high slip gain, point " << at;
  }
}

}  // namespace
}  // namespace kelvane::testing
