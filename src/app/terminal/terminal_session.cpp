#include "app/terminal/terminal_session.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace kelvane::app {

bool isTerminalControlCharacter(char character) {
  switch (character) {
    case 1:   // Ctrl+A
    case 4:   // Ctrl+D
    case 6:   // Ctrl+F
    case 11:  // Ctrl+K
    case 16:  // Ctrl+P
      return true;
    default:
      return false;
  }
}

namespace {
bool containsNoCase(std::string_view text, std::string_view part) {
  const auto found = std::search(text.begin(), text.end(), part.begin(), part.end(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
  return found != text.end();
}
}  // namespace

void TerminalSession::cap() {
  // The box keeps the newest text: a text at the cap loses its oldest characters. A single huge append can
  // leave more than one cut's worth, so cut until the text is under the cap.
  while (m_text.size() >= kTerminalCap) m_text.erase(0, std::min(kTerminalDropped, m_text.size()));
}

void TerminalSession::AppendTerminalText(std::string_view text) {
  std::string added = "\r";
  added += text;
  cap();
  for (const char c : added) {
    m_text += c;
    if (c == '\r') m_text += '\n';
  }
}

void TerminalSession::clear() {
  m_text.clear();
  AppendTerminalText(kTerminalCleared);
}

void TerminalSession::showNotConnected() {
  m_text.clear();
  AppendTerminalText(kSelectCommunications);
}

void TerminalSession::key(char character) {
  if (!m_link.isOpen()) {
    // Without a controller the box is only a notepad.
    if (character == kBackspace) {
      if (!m_text.empty() && m_text.back() != '\n') m_text.pop_back();
    } else if (character == kEnter) {
      m_text += "\r\n";
    } else if (static_cast<unsigned char>(character) >= 32) {
      m_text += character;
    }
    return;
  }
  if (isTerminalControlCharacter(character)) {
    controlCharacter(character);
  } else if (character == kBackspace) {
    backspace();
  } else if (character == kEnter) {
    enter();
  } else if (static_cast<unsigned char>(character) >= 32) {
    // A new command starts on a line of its own, not glued to the end of the last reply or notice.
    if (m_line.empty() && !m_text.empty() && m_text.back() != '\n') m_text += "\r\n";
    m_line += character;
    ++m_position;
    m_text += character;
  }
}

void TerminalSession::controlCharacter(char character) {
  m_link.SendCommand(std::string(1, character));
  AppendTerminalText("");
  AppendTerminalText(std::string("^") + static_cast<char>(character + 64));
  AppendTerminalText("");
}

void TerminalSession::backspace() {
  if (m_position > 1) {
    --m_position;
    m_line.resize(static_cast<std::size_t>(m_position - 1));
    // The typed character goes from the box too (it is the last one there unless a reply came between).
    if (!m_text.empty() && m_text.back() != '\n') m_text.pop_back();
  } else {
    m_line.clear();
    m_position = 1;
  }
}

void TerminalSession::enter() {
  if (containsNoCase(m_line, "sav")) {
    libraryCommand(kPleaseWaitSave, kSaveCompleted, true);
  } else if (m_line.find("$$$") != std::string::npos) {
    libraryCommand(kPleaseWaitReset, kResetCompleted, false);
  } else {
    sendLine();
  }
  m_line.clear();
  m_position = 1;
}

void TerminalSession::libraryCommand(const char* pleaseWait, const char* completed, bool save) {
  link::Dialogs& dialogs = m_link.dialogs();
  dialogs.setCursor(link::MouseCursor::Busy);
  AppendTerminalText("");
  AppendTerminalText(pleaseWait);
  link::DriverApi& driver = m_link.driver();
  const int32_t device = m_link.DeviceNumber();
  const int32_t result =
      save ? driver.VexaSave(device, m_line.c_str()) : driver.VexaReset(device, m_line.c_str());
  if (result != 0) AppendTerminalText(completed);
  dialogs.setCursor(link::MouseCursor::Default);
}

void TerminalSession::sendLine() {
  link::DriverApi& driver = m_link.driver();
  const int32_t device = m_link.DeviceNumber();
  // Nobody else's command may come between the line and its reply lines.
  driver.LockVexa(device);
  driver.VexaSendLineA(device, m_line.c_str());
  AppendTerminalText("");
  std::array<char, kTerminalLineCapacity> reply{};
  while (driver.VexaGetLineA(device, reply.data(), static_cast<int32_t>(reply.size())) > 0) {
    const std::string line(reply.data());
    if (!line.empty()) AppendTerminalText(line);
  }
  driver.ReleaseVexa(device);
}

}  // namespace kelvane::app
