#pragma once
// Cuts the controller's byte stream into replies. A reply is zero or more lines, each ended by CR, closed by
// ACK (0x06); a refused command is closed instead by BEL (0x07) "ERRnnn" CR. The class does no I/O, so every
// way the bytes can arrive (split anywhere, several replies in one read, noise on the line) is tested as
// data.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kelvane::driver {

struct FramedReply {
  std::vector<std::string> lines;
  int error = 0;           // 0 = accepted; the controller's ERR number otherwise (1000 when unreadable)
  bool truncated = false;  // a line or the whole reply was longer than the framer keeps
};

class ReplyFramer {
 public:
  static constexpr std::size_t kDefaultMaxLine = 4096;  // [characters]
  static constexpr std::size_t kDefaultMaxReply =
      64 * 1024 * 1024;  // [characters], a whole gather upload fits

  explicit ReplyFramer(std::size_t maxLine = kDefaultMaxLine, std::size_t maxReply = kDefaultMaxReply);

  // Takes received bytes until the reply is complete. Returns how many were used: the bytes after the end of
  // the reply belong to whatever comes next and are left to the caller.
  std::size_t feed(std::string_view bytes);

  bool complete() const { return m_state == State::Complete; }
  // Some bytes of a reply have arrived (a partial line, or an error being read).
  bool started() const { return m_started; }

  // The complete reply; the framer is then ready for the next one.
  FramedReply take();
  void reset();

 private:
  enum class State { Lines, ErrorText, Complete };
  void endLine();
  void keep(char c);

  std::size_t m_maxLine;
  std::size_t m_maxReply;
  State m_state = State::Lines;
  bool m_started = false;
  std::size_t m_kept = 0;  // characters stored for this reply
  std::string m_line;
  std::string m_errorText;
  FramedReply m_reply;
};

}  // namespace kelvane::driver
