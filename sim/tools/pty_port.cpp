#include "pty_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "kelvane/sim/wire_session.h"

namespace kelvane::sim::tool {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Bytes taken from the host but not yet through the line; the pseudo-terminal's own buffer holds the rest.
constexpr std::size_t kMaxInbound = 4096;
// Replies the host has not read: beyond this no more of its commands are taken until it reads.
constexpr std::size_t kMaxPendingOutput = 64 * 1024;
// How long an idle line waits before it looks at the stop flag again.
constexpr auto kIdleWait = 100ms;

// One direction of the serial line: a byte is through one byte time after the byte before it, or after it was
// queued on an idle line. An idle line saves nothing up, so even a short reply takes its full time.
class LinePacer {
 public:
  explicit LinePacer(Clock::duration byteTime) : m_byteTime(byteTime) {}

  void waitingFrom(Clock::time_point now) {
    if (m_busy) return;
    m_next = std::max(now, m_free) + m_byteTime;
    m_busy = true;
  }
  void idle() { m_busy = false; }
  // How many of the waiting bytes are through by now.
  std::size_t through(Clock::time_point now, std::size_t waiting) const {
    if (!m_busy || now < m_next || waiting == 0) return 0;
    return std::min<std::size_t>(waiting, static_cast<std::size_t>((now - m_next) / m_byteTime) + 1);
  }
  void sent(std::size_t n) {
    m_next += m_byteTime * static_cast<long>(n);
    m_free = m_next - m_byteTime;
  }
  Clock::time_point nextAt() const { return m_next; }

 private:
  Clock::duration m_byteTime;
  Clock::time_point m_next{};  // when the first waiting byte is through
  Clock::time_point m_free{};  // when the line finished its last byte
  bool m_busy = false;
};

}  // namespace

PtyPort::PtyPort(Runtime& runtime, int baud) : m_runtime(runtime), m_baud(baud) {}

PtyPort::~PtyPort() {
  if (m_slave >= 0) ::close(m_slave);
  if (m_master >= 0) ::close(m_master);
}

bool PtyPort::open(std::string& message) {
  m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) {
    message = std::string("pseudo-terminal: ") + std::strerror(errno);
    return false;
  }
  const char* name = ::ptsname(m_master);
  if (!name) {
    message = "pseudo-terminal has no name";
    return false;
  }
  m_path = name;
  // Never block on a full line: nobody may be reading the other end, and the stop flag must still be seen.
  ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
  m_slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (m_slave < 0) {
    message = "cannot open " + m_path + ": " + std::strerror(errno);
    return false;
  }
  termios raw{};
  ::tcgetattr(m_slave, &raw);
  ::cfmakeraw(&raw);  // bytes pass untouched: CR stays CR, control characters are not signals
  ::tcsetattr(m_slave, TCSANOW, &raw);
  return true;
}

void PtyPort::run(const std::atomic<bool>& stop) {
  const auto byteTime =
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(10.0 / m_baud));
  // A byte time is under 100 us at 115200 baud: wake-ups must not be rounded up by the default 50 us slack.
  ::prctl(PR_SET_TIMERSLACK, 1UL);
  Runtime::Connection connection(m_runtime);
  WireSession session([&](std::string_view line) { return connection.execute(line); });
  LinePacer toController(byteTime);
  LinePacer toHost(byteTime);
  std::string inbound;  // read from the host, still on the line
  char buffer[1024];
  while (!stop.load()) {
    auto now = Clock::now();
    if (const std::size_t n = toController.through(now, inbound.size())) {
      session.feed(std::string_view(inbound).substr(0, n));
      inbound.erase(0, n);
      toController.sent(n);
    }
    if (inbound.empty()) toController.idle();
    if (session.hasOutput()) toHost.waitingFrom(now);
    bool blocked = false;  // the host's side is full: wait until it takes bytes
    if (const std::size_t n = toHost.through(now, session.output().size())) {
      const ssize_t written = ::write(m_master, session.output().data(), n);
      if (written > 0) {
        session.consumeOutput(static_cast<std::size_t>(written));
        toHost.sent(static_cast<std::size_t>(written));
      }
      blocked = written < static_cast<ssize_t>(n);
    }
    if (!session.hasOutput()) toHost.idle();

    short events = 0;
    if (inbound.size() < kMaxInbound && session.output().size() < kMaxPendingOutput) events |= POLLIN;
    if (blocked) events |= POLLOUT;
    Clock::time_point wake = now + kIdleWait;
    if (!inbound.empty()) wake = std::min(wake, toController.nextAt());
    if (session.hasOutput() && !blocked) wake = std::min(wake, toHost.nextAt());
    const auto wait =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::max(wake - now, Clock::duration{}));
    const timespec timeout{static_cast<time_t>(wait.count() / 1000000000),
                           static_cast<long>(wait.count() % 1000000000)};
    pollfd p{m_master, events, 0};
    if (::ppoll(&p, 1, &timeout, nullptr) <= 0 || !(p.revents & POLLIN)) continue;
    const ssize_t n = ::read(m_master, buffer, std::min(sizeof buffer, kMaxInbound - inbound.size()));
    if (n <= 0) continue;
    if (inbound.empty()) toController.waitingFrom(Clock::now());
    inbound.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace kelvane::sim::tool
