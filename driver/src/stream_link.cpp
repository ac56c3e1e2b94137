#include "stream_link.h"

namespace kelvane::driver {

namespace {
std::chrono::milliseconds until(Clock::TimePoint deadline, Clock::TimePoint now) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
  return left.count() < 0 ? std::chrono::milliseconds{0} : left;
}
}  // namespace

StreamLink::StreamLink(std::unique_ptr<ByteStream> stream, const Clock& clock)
    : m_stream(std::move(stream)), m_clock(clock), m_buffer(64 * 1024) {}

bool StreamLink::connect() {
  if (m_stream->isOpen()) return true;
  if (m_stream->open()) return true;
  m_error = m_stream->error();
  return false;
}

void StreamLink::disconnect() {
  m_stream->close();
}

LinkReply StreamLink::lost(const std::string& why) {
  m_error = why;
  m_stream->close();
  m_framer.reset();
  return LinkReply{};
}

StreamLink::Drain StreamLink::drain(Clock::TimePoint deadline) {
  for (;;) {
    const long n = m_stream->read(m_buffer.data(), m_buffer.size(), std::chrono::milliseconds{0});
    if (n == 0) return Drain::Quiet;
    if (n < 0) return Drain::Closed;
    if (m_clock.now() >= deadline) return Drain::Flooded;
  }
}

void StreamLink::discardPending() {
  if (!m_stream->isOpen()) return;
  if (drain(m_clock.now() + kFlushBudget) != Drain::Quiet) m_stream->close();
}

bool StreamLink::sendAlone(std::string_view command) {
  if (!connect()) return false;
  if (!m_stream->write(wireCommand(command), std::chrono::milliseconds{1000})) {
    lost(m_stream->error());
    return false;
  }
  discardPending();
  return true;
}

LinkReply StreamLink::exchange(std::string_view command, std::chrono::milliseconds timeout) {
  const Clock::TimePoint deadline = m_clock.now() + timeout;
  // A connection that was already open may have been closed by the controller since (it restarted): that is
  // seen before the command goes out, and the command then goes on a new connection.
  bool mayRetry = m_stream->isOpen();
  LinkReply reply;
  while (attempt(command, deadline, timeout, mayRetry, reply) == Attempt::Retry) mayRetry = false;
  return reply;
}

StreamLink::Attempt StreamLink::attempt(std::string_view command, Clock::TimePoint deadline,
                                        std::chrono::milliseconds timeout, bool mayRetry, LinkReply& reply) {
  auto giveUp = [&](const std::string& why) {
    reply = lost(why);
    return Attempt::Done;
  };
  auto reconnect = [&] {
    m_stream->close();
    m_framer.reset();
    return Attempt::Retry;
  };
  if (!connect()) return giveUp(m_error);
  // A reply that came too late for an earlier command must not pass for this command's reply.
  switch (drain(deadline)) {
    case Drain::Quiet:
      break;
    case Drain::Closed:
      if (mayRetry) return reconnect();
      return giveUp(m_stream->error());
    case Drain::Flooded:
      return giveUp("the controller does not stop sending");
  }
  m_framer.reset();
  // From here on the command may have reached the controller: it is never sent a second time.
  if (!m_stream->write(wireCommand(command), until(deadline, m_clock.now())))
    return giveUp(m_stream->error());
  while (!m_framer.complete()) {
    const auto left = until(deadline, m_clock.now());
    if (left.count() == 0) {
      return giveUp("no complete reply within " + std::to_string(timeout.count()) + " ms");
    }
    const long n = m_stream->read(m_buffer.data(), m_buffer.size(), left);
    if (n < 0) return giveUp(m_stream->error());
    // Bytes after the reply's end can only be the controller talking out of turn: the next command's drain
    // throws them away.
    m_framer.feed(std::string_view(m_buffer.data(), static_cast<std::size_t>(n)));
  }
  FramedReply framed = m_framer.take();
  reply = LinkReply{};
  reply.lines = std::move(framed.lines);
  reply.error = framed.error;
  reply.status = framed.error == 0 ? LinkReply::Status::Accepted : LinkReply::Status::Refused;
  return Attempt::Done;
}

}  // namespace kelvane::driver
