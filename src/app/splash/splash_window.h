// The first window: the program picture and version line, centred. It ends when its timer fires, when the
// picture is clicked, when a key is pressed or when its Start button is pressed; ending shows the main
// window.
#pragma once

#include <QWidget>
#include <functional>

#include "link/connection_title.h"

class QLabel;
class QPushButton;
class QTimer;

namespace kelvane::app {

class SplashWindow : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kShowTimeMs = 3000;

  SplashWindow(const link::ProgramInfo& program, std::function<void()> showMainWindow,
               QWidget* parent = nullptr);

  // Ends the splash (once): hourglass, pending events, the main window shown, timer stopped, splash closed.
  void finish();
  bool finished() const { return m_finished; }
  QPushButton* startButton() const { return m_start; }
  QTimer* timer() const { return m_timer; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<void()> m_showMainWindow;
  QLabel* m_picture;
  QLabel* m_version;
  QPushButton* m_start;
  QTimer* m_timer;
  bool m_finished = false;
};

}  // namespace kelvane::app
