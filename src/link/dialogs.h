#pragma once
// Every question the program asks the user goes through Dialogs, so the cores never touch a widget and tests
// answer the questions from a script (tests/support/scripted_dialogs.h). The Qt windows implement it in
// src/app/dialogs.

#include <optional>
#include <string>
#include <vector>

namespace kelvane::link {

// Style bits of ShowMessage (close to the platform message box numbers).
namespace style {
inline constexpr int kYesNo = 4;          // Yes and No instead of OK (with the question icon)
inline constexpr int kStop = 16;          // stop hand ("critical")
inline constexpr int kQuestion = 32;      // question mark
inline constexpr int kExclamation = 48;   // exclamation mark, only when the style is exactly 48
inline constexpr int kInformation = 64;   // information
inline constexpr int kHappy = 128;        // happy face
inline constexpr int kDontShowBox = 256;  // the "Do not show this message again" box
}  // namespace style

// Answer codes of ShowMessage.
namespace answer {
inline constexpr int kOk = 1;
inline constexpr int kYes = 6;
inline constexpr int kNo = 7;
}  // namespace answer

// Answers of the platform's standard boxes.
enum class StandardAnswer { Ok, Cancel, Yes, No };

enum class MouseCursor { Default, Arrow, Busy };

class Dialogs {
 public:
  virtual ~Dialogs() = default;

  // The program's own message window. Returns 1 (OK), 6 (Yes) or 7 (No). With style bit 256 the window shows
  // the "Do not show this message again" box; ticking it sets dontShowAgain().
  virtual int ShowMessage(const std::string& text, const std::string& title, int style) = 0;
  // A notice that stays up (on top, hourglass cursor) while work goes on; returns at once, already drawn.
  virtual void ShowBusyNotice(const std::string& title, const std::string& text) = 0;
  virtual void HideBusyNotice() = 0;
  // Three-way choice; an empty text keeps the window's design text. Beeps. Returns 1, 2 or 3.
  virtual int AskTroubleChoice(const std::string& title, const std::string& message,
                               const std::string& choice1, const std::string& choice2,
                               const std::string& choice3) = 0;

  // The platform's standard boxes, with a title.
  virtual void showStandardMessage(const std::string& title, const std::string& text) = 0;  // OK only
  virtual StandardAnswer askYesNo(const std::string& title, const std::string& text) = 0;
  virtual StandardAnswer askYesNoCancel(const std::string& title, const std::string& text) = 0;
  virtual StandardAnswer askOkCancel(const std::string& title, const std::string& text) = 0;
  // Save-file dialog; asks before overwriting an existing file. filter like "Backup files (*.dat)".
  // std::nullopt when the user cancels.
  virtual std::optional<std::string> askSaveFileName(const std::string& title, const std::string& filter,
                                                     const std::string& defaultName) = 0;
  // A list to choose one entry from (device selection and the like); the chosen index or nullopt.
  virtual std::optional<int> chooseFromList(const std::string& title, const std::string& prompt,
                                            const std::vector<std::string>& items) = 0;

  virtual MouseCursor cursor() const = 0;
  virtual void setCursor(MouseCursor cursor) = 0;
  virtual void beep() = 0;

  // The don't-show-again flag of the killed-motors notice: false at start-up, set by the message window's
  // box.
  bool dontShowAgain() const { return m_dontShowAgain; }
  void setDontShowAgain(bool on) { m_dontShowAgain = on; }

 private:
  bool m_dontShowAgain = false;
};

}  // namespace kelvane::link
