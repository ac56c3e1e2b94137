#pragma once
// The byte protocol of a controller link, without any I/O: the host sends a command line ended by CR (LF is
// ignored); the controller answers each reply line ended by CR, then ACK; an error is BEL "ERRnnn" CR instead
// of the ACK. Control characters act at once, even in the middle of a line; Ctrl+X (24) empties the output
// not yet sent and answers nothing. A transport feeds received bytes in and takes output bytes as its line
// allows.

#include <functional>
#include <string>
#include <string_view>

#include "kelvane/sim/controller.h"

namespace kelvane::sim {

class WireSession {
 public:
  using Executor = std::function<Reply(std::string_view line)>;
  static constexpr char kAck = 0x06;
  static constexpr char kBell = 0x07;
  static constexpr char kCr = '\r';
  // Longer lines are refused with the line-length error; the excess is not buffered.
  static constexpr std::size_t kMaxBufferedLine = 4096;

  explicit WireSession(Executor executor) : m_execute(std::move(executor)) {}

  void feed(std::string_view bytes);
  // Up to max bytes of pending output, removed from the queue.
  std::string takeOutput(std::size_t max = std::string::npos);
  bool hasOutput() const { return !m_output.empty(); }
  // The pending output left in place, for a transport that may take only part of it (consumeOutput).
  std::string_view output() const { return m_output; }
  void consumeOutput(std::size_t n) { m_output.erase(0, n); }

  static std::string errorText(int code);  // "ERR003"

 private:
  void finishLine();
  void answer(const Reply& reply);

  Executor m_execute;
  std::string m_line;
  bool m_overflow = false;
  std::string m_output;
};

}  // namespace kelvane::sim
