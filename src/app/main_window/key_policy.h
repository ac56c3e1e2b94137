// Which typed characters reach the main window's controls. Off the Terminal tab the controls are numeric
// entries: only digits, backspace, "," and "." get through; other characters are dropped. Keys that type no
// character (Tab, arrows, Enter, function keys, Ctrl combinations such as Ctrl+K) are not typing and pass.
// Pasted text is typing too: it keeps only the characters that a key could have typed.
#pragma once

#include <string>

namespace kelvane::app {

// character: the first character the key types (0 when it types none).
inline bool keyReachesControls(char32_t character, bool terminalTab) {
  if (terminalTab) return true;
  if (character == 0 || character < 0x20 || character == 0x7F) return true;  // not a typed character
  if (character == '\b') return true;
  return (character >= '0' && character <= '9') || character == ',' || character == '.';
}

// The part of a pasted text that reaches the controls: each character as if typed, line breaks and other
// control characters dropped (they would end or split the entry).
inline std::u32string pastedTextReachingControls(const std::u32string& text, bool terminalTab) {
  if (terminalTab) return text;
  std::u32string kept;
  for (const char32_t character : text) {
    if (character >= 0x20 && character != 0x7F && keyReachesControls(character, false)) kept += character;
  }
  return kept;
}

}  // namespace kelvane::app
