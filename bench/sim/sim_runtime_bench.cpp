// The real-time runtime under load, and the pseudo-terminal's line rate.
//
// queryLatencyWithHeavyPlcs: a host asks once a millisecond while 31 long PLCs (720 assignments with a sine
// each) run; the time is that of one query. Counters: the worst query [ms], the servo clock's share of real
// time (1 = it keeps real time) and the background scans completed per second.
// ptyRoundTrip/<baud>: 10-character commands answered by 10 characters and the ACK over the pseudo-terminal;
// a real line allows baud / 10 / 21 round trips per second at most (549 at 115200 baud).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "kelvane/sim/runtime.h"
#include "pty_port.h"

namespace kelvane::sim {
namespace {

using Clock = std::chrono::steady_clock;

void loadHeavyPlcs(Runtime& rt) {
  std::string body;
  for (int k = 0; k < 12; ++k)
    body += "P" + std::to_string(100 + k) + "=SIN(P1+" + std::to_string(k) + ")*2 ";
  for (int n = 1; n < 32; ++n) {
    rt.execute("OPEN PLC " + std::to_string(n) + " CLEAR");
    for (int line = 0; line < 60; ++line) rt.execute(body);
    if (n == 31) rt.execute("P2=P2+1");  // counts the scans that reached the end
    rt.execute("CLOSE");
  }
  rt.execute("I5=2 ENA PLC 1..31");
}

void queryLatencyWithHeavyPlcs(benchmark::State& state) {
  Runtime rt({}, 1.0);
  loadHeavyPlcs(rt);
  rt.execute("I10=" + std::to_string(state.range(0)));
  double periodMs = 0;
  std::int64_t cycles0 = 0;
  rt.withController([&](Controller& c) {
    periodMs = c.servoPeriodMs();
    cycles0 = c.cycles();
  });
  const double scans0 = std::stod(rt.execute("P2").lines.at(0));
  const auto start = Clock::now();
  double worstMs = 0;
  for (auto _ : state) {
    const auto asked = Clock::now();
    benchmark::DoNotOptimize(rt.execute("P1"));
    const std::chrono::duration<double> took = Clock::now() - asked;
    state.SetIterationTime(took.count());
    worstMs = std::max(worstMs, took.count() * 1000);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const double wallMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  std::int64_t cycles1 = 0;
  rt.withController([&](Controller& c) { cycles1 = c.cycles(); });
  state.counters["worst_ms"] = worstMs;
  state.counters["servo_real_time"] = static_cast<double>(cycles1 - cycles0) * periodMs / wallMs;
  state.counters["scans_per_s"] = (std::stod(rt.execute("P2").lines.at(0)) - scans0) * 1000 / wallMs;
}
BENCHMARK(queryLatencyWithHeavyPlcs)
    ->Arg(3713707)
    ->Arg(1000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(1000);

void ptyRoundTrip(benchmark::State& state) {
  Runtime rt({}, 1.0);
  rt.execute("P100=1234 P101=1234");
  const auto baud = static_cast<int>(state.range(0));
  tool::PtyPort port(rt, baud);
  std::string message;
  if (!port.open(message)) {
    state.SkipWithError(message.c_str());
    return;
  }
  std::atomic<bool> stop{false};
  std::thread server([&] { port.run(stop); });
  const int fd = ::open(port.path().c_str(), O_RDWR | O_NOCTTY);
  termios raw{};
  ::tcgetattr(fd, &raw);
  ::cfmakeraw(&raw);
  ::tcsetattr(fd, TCSANOW, &raw);
  const std::string command = "P100 P101\r";  // answered "1234\r1234\r" ACK
  char buffer[64];
  const auto start = Clock::now();
  for (auto _ : state) {
    if (::write(fd, command.data(), command.size()) != static_cast<ssize_t>(command.size())) break;
    for (bool acked = false; !acked;) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 1000) <= 0) {
        state.SkipWithError("no reply");
        break;
      }
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      acked = n > 0 && buffer[n - 1] == '\x06';
    }
  }
  state.SetItemsProcessed(state.iterations());
  // 21 bytes of 10 bits each way and back: the share of what the line allows (at most 1).
  const std::chrono::duration<double> took = Clock::now() - start;
  state.counters["of_line_limit"] = static_cast<double>(state.iterations()) / took.count() * 210.0 / baud;
  ::close(fd);
  stop = true;
  server.join();
}
BENCHMARK(ptyRoundTrip)->Arg(115200)->Arg(9600)->UseRealTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
}  // namespace kelvane::sim
