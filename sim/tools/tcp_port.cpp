#include "tcp_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "kelvane/sim/wire_session.h"

namespace kelvane::sim::tool {

namespace {

constexpr int kPollMs = 100;  // how often the server looks at the stop flag when nothing happens
// Queued connections the kernel completes before they are accepted: enough that a burst of connects never
// waits for a SYN to be sent again.
constexpr int kBacklog = SOMAXCONN;
// Hosts served at once; further connections are closed as soon as they are accepted.
constexpr std::size_t kMaxClients = 64;
// A host that does not read its replies gets no more of its commands run until it has taken them.
constexpr std::size_t kMaxPendingOutput = 64 * 1024;

struct Client {
  Client(Runtime& runtime, int socket)
      : fd(socket),
        connection(runtime),
        session([this](std::string_view line) { return connection.execute(line); }) {}
  ~Client() { ::close(fd); }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // False when the host has gone (or the socket failed).
  bool receive() {
    char buffer[4096];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n == 0) return false;
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    session.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
    output += session.takeOutput();
    return true;
  }
  bool flush() {
    if (output.empty()) return true;
    const ssize_t n = ::send(fd, output.data(), output.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    output.erase(0, static_cast<std::size_t>(n));
    return true;
  }

  int fd;
  Runtime::Connection connection;
  WireSession session;
  std::string output;  // replies the socket has not taken yet
};

}  // namespace

TcpPort::TcpPort(Runtime& runtime, std::string host, int port)
    : m_runtime(runtime), m_host(std::move(host)), m_port(port) {}

TcpPort::~TcpPort() {
  if (m_listen >= 0) ::close(m_listen);
}

bool TcpPort::open(std::string& message) {
  const bool v6 = m_host == "::1";
  m_listen = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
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
  if (::bind(m_listen, reinterpret_cast<sockaddr*>(&address), length) < 0 ||
      ::listen(m_listen, kBacklog) < 0) {
    message = "cannot listen on " + m_host + ":" + std::to_string(m_port) + ": " + std::strerror(errno);
    return false;
  }
  ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
  m_boundPort = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                         : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
  return true;
}

void TcpPort::run(const std::atomic<bool>& stop) {
  std::vector<std::unique_ptr<Client>> clients;
  std::vector<pollfd> watched;
  while (!stop.load()) {
    watched.assign(1, pollfd{m_listen, POLLIN, 0});
    for (const auto& c : clients) {
      short events = c->output.size() < kMaxPendingOutput ? POLLIN : 0;
      if (!c->output.empty()) events |= POLLOUT;
      watched.push_back(pollfd{c->fd, events, 0});
    }
    if (::poll(watched.data(), watched.size(), kPollMs) <= 0) continue;
    for (std::size_t k = 0; k < clients.size(); ++k) {
      const short events = watched[k + 1].revents;
      bool alive = true;
      if (events & (POLLIN | POLLHUP | POLLERR)) alive = clients[k]->receive();
      if (alive) alive = clients[k]->flush();
      if (!alive) clients[k].reset();  // the host's open buffer, if any, closes with its connection
    }
    std::erase(clients, nullptr);
    if (!(watched[0].revents & POLLIN)) continue;
    for (;;) {
      const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd < 0) break;
      if (clients.size() >= kMaxClients) {
        ::close(fd);
        continue;
      }
      int one = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);  // no delayed-ACK stall per exchange
      clients.push_back(std::make_unique<Client>(m_runtime, fd));
    }
  }
}

}  // namespace kelvane::sim::tool
