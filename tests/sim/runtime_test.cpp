// The runtimes around a Controller: free-running for tests, real time for people. The real-time clock is
// driven by an injected clock here, so the counts are exact whatever the machine's load; the few checks on
// the wall clock only have generous bounds.

#include "kelvane/sim/runtime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kelvane::sim {
namespace {

using namespace std::chrono_literals;

constexpr double kFactoryPeriodMs = 3713707 / 8388608.0;

// Time moves only when the test says; advance() returns once the clock thread has handled the new time and
// sleeps again, so a test reads the controller exactly between two wake-ups.
class ManualClock : public RuntimeClock {
 public:
  TimePoint now() override {
    std::lock_guard lock(m_mutex);
    return m_now;
  }
  void sleepFor(std::chrono::nanoseconds) override {
    std::unique_lock lock(m_mutex);
    m_asleep = true;
    m_changed.notify_all();
    m_changed.wait(lock, [&] { return !m_asleep || m_stop; });
  }
  void wake() override {
    {
      std::lock_guard lock(m_mutex);
      m_stop = true;
    }
    m_changed.notify_all();
  }

  bool advance(std::chrono::nanoseconds d) {
    std::unique_lock lock(m_mutex);
    if (!m_changed.wait_for(lock, 10s, [&] { return m_asleep; })) return false;
    m_now += d;
    m_asleep = false;
    m_changed.notify_all();
    return m_changed.wait_for(lock, 10s, [&] { return m_asleep; });
  }

  // Runs the clock for a while in steps short enough never to count as a stall.
  bool run(std::chrono::milliseconds total, std::chrono::milliseconds step = 10ms) {
    for (auto done = 0ms; done < total; done += step) {
      if (!advance(step)) return false;
    }
    return true;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  TimePoint m_now{};
  bool m_asleep = false;
  bool m_stop = false;
};

std::int64_t cyclesOf(Runtime& rt) {
  std::int64_t n = 0;
  rt.withController([&](Controller& c) { n = c.cycles(); });
  return n;
}

struct ManualRuntime {
  ManualClock* clock = new ManualClock;
  Runtime runtime{{}, 1.0, std::unique_ptr<RuntimeClock>(clock)};
};

TEST(Runtime, FreeRunningClockAdvancesAndCommandsStillGetThrough) {
  Runtime rt({}, 0.0);
  // A host polling as fast as it can must not stop the clock. The bound only ends a starved run: here the
  // loop ends in a fraction of a second.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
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

TEST(Runtime, RealTimeClockRunsOneServoCycleEveryServoPeriod) {
  ManualRuntime m;
  ASSERT_TRUE(m.clock->run(1000ms, 1ms));
  EXPECT_NEAR(static_cast<double>(cyclesOf(m.runtime)), 1000.0 / kFactoryPeriodMs, 1.0);
  // A multiple of real time runs that many cycles more.
  auto* clock = new ManualClock;
  Runtime twice({}, 2.0, std::unique_ptr<RuntimeClock>(clock));
  ASSERT_TRUE(clock->run(100ms));
  EXPECT_NEAR(static_cast<double>(cyclesOf(twice)), 200.0 / kFactoryPeriodMs, 1.0);
}

TEST(Runtime, AfterAStallTheClockReBasesInsteadOfSprinting) {
  ManualRuntime m;
  ASSERT_TRUE(m.clock->run(100ms));
  const std::int64_t before = cyclesOf(m.runtime);
  ASSERT_TRUE(m.clock->advance(300ms));  // the process was stopped
  EXPECT_LE(cyclesOf(m.runtime) - before, 1);
  ASSERT_TRUE(m.clock->run(100ms));  // and runs on at the servo rate from there
  EXPECT_NEAR(static_cast<double>(cyclesOf(m.runtime) - before), 100.0 / kFactoryPeriodMs, 2.0);
}

// Whoever changes the servo period, the counter goes on from where it is at the new rate: no pause to "catch
// up" with a count recomputed over the whole run, no burst.
struct PeriodChange {
  const char* name;
  std::vector<std::string> lines;  // sent through execute()
  double i10;                      // the new period's I10
};

void PrintTo(const PeriodChange& c, std::ostream* os) {
  *os << c.name;
}

class RuntimePeriodChange : public ::testing::TestWithParam<PeriodChange> {};

TEST_P(RuntimePeriodChange, ServoCounterKeepsTheNewRate) {
  ManualRuntime m;
  ASSERT_TRUE(m.clock->run(5000ms));  // a while at the factory period first
  for (const std::string& line : GetParam().lines) ASSERT_TRUE(m.runtime.execute(line).ok()) << line;
  // A program's change takes effect at the next wake-up.
  ASSERT_TRUE(m.clock->advance(1ms));
  ASSERT_EQ(std::stod(m.runtime.execute("I10").lines.at(0)), GetParam().i10);
  const double periodMs = GetParam().i10 / 8388608.0;
  const std::int64_t before = cyclesOf(m.runtime);
  ASSERT_TRUE(m.clock->run(200ms));
  EXPECT_NEAR(static_cast<double>(cyclesOf(m.runtime) - before), 200.0 / periodMs, 2.0);
  // The cycles really ran: motion and the counter word X:0 moved with them.
  EXPECT_EQ(std::stoll(m.runtime.execute("rx0").lines.at(0)), cyclesOf(m.runtime) & 0xFFFFFF);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RuntimePeriodChange,
    ::testing::Values(
        PeriodChange{"Doubled", {"i10=7427414"}, 7427414}, PeriodChange{"Halved", {"I10=1856853"}, 1856853},
        PeriodChange{"Longest", {"I10=8388607"}, 8388607},
        PeriodChange{"ShortestThenBack", {"I10=1000", "I10=3713707"}, 3713707},
        PeriodChange{"ByAProgram",
                     {"OPEN PLC 1 CLEAR", "I10=7600000", "DIS PLC 1", "CLOSE", "I5=2", "ENA PLC 1"},
                     7600000},
        PeriodChange{"ByAProgramCommand",
                     {"OPEN PLC 1 CLEAR", "CMD\"I10=8000000\"", "DIS PLC 1", "CLOSE", "I5=2", "ENA PLC 1"},
                     8000000}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Runtime, ShortestServoPeriodRunsInRealTime) {
  ManualRuntime m;
  ASSERT_TRUE(m.runtime.execute("I10=1000").ok());
  const std::int64_t before = cyclesOf(m.runtime);
  ASSERT_TRUE(m.clock->run(20ms, 1ms));
  EXPECT_NEAR(static_cast<double>(cyclesOf(m.runtime) - before), 20.0 / (1000 / 8388608.0), 2.0);
}

TEST(Runtime, ProgramsStillScanOncePerServoCycle) {
  ManualRuntime m;
  for (const char* line : {"OPEN PLC 3 CLEAR", "P3=P3+1", "CLOSE", "I5=2", "ENA PLC 3"}) {
    ASSERT_TRUE(m.runtime.execute(line).ok()) << line;
  }
  const std::int64_t before = cyclesOf(m.runtime);
  ASSERT_TRUE(m.clock->run(100ms, 1ms));
  EXPECT_EQ(std::stoll(m.runtime.execute("P3").lines.at(0)), cyclesOf(m.runtime) - before);
}

// Programs that keep the controller busy (long, never waiting) on every PLC.
void loadHeavyPlcs(Runtime& rt) {
  std::string body;
  for (int k = 0; k < 12; ++k)
    body += "P" + std::to_string(100 + k) + "=SIN(P1+" + std::to_string(k) + ")*2 ";
  for (int n = 1; n < 32; ++n) {
    ASSERT_TRUE(rt.execute("OPEN PLC " + std::to_string(n) + " CLEAR").ok());
    for (int line = 0; line < 60; ++line) ASSERT_TRUE(rt.execute(body).ok());
    ASSERT_TRUE(rt.execute("CLOSE").ok());
  }
  ASSERT_TRUE(rt.execute("I5=2 ENA PLC 1..31").ok());
}

TEST(Runtime, HeavyProgramsAtTheShortestPeriodLeaveCommandsAnswered) {
  Runtime rt({}, 1.0);
  loadHeavyPlcs(rt);
  ASSERT_TRUE(rt.execute("I10=1000").ok());
  std::this_thread::sleep_for(100ms);
  // Each query must get in between two servo cycles or two PLCs; the bound is generous for a loaded machine
  // (a clock that held the controller through its catch-up answered nothing for a minute).
  double worstMs = 0;
  for (int k = 0; k < 20; ++k) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(rt.execute("P1").ok());
    worstMs = std::max(
        worstMs, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_LT(worstMs, 2000.0);
}

TEST(Runtime, ABufferLeftOpenIsClosedWhenItsHostGoes) {
  Runtime rt({}, 0.0);
  auto left = std::make_unique<Runtime::Connection>(rt);
  Runtime::Connection other(rt);
  ASSERT_TRUE(left->execute("OPEN PLC 7 CLEAR").ok());
  ASSERT_TRUE(left->execute("P7=P7+1").ok());
  EXPECT_FALSE(other.execute("I130").ok()) << "while open, lines are program text";
  left.reset();
  EXPECT_EQ(other.execute("I130").lines, std::vector<std::string>{"2000"});
  EXPECT_EQ(rt.execute("LIST PLC 7").lines, std::vector<std::string>{"P7=P7+1"});

  // A host's end closes only a buffer it opened itself.
  auto quiet = std::make_unique<Runtime::Connection>(rt);
  ASSERT_TRUE(other.execute("OPEN PLC 8").ok());
  quiet.reset();
  EXPECT_FALSE(other.execute("I130").ok());
  ASSERT_TRUE(other.execute("CLOSE").ok());
}

}  // namespace
}  // namespace kelvane::sim
