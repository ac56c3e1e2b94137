#include "pty_port.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "wire_session.h"

namespace kelvane::sim::tool {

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
  using Clock = std::chrono::steady_clock;
  WireSession session([&](std::string_view line) { return m_runtime.execute(line); });
  const double bytesPerSecond = m_baud / 10.0;
  double credit = 0.0;  // bytes the line could have carried since the last write
  auto last = Clock::now();
  char buffer[1024];
  while (!stop.load()) {
    pollfd p{m_master, POLLIN, 0};
    const int ready = ::poll(&p, 1, session.hasOutput() ? 1 : 100);
    if (ready > 0 && (p.revents & POLLIN)) {
      const ssize_t n = ::read(m_master, buffer, sizeof buffer);
      if (n > 0) session.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
    }
    const auto now = Clock::now();
    credit += std::chrono::duration<double>(now - last).count() * bytesPerSecond;
    last = now;
    if (!session.hasOutput()) {
      credit = std::min(credit, 16.0);  // an idle line does not save up a burst
      continue;
    }
    const auto allowed = static_cast<std::size_t>(credit);
    if (allowed == 0) continue;
    const std::string chunk = session.takeOutput(allowed);
    const ssize_t written = ::write(m_master, chunk.data(), chunk.size());
    credit -= written > 0 ? static_cast<double>(written) : 0.0;
  }
}

}  // namespace kelvane::sim::tool
