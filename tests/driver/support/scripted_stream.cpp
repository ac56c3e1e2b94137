#include "scripted_stream.h"

#include <algorithm>
#include <cstring>

namespace kelvane::driver::testing {

void ScriptedStream::restartPeer() {
  m_pending.clear();
  if (m_open) m_closedByPeer = true;
}

bool ScriptedStream::open() {
  ++opens;
  if (refuseOpen) {
    m_error = "connection refused";
    return false;
  }
  m_open = true;
  m_closedByPeer = false;
  return true;
}

void ScriptedStream::close() {
  // What was on its way on this connection is gone with it.
  m_open = false;
  m_pending.clear();
}

bool ScriptedStream::write(std::string_view bytes, std::chrono::milliseconds) {
  if (!m_open) return false;
  written.emplace_back(bytes);
  if (m_closedByPeer) return true;  // as on TCP: the write is taken, the reset comes later
  // Earlier answers still on their way stay ahead of this one's, as on a wire.
  std::string command(bytes);
  if (!command.empty() && command.back() == '\r') command.pop_back();
  Clock::TimePoint at = m_clock.now();
  if (!m_pending.empty()) at = std::max(at, m_pending.back().at);
  for (const Chunk& chunk : peer(command)) {
    at += chunk.after;
    m_pending.push_back({at, chunk});
  }
  return true;
}

long ScriptedStream::read(char* buffer, std::size_t capacity, std::chrono::milliseconds timeout) {
  if (!m_open) return -1;
  if (m_closedByPeer) {
    m_error = "the peer closed the connection";
    return -1;
  }
  const Clock::TimePoint until = m_clock.now() + timeout;
  if (m_pending.empty() || m_pending.front().at > until) {
    m_clock.advanceTo(until);
    return 0;
  }
  Scheduled next = m_pending.front();
  m_pending.pop_front();
  m_clock.advanceTo(next.at);
  if (next.chunk.hangUp) {
    m_closedByPeer = true;
    m_pending.clear();
    m_error = "the peer closed the connection";
    return -1;
  }
  if (next.chunk.forever) m_pending.push_front({next.at + next.chunk.after, next.chunk});
  const std::size_t count = std::min(capacity, next.chunk.bytes.size());
  std::memcpy(buffer, next.chunk.bytes.data(), count);
  if (count < next.chunk.bytes.size()) {
    next.chunk.bytes.erase(0, count);
    next.chunk.forever = false;
    m_pending.push_front({next.at, next.chunk});
  }
  return static_cast<long>(count);
}

}  // namespace kelvane::driver::testing
