#pragma once
// Reads one command line the way the controller does: case-insensitive, blanks optional between words
// ("Enaplc31" is "ENA PLC 31"), numbers in decimal or "$" + hexadecimal.

#include <cstddef>
#include <optional>
#include <string_view>

namespace kelvane::sim {

class Scanner {
 public:
  explicit Scanner(std::string_view text) : m_text(text) {}

  void skipBlanks();
  bool atEnd();                          // after blanks
  char peek();                           // next character after blanks, upper-case; '\0' at the end
  char peekAt(std::size_t ahead) const;  // character at position + ahead without skipping, upper-case
  bool accept(char c);                   // skips blanks first
  bool acceptRaw(char c);                // no blank skipping
  // Skips blanks, then matches the upper-case word case-insensitively at the position, with no boundary test.
  bool acceptWord(std::string_view word);
  bool lookingAtDigit();               // after blanks: a digit or '.' followed by a digit
  std::optional<double> number();      // unsigned decimal or $hex
  std::optional<long long> integer();  // unsigned decimal or $hex integer
  std::string_view rest();             // the rest of the line after blanks (and consumes it)

  std::size_t position() const { return m_pos; }
  void setPosition(std::size_t pos) { m_pos = pos; }
  std::string_view text() const { return m_text; }

 private:
  std::string_view m_text;
  std::size_t m_pos = 0;
};

inline bool isBlank(char c) {
  return c == ' ' || c == '\t';
}
inline char upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}
inline bool isDigit(char c) {
  return c >= '0' && c <= '9';
}
inline bool isLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace kelvane::sim
