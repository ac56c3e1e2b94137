#pragma once
// The program's own message window: an icon chosen by the style, the text, OK or Yes/No, and on request the
// "Do not show this message again" box. Modal, centred on the screen.

#include <QDialog>
#include <functional>

#include "link/message_look.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace kelvane::app {

class MessageWindow : public QDialog {
  Q_OBJECT
 public:
  MessageWindow(const QString& text, const QString& title, int style, QWidget* parent = nullptr);

  // Called at once whenever the don't-show box is clicked, with its new state.
  void setDontShowListener(std::function<void(bool)> listener) { m_dontShowListener = std::move(listener); }
  // Shows the window modally; returns 1 (OK), 6 (Yes) or 7 (No).
  int ask();
  int answerCode() const { return m_answer; }
  link::MessageIcon icon() const { return m_look.icon; }

  static QString iconResource(link::MessageIcon icon);

 private:
  void answerWith(int code);

  link::MessageLook m_look;
  int m_answer;
  std::function<void(bool)> m_dontShowListener;
};

}  // namespace kelvane::app
