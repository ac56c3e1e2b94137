#pragma once
// A controller behind a byte stream (TCP, serial): command bytes out, replies cut by the framer. After a
// time-out or a broken link the stream is closed and the next command connects again, so a controller that
// was restarted is reached without reopening the device.

#include <memory>

#include "byte_stream.h"
#include "link.h"
#include "reply_framer.h"

namespace kelvane::driver {

class StreamLink : public Link {
 public:
  explicit StreamLink(std::unique_ptr<ByteStream> stream);
  bool connect() override;
  void disconnect() override;
  LinkReply exchange(std::string_view command, std::chrono::milliseconds timeout) override;
  bool sendAlone(std::string_view command) override;
  void discardPending() override;
  std::string error() const override { return m_error; }

 private:
  LinkReply lost(const std::string& why);
  std::unique_ptr<ByteStream> m_stream;
  ReplyFramer m_framer;
  std::string m_error;
  std::vector<char> m_buffer;
};

}  // namespace kelvane::driver
