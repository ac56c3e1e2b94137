#pragma once
// The Qt windows behind the Dialogs interface: the program's own message, busy and trouble windows, and the
// platform's standard boxes and file dialog.

#include <QPointer>
#include <QWidget>

#include "link/dialogs.h"

namespace kelvane::app {

class BusyNotice;

class QtDialogs : public link::Dialogs {
 public:
  // parent: the window the modal windows belong to (may be null: application-modal).
  explicit QtDialogs(QWidget* parent = nullptr);
  ~QtDialogs() override;

  void setParentWindow(QWidget* parent) { m_parent = parent; }

  int ShowMessage(const std::string& text, const std::string& title, int style) override;
  void ShowBusyNotice(const std::string& title, const std::string& text) override;
  void HideBusyNotice() override;
  int AskTroubleChoice(const std::string& title, const std::string& message, const std::string& choice1,
                       const std::string& choice2, const std::string& choice3) override;
  void showStandardMessage(const std::string& title, const std::string& text) override;
  link::StandardAnswer askYesNo(const std::string& title, const std::string& text) override;
  link::StandardAnswer askYesNoCancel(const std::string& title, const std::string& text) override;
  link::StandardAnswer askOkCancel(const std::string& title, const std::string& text) override;
  std::optional<std::string> askSaveFileName(const std::string& title, const std::string& filter,
                                             const std::string& defaultName) override;
  std::optional<int> chooseFromList(const std::string& title, const std::string& prompt,
                                    const std::vector<std::string>& items) override;
  link::MouseCursor cursor() const override { return m_cursor; }
  void setCursor(link::MouseCursor cursor) override;
  void beep() override;

  // The busy notice while it is up (for tests and for windows that must stay below it), else null.
  QWidget* busyNotice() const;

 private:
  QPointer<QWidget> m_parent;
  QPointer<BusyNotice> m_busy;
  link::MouseCursor m_cursor = link::MouseCursor::Default;
  int m_overrides = 0;  // override cursors this object has pushed
};

}  // namespace kelvane::app
