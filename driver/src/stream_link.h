#pragma once
// A controller behind a byte stream (TCP, serial): command bytes out, replies cut by the framer. Each
// exchange has one deadline for the whole reply, however the bytes trickle in. After a time-out or a broken
// link the stream is closed (the rest of a late or endless reply goes with it) and the next command connects
// again, so a controller that was restarted is reached without reopening the device.

#include <memory>

#include "byte_stream.h"
#include "clock.h"
#include "link.h"
#include "reply_framer.h"

namespace kelvane::driver {

class StreamLink : public Link {
 public:
  // How long VexaFlush and the flush after a lone control character may spend emptying the input.
  static constexpr std::chrono::milliseconds kFlushBudget{500};

  explicit StreamLink(std::unique_ptr<ByteStream> stream, const Clock& clock = steadyClock());
  bool connect() override;
  void disconnect() override;
  LinkReply exchange(std::string_view command, std::chrono::milliseconds timeout) override;
  bool sendAlone(std::string_view command) override;
  void discardPending() override;
  std::string error() const override { return m_error; }

 private:
  enum class Drain { Quiet, Closed, Flooded };
  enum class Attempt { Done, Retry };
  // Reads and throws away what has arrived until the input is quiet (or the deadline passes).
  Drain drain(Clock::TimePoint deadline);
  Attempt attempt(std::string_view command, Clock::TimePoint deadline, std::chrono::milliseconds timeout,
                  bool mayRetry, LinkReply& reply);
  LinkReply lost(const std::string& why);

  std::unique_ptr<ByteStream> m_stream;
  const Clock& m_clock;
  ReplyFramer m_framer;
  std::string m_error;
  std::vector<char> m_buffer;
};

}  // namespace kelvane::driver
