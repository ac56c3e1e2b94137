// The Terminal tab's core, free of widgets: the text of the box with its cap, the line being typed, and what
// each key does (control characters sent alone and echoed as "^K", Backspace, Enter with its save, reset and
// plain paths). The tab's window shows text() and passes every typed character to key().
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "link/controller_link.h"

namespace kelvane::app {

inline constexpr std::size_t kTerminalCap = 16384;     // a text this long is cut before the next append
inline constexpr std::size_t kTerminalDropped = 4096;  // by its oldest characters
inline constexpr int kTerminalLineCapacity = 255;      // one reply line read back

inline constexpr const char* kTerminalCleared = "Terminal window cleared...";
inline constexpr const char* kSelectCommunications = "Select 'Communications' to talk to VEXA...";
inline constexpr const char* kPleaseWaitSave = "Please wait while VEXA saves your information.";
inline constexpr const char* kSaveCompleted = "Save Completed";
inline constexpr const char* kPleaseWaitReset = "Please wait while VEXA reset.";
inline constexpr const char* kResetCompleted = "Reset Completed";

// Keys the terminal tells apart (the character codes a keyboard types for them).
inline constexpr char kBackspace = 8;
inline constexpr char kEnter = 13;

class TerminalSession {
 public:
  explicit TerminalSession(link::ControllerLink& link) : m_link(link) {}

  // The box's text; lines end with CR LF as the controller's replies are shown.
  const std::string& text() const { return m_text; }
  // The characters typed since the last Enter.
  const std::string& line() const { return m_line; }
  // One more than the line's length.
  int position() const { return m_position; }

  // AppendTerminalText: a new line, then text (its CRs become line ends); an empty text starts a new line.
  void AppendTerminalText(std::string_view text);
  // One typed character (Enter = 13, Backspace = 8, control characters as their codes).
  void key(char character);
  // "Clear Terminal".
  void clear();
  // Entering the tab with no controller open.
  void showNotConnected();

 private:
  void cap();
  void controlCharacter(char character);
  void backspace();
  void enter();
  void libraryCommand(const char* pleaseWait, const char* completed, bool save);
  void sendLine();

  link::ControllerLink& m_link;
  std::string m_text;
  std::string m_line;
  int m_position = 1;
};

// True for the control characters that go to the controller alone: Ctrl+A, D, F, K and P.
bool isTerminalControlCharacter(char character);

}  // namespace kelvane::app
