#include "stream_link.h"

namespace kelvane::driver {

bool isControlCharacter(std::string_view command) {
  return command.size() == 1 && static_cast<unsigned char>(command[0]) < 0x20;
}

std::string wireCommand(std::string_view command) {
  std::string bytes(command);
  if (!isControlCharacter(command)) bytes.push_back('\r');
  return bytes;
}

StreamLink::StreamLink(std::unique_ptr<ByteStream> stream)
    : m_stream(std::move(stream)), m_buffer(64 * 1024) {}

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

void StreamLink::discardPending() {
  if (!m_stream->isOpen()) return;
  while (m_stream->read(m_buffer.data(), m_buffer.size(), std::chrono::milliseconds{0}) > 0) {
  }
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
  if (!connect()) return lost(m_error);
  // A reply that came too late for an earlier command must not pass for this command's reply.
  discardPending();
  m_framer.reset();
  if (!m_stream->write(wireCommand(command), timeout)) return lost(m_stream->error());
  while (!m_framer.complete()) {
    const long n = m_stream->read(m_buffer.data(), m_buffer.size(), timeout);
    if (n == 0) return lost("no reply within " + std::to_string(timeout.count()) + " ms");
    if (n < 0) return lost(m_stream->error());
    m_framer.feed(std::string_view(m_buffer.data(), static_cast<std::size_t>(n)));
  }
  FramedReply framed = m_framer.take();
  LinkReply reply;
  reply.lines = std::move(framed.lines);
  reply.error = framed.error;
  reply.status = framed.error == 0 ? LinkReply::Status::Accepted : LinkReply::Status::Refused;
  return reply;
}

}  // namespace kelvane::driver
