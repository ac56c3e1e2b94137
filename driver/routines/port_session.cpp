/*
 * A PortSession passes lines to one CommandPort and records the first line whose exchange failed
 * in m_failedLine. From then on, send, sendAll and number do nothing and report failure, so a
 * caller can send a whole series and check failed() once at the end. number reads its value from
 * the first reply line through leadingNumber.
 */
#include "port_session.h"

#include <cctype>
#include <charconv>
#include <cstdlib>

namespace kelvane::driver {

bool PortSession::send(std::string_view line) {
  if (failed()) return false;
  if (!m_port.exchange(line)) {
    m_failedLine = std::string(line);
    return false;
  }
  return true;
}

bool PortSession::sendAll(const std::vector<std::string>& lines) {
  for (const auto& line : lines)
    if (!send(line)) return false;
  return true;
}

std::optional<double> PortSession::number(std::string_view query) {
  if (failed()) return std::nullopt;
  const auto reply = m_port.exchange(query);
  if (!reply) {
    m_failedLine = std::string(query);
    return std::nullopt;
  }
  // An exchange that succeeds with no reply lines gives nothing, but it does not mark the session
  // failed.
  if (reply->empty()) return std::nullopt;
  return leadingNumber(reply->front());
}

std::optional<double> leadingNumber(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  // "name=value" replies (I9=3) carry the number after the sign.
  if (const auto eq = text.find('='); eq != std::string_view::npos && eq < 8) text.remove_prefix(eq + 1);
  // "$" starts a hexadecimal value, so "$1A" gives 26.
  if (!text.empty() && text.front() == '$') {
    long long value = 0;
    const auto* first = text.data() + 1;
    const auto [end, ec] = std::from_chars(first, text.data() + text.size(), value, 16);
    if (ec != std::errc() || end == first) return std::nullopt;
    return static_cast<double>(value);
  }
  // strtod needs a NUL-terminated string, so the view is copied first; it stops at the first
  // non-numeric character, so "12.5 cts" gives 12.5.
  const std::string copy(text);
  char* end = nullptr;
  const double value = std::strtod(copy.c_str(), &end);
  if (end == copy.c_str()) return std::nullopt;
  return value;
}

}  // namespace kelvane::driver
