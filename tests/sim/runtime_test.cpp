// The runtimes around a Controller: free-running for tests, real time for people. Only short, bounded waits.

#include "kelvane/sim/runtime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace kelvane::sim {
namespace {

std::int64_t cyclesOf(Runtime& rt) {
  std::int64_t n = 0;
  rt.withController([&](Controller& c) { n = c.cycles(); });
  return n;
}

TEST(Runtime, FreeRunningClockAdvancesAndCommandsStillGetThrough) {
  Runtime rt({}, 0.0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (cyclesOf(rt) < 20000 && std::chrono::steady_clock::now() < deadline) {
    ASSERT_TRUE(rt.execute("P1=P1+1").ok());
  }
  EXPECT_GE(cyclesOf(rt), 20000);
  EXPECT_GT(std::stod(rt.execute("P1").lines.at(0)), 0.0);
}

TEST(Runtime, ServoCounterSeenByCommandsMatchesTheClock) {
  Runtime rt({}, 0.0);
  rt.withController([](Controller& c) {
    const auto before = c.cycles();
    c.advance(10);
    EXPECT_EQ(c.cycles(), before + 10);
    EXPECT_EQ(std::stoll(c.execute("rx0").lines.at(0)), (before + 10) & 0xFFFFFF);
  });
}

TEST(Runtime, RealTimeClockRunsNoFasterThanTheWallClock) {
  const auto start = std::chrono::steady_clock::now();
  Runtime rt({}, 1.0);
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  const std::int64_t cycles = cyclesOf(rt);
  const double elapsedMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  double periodMs = 0;
  rt.withController([&](Controller& c) { periodMs = c.servoPeriodMs(); });
  EXPECT_LE(static_cast<double>(cycles), elapsedMs / periodMs + 2);
  EXPECT_GT(cycles, 0);
}

TEST(Runtime, AfterAStallTheClockReBasesInsteadOfSprinting) {
  Runtime rt({}, 1.0);
  double periodMs = 0;
  std::int64_t before = 0;
  // Holding the controller stalls the clock thread, as a stopped process or a busy machine would.
  rt.withController([&](Controller& c) {
    periodMs = c.servoPeriodMs();
    before = c.cycles();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const std::int64_t gained = cyclesOf(rt) - before;
  // Catching up would add 300 ms of cycles at once; re-basing adds only what follows the stall (generously
  // bounded for a loaded machine).
  EXPECT_LT(static_cast<double>(gained), 200.0 / periodMs);
}

}  // namespace
}  // namespace kelvane::sim
