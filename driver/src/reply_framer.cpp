/*
 * Works as a byte-at-a-time state machine. In the Lines state, text builds the current line, CR
 * ends it, ACK completes the reply and BEL switches to ErrorText. There, up to 16 text characters
 * are collected until a CR completes the reply with the parsed ERR number. feed stops at
 * completion and reports the bytes it used, and take hands the reply over and resets the framer.
 * Storage is capped per line and per reply; the excess is dropped and flagged as truncated.
 */
#include "reply_framer.h"

#include <charconv>

namespace kelvane::driver {
namespace {
constexpr char kCr = '\r';
constexpr char kAck = '\x06';
constexpr char kBel = '\x07';

// Printable text and tabs are kept; line feeds, NULs and other noise on the line are not part of any reply.
bool isText(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u == '\t' || (u >= 0x20 && u != 0x7F);
}

constexpr int kUnreadable = 1000;  // LinkReply::kUnreadableError

int errorNumberOf(const std::string& text) {
  std::string_view digits = text;
  const auto start = digits.find_first_of("0123456789");
  // The text must start with "ERR", and its first digit may sit anywhere after that: "ERR003"
  // gives 3, while "ERR" alone gives 1000.
  if (digits.substr(0, 3) != "ERR" || start == std::string_view::npos) return kUnreadable;
  digits.remove_prefix(start);
  int number = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  // 0 and numbers of 1000 or more map to 1000, so a refusal never reads as the accepted value 0;
  // "ERR1234" gives 1000.
  if (ec != std::errc{} || number <= 0 || number >= kUnreadable) return kUnreadable;
  return number;
}
}  // namespace

ReplyFramer::ReplyFramer(std::size_t maxLine, std::size_t maxReply)
    : m_maxLine(maxLine), m_maxReply(maxReply) {}

std::size_t ReplyFramer::feed(std::string_view bytes) {
  std::size_t used = 0;
  while (used < bytes.size() && m_state != State::Complete) {
    const char c = bytes[used++];
    if (m_state == State::ErrorText) {
      if (c == kCr) {
        m_reply.error = errorNumberOf(m_errorText);
        m_state = State::Complete;
      } else if (isText(c) && m_errorText.size() < 16) {
        m_errorText.push_back(c);
      }
      continue;
    }
    if (c == kCr) {
      // A CR alone still ends a line, so an empty line becomes part of the reply.
      m_started = true;
      endLine();
    } else if (c == kAck) {
      // A line not yet ended by CR when the ACK comes is still part of the reply.
      if (!m_line.empty()) endLine();
      m_state = State::Complete;
    } else if (c == kBel) {
      m_started = true;
      // Text of the unfinished line before BEL is discarded; lines already ended stay in the
      // reply.
      m_line.clear();
      m_state = State::ErrorText;
    } else if (isText(c)) {
      m_started = true;
      keep(c);
    }
  }
  return used;
}

void ReplyFramer::keep(char c) {
  // Once a cap is reached, characters are dropped but the line still ends at the next CR.
  if (m_line.size() >= m_maxLine || m_kept >= m_maxReply) {
    m_reply.truncated = true;
    return;
  }
  m_line.push_back(c);
  ++m_kept;
}

void ReplyFramer::endLine() {
  // Each stored line also counts as sizeof(std::string) characters, so a flood of empty lines
  // exhausts maxReply as well.
  if (m_reply.lines.size() * sizeof(std::string) + m_kept > m_maxReply) {
    m_reply.truncated = true;
  } else {
    m_reply.lines.push_back(std::move(m_line));
  }
  m_line.clear();
}

FramedReply ReplyFramer::take() {
  FramedReply reply = std::move(m_reply);
  reset();
  return reply;
}

void ReplyFramer::reset() {
  m_state = State::Lines;
  m_started = false;
  m_kept = 0;
  m_line.clear();
  m_errorText.clear();
  m_reply = FramedReply{};
}

}  // namespace kelvane::driver
