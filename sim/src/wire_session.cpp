/*
 * Turns a raw byte stream from a host into command lines and builds the reply stream it reads
 * back. feed gathers bytes until CR, and finishLine runs the line through m_execute. answer writes
 * each reply line plus CR, then either ACK or BEL, "ERRnnn" and CR, and takeOutput drains that
 * text. A few control bytes skip the line buffer and act the moment they arrive.
 */
#include "kelvane/sim/wire_session.h"

#include <cstdio>
#include <utility>

#include "errors.h"

namespace kelvane::sim {

namespace {

// These control bytes act alone as they arrive, without waiting for CR and without touching the
// partly typed line.
bool actsAtOnce(char c) {
  return c == 1 || c == 4 || c == 6 || c == 11 || c == 16 || c == 24;
}

}  // namespace

std::string WireSession::errorText(int code) {
  char text[16];
  // The modulo keeps the code to three digits: 7 gives ERR007, 1234 gives ERR234.
  std::snprintf(text, sizeof text, "ERR%03d", code % 1000);
  return text;
}

void WireSession::feed(std::string_view bytes) {
  for (const char c : bytes) {
    if (c == kCr) {
      finishLine();
    } else if (c == '\n') {
      // CR LF from terminal programs: the LF carries nothing
    } else if (actsAtOnce(c)) {
      // Byte 24 discards replies not yet taken and runs nothing, so it gets no reply of its own.
      if (c == 24) {
        m_output.clear();
        continue;
      }
      answer(m_execute(std::string_view(&c, 1)));
    } else if (m_line.size() < kMaxBufferedLine) {
      m_line.push_back(c);
    } else {
      // Excess bytes are dropped, but the flag makes the line answer with an error at CR instead
      // of running cut short.
      m_overflow = true;
    }
  }
}

void WireSession::finishLine() {
  if (m_overflow) {
    Reply r;
    r.error = error::kLineTooLong;
    answer(r);
  } else {
    answer(m_execute(m_line));
  }
  m_line.clear();
  m_overflow = false;
}

void WireSession::answer(const Reply& reply) {
  for (const std::string& line : reply.lines) {
    m_output += line;
    m_output += kCr;
  }
  if (reply.ok()) {
    m_output += kAck;
  } else {
    m_output += kBell;
    m_output += errorText(reply.error);
    m_output += kCr;
  }
}

std::string WireSession::takeOutput(std::size_t max) {
  // Asking for everything empties the buffer; otherwise the first max bytes go and the rest waits
  // for the next call.
  if (max >= m_output.size()) return std::exchange(m_output, {});
  std::string part = m_output.substr(0, max);
  m_output.erase(0, max);
  return part;
}

}  // namespace kelvane::sim
