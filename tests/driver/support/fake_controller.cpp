/*
 * Runs fake controllers for the driver tests, on a loopback TCP socket or the far end of a
 * pseudo-terminal, each served by its own thread. Bytes read from the driver go through
 * FakePeer::take, which cuts them into commands under the mutex, records them and asks the script
 * for answers. answer() then writes those answers with their delays, per-byte gaps or hang-up.
 * Both serve loops poll in 20 ms slices while m_running is set, so clearing it and joining the
 * thread stops them within about one slice plus any answer being written. reply and refusal build
 * the two answer shapes scripts return.
 */
#include "fake_controller.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

namespace kelvane::driver::testing {
namespace {

// Binds to loopback only. Port 0 lets the kernel choose, and getsockname writes the port actually
// bound into *boundPort. SO_REUSEADDR lets a restarted FakeTcpController bind the same port again
// while earlier connections linger.
int listenOn(int port, int* boundPort) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0) {
    ::close(fd);
    throw std::runtime_error("fake controller cannot listen");
  }
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  *boundPort = ntohs(address.sin_port);
  return fd;
}

// Polls in 20 ms slices so a cleared running flag is seen within about 20 ms. Returns false on
// stop or on a poll error. poll also reports a hung-up descriptor as ready, so a closed peer
// returns true and the following read sees 0.
bool waitReadable(int fd, const std::atomic<bool>& running) {
  while (running) {
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, 20);
    if (ready > 0) return true;
    if (ready < 0) return false;
  }
  return false;
}

// Sends the answers; false when one of them hangs up.
bool answer(int fd, const std::vector<FakeAnswer>& answers) {
  // delay is waited once, before the bytes. A nonzero gap sends the bytes one at a time, pausing
  // after each one.
  for (const auto& a : answers) {
    if (a.delay.count() > 0) std::this_thread::sleep_for(a.delay);
    if (a.gap.count() > 0) {
      for (const char c : a.bytes) {
        if (::write(fd, &c, 1) < 0) return false;
        std::this_thread::sleep_for(a.gap);
      }
    } else if (!a.bytes.empty() && ::write(fd, a.bytes.data(), a.bytes.size()) < 0) {
      return false;
    }
    // The bytes go out before the hang-up. Returning false makes the TCP loop close the
    // connection; the pty loop ignores it.
    if (a.hangUp) return false;
  }
  return true;
}

}  // namespace

// reply({"1", "2"}) gives "1\r2\r" then ACK; reply({}) is a lone ACK.
FakeAnswer reply(const std::vector<std::string>& lines) {
  FakeAnswer a;
  for (const auto& line : lines) a.bytes += line + "\r";
  a.bytes += '\x06';
  return a;
}

// refusal(3) gives BEL "ERR003" CR; %03d pads to three digits.
FakeAnswer refusal(int error) {
  char text[16];
  std::snprintf(text, sizeof text, "\aERR%03d\r", error);
  return FakeAnswer{text};
}

// Until setScript is called, every command is answered with a lone ACK.
FakePeer::FakePeer() : m_script([](const std::string&) { return reply({}); }) {}

void FakePeer::setScript(Script script) {
  std::lock_guard lock(m_mutex);
  m_script = std::move(script);
}

std::vector<std::string> FakePeer::received() const {
  std::lock_guard lock(m_mutex);
  return m_received;
}

void FakePeer::clearReceived() {
  std::lock_guard lock(m_mutex);
  m_received.clear();
}

// m_partial lives across calls, so "ve" then "r\r" makes one command "ver". A control character is
// a command on its own only when no line is in progress; inside a line it is kept as part of the
// line. A bare CR yields the empty command, which is recorded and answered.
std::vector<FakeAnswer> FakePeer::take(const char* bytes, std::size_t count) {
  std::lock_guard lock(m_mutex);
  std::vector<FakeAnswer> answers;
  for (std::size_t i = 0; i < count; ++i) {
    const char c = bytes[i];
    std::string command;
    if (c == '\r') {
      command = m_partial;
      m_partial.clear();
    } else if (static_cast<unsigned char>(c) < 0x20 && m_partial.empty()) {
      command = std::string(1, c);
    } else {
      m_partial.push_back(c);
      continue;
    }
    m_received.push_back(command);
    // Ctrl+X empties the controller's output and is never answered.
    if (command != "\x18") answers.push_back(m_script(command));
  }
  return answers;
}

FakeTcpController::FakeTcpController() {
  start();
}

FakeTcpController::~FakeTcpController() {
  stop();
}

// On the first start m_port is 0, so an ephemeral port is taken; later starts rebind that same
// port.
void FakeTcpController::start() {
  if (m_running) return;
  m_listener = listenOn(m_port, &m_port);
  m_running = true;
  m_thread = std::thread([this] { serve(); });
}

// The thread is joined before the listener is closed, so serve never polls a closed descriptor.
// serve closes its open connection itself when its inner loop sees the flag cleared.
void FakeTcpController::stop() {
  if (!m_running) return;
  m_running = false;
  m_thread.join();
  ::close(m_listener);
  m_listener = -1;
}

// Serves one connection at a time: while one is open, further connects wait in the listen backlog
// of 4. The inner loop ends on EOF, a read error, a hang-up answer or stop.
void FakeTcpController::serve() {
  while (waitReadable(m_listener, m_running)) {
    const int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    char buffer[4096];
    while (waitReadable(connection, m_running)) {
      const ssize_t n = ::read(connection, buffer, sizeof buffer);
      if (n <= 0 || !answer(connection, take(buffer, static_cast<std::size_t>(n)))) break;
    }
    ::close(connection);
  }
}

// cfmakeraw turns off echo and CR/LF translation, so CR reaches take() unchanged and still ends
// commands.
FakePtyController::FakePtyController() {
  termios raw{};
  ::cfmakeraw(&raw);
  char name[256];
  if (::openpty(&m_master, &m_slave, name, &raw, nullptr) != 0)
    throw std::runtime_error("no pseudo-terminal");
  m_path = name;
  m_thread = std::thread([this] { serve(); });
}

// The thread is joined before the descriptors are closed, so serve never reads a closed master.
FakePtyController::~FakePtyController() {
  m_running = false;
  m_thread.join();
  ::close(m_master);
  ::close(m_slave);
}

void FakePtyController::serve() {
  char buffer[4096];
  while (waitReadable(m_master, m_running)) {
    const ssize_t n = ::read(m_master, buffer, sizeof buffer);
    // answer's result is ignored: the master stays open after a hang-up answer.
    if (n > 0) answer(m_master, take(buffer, static_cast<std::size_t>(n)));
  }
}

// Returns a port the kernel has just assigned, with its listener already closed.
int unusedLoopbackPort() {
  int port = 0;
  const int fd = listenOn(0, &port);
  ::close(fd);
  return port;
}

}  // namespace kelvane::driver::testing
