/*
 * Opens a non-blocking TCP connection to a named host and port. open resolves the name, and
 * connectTo tries each resolved address in order until one connects within the time-out, leaving
 * the descriptor in m_fd. writeSome replaces the inherited write so a reset connection reports an
 * error instead of raising a signal.
 */
#include "tcp_stream.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kelvane::driver {

TcpStream::TcpStream(std::string host, int port, std::chrono::milliseconds connectTimeout)
    : m_host(std::move(host)), m_port(port), m_connectTimeout(connectTimeout) {}

bool TcpStream::open() {
  close();
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(m_port);
  // The error text of getaddrinfo comes from gai_strerror, not errno, and nothing needs freeing on
  // this path.
  if (const int rc = ::getaddrinfo(m_host.c_str(), service.c_str(), &hints, &found); rc != 0) {
    m_error = m_host + ": " + ::gai_strerror(rc);
    return false;
  }
  for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
    if (connectTo(*a)) break;
  }
  ::freeaddrinfo(found);
  // Success is judged by m_fd alone; when every address fails, m_error holds the reason given by
  // the last one tried.
  return m_fd >= 0;
}

long TcpStream::writeSome(const char* bytes, std::size_t count) {
  // A controller that restarted resets the old connection; writing to it must not end the program.
  return static_cast<long>(::send(m_fd, bytes, count, MSG_NOSIGNAL));
}

bool TcpStream::connectTo(const addrinfo& address) {
  const int fd =
      ::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address.ai_protocol);
  if (fd < 0) {
    fail("socket");
    return false;
  }
  int rc = ::connect(fd, address.ai_addr, address.ai_addrlen);
  // A non-blocking connect normally returns EINPROGRESS; an immediate success skips the wait.
  if (rc < 0 && errno == EINPROGRESS) {
    pollfd p{fd, POLLOUT, 0};
    rc = ::poll(&p, 1, static_cast<int>(m_connectTimeout.count()));
    // poll returning 0 means the time-out passed with the socket never becoming writable.
    if (rc == 0) {
      ::close(fd);
      m_error = "connect to " + m_host + ":" + std::to_string(m_port) + ": timed out";
      return false;
    }
    int soError = 0;
    socklen_t length = sizeof soError;
    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &length);
    // Writability alone does not mean connected: the outcome is in SO_ERROR. On failure errno is
    // set to that code, or left as poll set it, so the message built below describes the real
    // cause.
    if (rc > 0 && soError == 0) {
      rc = 0;
    } else {
      errno = soError ? soError : errno;
      rc = -1;
    }
  }
  if (rc < 0) {
    fail("connect to " + m_host + ":" + std::to_string(m_port));
    ::close(fd);
    return false;
  }
  const int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  m_fd = fd;
  return true;
}

}  // namespace kelvane::driver
