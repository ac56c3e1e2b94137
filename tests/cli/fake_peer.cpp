/*
 * Plays the controller side of the wire protocol on a loopback TCP port, on its own thread.
 * Incoming bytes are read one at a time, and each CR ends a command line. The line is logged and
 * then answered with the reply from the test's Answer callback. Control characters are logged in
 * caret form. The constructor listens and starts the thread; the destructor raises the stop flag
 * and joins before closing the listener. received() copies the log under the mutex it shares with
 * that thread.
 */
#include "fake_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace kelvane::cli::process_test {

FakePeer::FakePeer(Answer answer) : m_answer(std::move(answer)) {
  m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The address is zero-initialised, so the port is 0 and the system picks a free one; getsockname
  // reads it back.
  if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(m_listener, 4) != 0)
    throw std::runtime_error("fake peer: cannot listen");
  socklen_t length = sizeof address;
  ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
  m_port = ntohs(address.sin_port);
  // The thread starts last, once the listener and m_port are ready.
  m_thread = std::thread([this] { serve(); });
}

FakePeer::~FakePeer() {
  // Both loops poll with a 50 ms timeout and check this flag, so join returns within about one
  // poll interval.
  m_stopping = true;
  m_thread.join();
  ::close(m_listener);
}

std::vector<std::string> FakePeer::received() const {
  std::lock_guard lock(m_mutex);
  return m_received;
}

void FakePeer::serve() {
  while (!m_stopping) {
    pollfd waiting{m_listener, POLLIN, 0};
    // Accept is only called once the listener is readable, so the loop never blocks past the stop
    // flag.
    if (::poll(&waiting, 1, 50) <= 0) continue;
    const int connection = ::accept(m_listener, nullptr, nullptr);
    // Connections are served one at a time; the next is accepted only after this session ends.
    if (connection >= 0) session(connection);
  }
}

void FakePeer::session(int connection) {
  std::string line;
  auto reply = [&](const std::optional<std::vector<std::string>>& lines) {
    std::string bytes;
    if (!lines) {
      // A refusal is BEL, "ERR003", CR, with no ACK.
      bytes = "\aERR003\r";
    } else {
      for (const auto& text : *lines) bytes += text + "\r";
      // ACK follows the reply lines; an empty list sends ACK alone.
      bytes += '\x06';
    }
    (void)!::write(connection, bytes.data(), bytes.size());
  };
  while (!m_stopping) {
    pollfd waiting{connection, POLLIN, 0};
    if (::poll(&waiting, 1, 50) <= 0) continue;
    char c = 0;
    // End of stream or a read error ends the session.
    if (::read(connection, &c, 1) != 1) break;
    if (c == '\r') {
      {
        std::lock_guard lock(m_mutex);
        m_received.push_back(line);
      }
      reply(m_answer(line));
      line.clear();
    } else if (c == '\n') {
      // LF is dropped, so CR LF endings give the same lines as CR alone.
      continue;
    } else if (static_cast<unsigned char>(c) < 32) {
      {
        std::lock_guard lock(m_mutex);
        // For example, byte 11 becomes "^" plus ('@' + 11), which is "^K". A partly received line
        // is kept as it is.
        m_received.push_back(std::string("^") + static_cast<char>('@' + c));
      }
      // Other control characters get a bare ACK, but code 24 gets no reply.
      if (c != 24) reply(std::vector<std::string>{});
    } else {
      line += c;
    }
  }
  ::close(connection);
}

}  // namespace kelvane::cli::process_test
