#include "tcp_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include "wire_session.h"

namespace kelvane::sim::tool {

namespace {

constexpr int kPollMs = 100;  // how often a waiting thread looks at the stop flag

bool writeAll(int fd, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

void serveClient(Runtime& runtime, int fd, const std::atomic<bool>& stop) {
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);  // no delayed-ACK stall per exchange
  WireSession session([&](std::string_view line) { return runtime.execute(line); });
  char buffer[4096];
  while (!stop.load()) {
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, kPollMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    session.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
    if (!writeAll(fd, session.takeOutput())) break;
  }
  ::close(fd);
}

}  // namespace

TcpPort::TcpPort(Runtime& runtime, std::string host, int port)
    : m_runtime(runtime), m_host(std::move(host)), m_port(port) {}

TcpPort::~TcpPort() {
  if (m_listen >= 0) ::close(m_listen);
}

bool TcpPort::open(std::string& message) {
  const bool v6 = m_host == "::1";
  m_listen = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (m_listen < 0) {
    message = std::string("socket: ") + std::strerror(errno);
    return false;
  }
  int one = 1;
  ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_storage address{};
  socklen_t length = 0;
  if (v6) {
    auto* a = reinterpret_cast<sockaddr_in6*>(&address);
    a->sin6_family = AF_INET6;
    a->sin6_port = htons(static_cast<std::uint16_t>(m_port));
    a->sin6_addr = in6addr_loopback;
    length = sizeof *a;
  } else {
    auto* a = reinterpret_cast<sockaddr_in*>(&address);
    a->sin_family = AF_INET;
    a->sin_port = htons(static_cast<std::uint16_t>(m_port));
    a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    length = sizeof *a;
  }
  if (::bind(m_listen, reinterpret_cast<sockaddr*>(&address), length) < 0 || ::listen(m_listen, 8) < 0) {
    message = "cannot listen on " + m_host + ":" + std::to_string(m_port) + ": " + std::strerror(errno);
    return false;
  }
  ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
  m_boundPort = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                         : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
  return true;
}

void TcpPort::run(const std::atomic<bool>& stop) {
  std::vector<std::thread> clients;
  while (!stop.load()) {
    pollfd p{m_listen, POLLIN, 0};
    const int ready = ::poll(&p, 1, kPollMs);
    if (ready <= 0) continue;
    const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    clients.emplace_back(serveClient, std::ref(m_runtime), fd, std::cref(stop));
  }
  for (std::thread& t : clients) t.join();
}

}  // namespace kelvane::sim::tool
