/*
 * FdStream reads and writes a descriptor that it expects to be non-blocking. Each call retries on
 * EINTR and waits with poll on EAGAIN until its deadline. Failures are stored as text in m_error.
 * close can be called repeatedly because it resets m_fd to -1.
 */
#include "byte_stream.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kelvane::driver {
namespace {
using Clock = std::chrono::steady_clock;

// A deadline that has already passed gives 0, never a negative poll timeout.
int remainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}
}  // namespace

FdStream::~FdStream() {
  // The qualified call runs this class's own close.
  FdStream::close();
}

void FdStream::close() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
}

void FdStream::fail(const std::string& what) {
  m_error = what + ": " + std::strerror(errno);
}

long FdStream::writeSome(const char* bytes, std::size_t count) {
  return static_cast<long>(::write(m_fd, bytes, count));
}

bool FdStream::write(std::string_view bytes, std::chrono::milliseconds timeout) {
  if (m_fd < 0) return false;
  const auto deadline = Clock::now() + timeout;
  while (!bytes.empty()) {
    const long n = writeSome(bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      fail("write");
      return false;
    }
    // The deadline covers the whole write, so a peer that takes data slowly in pieces shares one
    // timeout across all the pieces.
    pollfd p{m_fd, POLLOUT, 0};
    const int left = remainingMs(deadline);
    if (left == 0 || ::poll(&p, 1, left) <= 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL))) {
      m_error = "write: the peer stopped taking data";
      return false;
    }
  }
  return true;
}

long FdStream::read(char* buffer, std::size_t capacity, std::chrono::milliseconds timeout) {
  if (m_fd < 0) return -1;
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    const ssize_t n = ::read(m_fd, buffer, capacity);
    if (n > 0) return static_cast<long>(n);
    if (n == 0) {
      m_error = "the peer closed the connection";
      return -1;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      fail("read");
      return -1;
    }
    const int left = remainingMs(deadline);
    // With a zero timeout, the loop skips this return and polls once without waiting, so the call
    // is a single non-blocking check.
    if (left == 0 && timeout.count() > 0) return 0;
    pollfd p{m_fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, left);
    if (ready == 0) return 0;
    if (ready < 0) {
      if (errno == EINTR) continue;
      fail("poll");
      return -1;
    }
    // An error or hangup counts as broken only when no data is left to read; pending bytes are
    // still read first.
    if ((p.revents & POLLIN) == 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL))) {
      m_error = "the link broke";
      return -1;
    }
    // A zero-timeout poll that saw no input returns 0 instead of looping.
    if (timeout.count() == 0 && (p.revents & POLLIN) == 0) return 0;
  }
}

}  // namespace kelvane::driver
