/*
 * Reads a command line through a single position in a string_view. Most readers skip blanks first
 * and compare letters upper-cased. The number readers restore the position when no digits follow,
 * so a caller can try another reading from the same place.
 */
#include "scanner.h"

namespace kelvane::sim {

namespace {

// Returns 0..15 for 0-9 and A-F in either case, and -1 for anything else.
int hexDigit(char c) {
  c = upper(c);
  if (isDigit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void Scanner::skipBlanks() {
  while (m_pos < m_text.size() && isBlank(m_text[m_pos])) ++m_pos;
}

// Consumes any trailing blanks as a side effect.
bool Scanner::atEnd() {
  skipBlanks();
  return m_pos >= m_text.size();
}

char Scanner::peek() {
  skipBlanks();
  return m_pos < m_text.size() ? upper(m_text[m_pos]) : '\0';
}

char Scanner::peekAt(std::size_t ahead) const {
  return m_pos + ahead < m_text.size() ? upper(m_text[m_pos + ahead]) : '\0';
}

bool Scanner::accept(char c) {
  skipBlanks();
  return acceptRaw(c);
}

bool Scanner::acceptRaw(char c) {
  if (m_pos < m_text.size() && upper(m_text[m_pos]) == c) {
    ++m_pos;
    return true;
  }
  return false;
}

bool Scanner::acceptWord(std::string_view word) {
  skipBlanks();
  // With no boundary test, acceptWord("END") also matches the front of "ENDIF", so callers must
  // try longer words first.
  if (m_text.size() - m_pos < word.size()) return false;
  for (std::size_t k = 0; k < word.size(); ++k) {
    if (upper(m_text[m_pos + k]) != word[k]) return false;
  }
  m_pos += word.size();
  return true;
}

bool Scanner::lookingAtDigit() {
  skipBlanks();
  const char c = peekAt(0);
  // '$' counts too, since number() and integer() both read "$" hexadecimal.
  return isDigit(c) || c == '$' || (c == '.' && isDigit(peekAt(1)));
}

// Accumulates digit by digit. "12.5" gives 1, then 12, then 12 + 5×0.1 = 12.5. "5." reads as 5 and
// consumes the dot, while a lone "." has no digits and restores the position.
std::optional<double> Scanner::number() {
  skipBlanks();
  if (peekAt(0) == '$') {
    const auto value = integer();
    if (!value) return std::nullopt;
    return static_cast<double>(*value);
  }
  const std::size_t start = m_pos;
  double value = 0.0;
  bool digits = false;
  while (m_pos < m_text.size() && isDigit(m_text[m_pos])) {
    value = value * 10.0 + (m_text[m_pos++] - '0');
    digits = true;
  }
  if (m_pos < m_text.size() && m_text[m_pos] == '.') {
    ++m_pos;
    double scale = 0.1;
    while (m_pos < m_text.size() && isDigit(m_text[m_pos])) {
      value += (m_text[m_pos++] - '0') * scale;
      scale *= 0.1;
      digits = true;
    }
  }
  if (!digits) {
    m_pos = start;
    return std::nullopt;
  }
  return value;
}

std::optional<long long> Scanner::integer() {
  skipBlanks();
  const std::size_t start = m_pos;
  long long value = 0;
  bool digits = false;
  // Once clamped, the value stays at 2^52 or below before each step, so value×16+15 cannot
  // overflow; "$FFFFFFFFFFFFFFFF" reads as 2^52.
  constexpr long long kLimit = 1LL << 52;  // beyond any address or index; keeps the arithmetic exact
  // A "$" with no hex digit after it fails, and the position returns to before the "$".
  if (acceptRaw('$')) {
    int d;
    while (m_pos < m_text.size() && (d = hexDigit(m_text[m_pos])) >= 0) {
      value = value * 16 + d;
      if (value > kLimit) value = kLimit;
      ++m_pos;
      digits = true;
    }
  } else {
    while (m_pos < m_text.size() && isDigit(m_text[m_pos])) {
      value = value * 10 + (m_text[m_pos++] - '0');
      if (value > kLimit) value = kLimit;
      digits = true;
    }
  }
  if (!digits) {
    m_pos = start;
    return std::nullopt;
  }
  return value;
}

// Trailing blanks are trimmed from the result, and the whole line counts as consumed.
std::string_view Scanner::rest() {
  skipBlanks();
  std::string_view r = m_text.substr(m_pos);
  m_pos = m_text.size();
  while (!r.empty() && isBlank(r.back())) r.remove_suffix(1);
  return r;
}

}  // namespace kelvane::sim
