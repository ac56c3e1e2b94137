// The Terminal tab: the terminal box bound to TerminalSession, "&Communications", "Clear Terminal",
// "&Resume Tutor", and the position frame whose eight labels the poll timer refreshes while the tab is shown.
#pragma once

#include <QWidget>
#include <array>
#include <functional>

#include "app/terminal/terminal_session.h"
#include "wizard/status_monitor.h"

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace kelvane::app {

class TerminalPage : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kPollIntervalMs = 200;

  TerminalPage(link::ControllerLink& link, QWidget* parent = nullptr);

  // What the tab's other buttons do (the connection and the wizard live in the main window).
  void onCommunications(std::function<void()> action) { m_communications = std::move(action); }
  void onResumeTutor(std::function<void()> action) { m_resume = std::move(action); }

  // The tab is shown: with no controller the box says so; with one the positions are polled.
  void entered();
  void left();

  QPlainTextEdit* text() const { return m_text; }
  TerminalSession& session() { return m_session; }
  QTimer* pollTimer() const { return m_poll; }
  // One poll of the position frame, as the timer does it.
  void pollPositions();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void typed(const QString& characters);
  void render();
  QWidget* buildPositionFrame();

  link::ControllerLink& m_link;
  TerminalSession m_session;
  wizard::PositionFrame m_frame;
  QPlainTextEdit* m_text = nullptr;
  QGroupBox* m_positionBox = nullptr;
  QPushButton* m_showFollowingError = nullptr;
  std::array<QLabel*, 8> m_positions{};
  QTimer* m_poll = nullptr;
  bool m_polling = false;
  std::function<void()> m_communications;
  std::function<void()> m_resume;
};

}  // namespace kelvane::app
