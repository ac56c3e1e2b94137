#pragma once
// One QApplication for the whole test program, and a way to act on a modal window once it is up (the code
// under test blocks in its own event loop until the window closes).

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace kelvane::app::testing {

inline QApplication& application() {
  static int argc = 1;
  static char name[] = "app_dialogs_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Runs action on the active modal window as soon as one shows (polls for up to about two seconds).
inline void whenModalShows(std::function<void(QWidget*)> action, int triesLeft = 200) {
  QTimer::singleShot(triesLeft == 200 ? 0 : 10, [action = std::move(action), triesLeft]() mutable {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal != nullptr && modal->isVisible()) {
      action(modal);
    } else if (triesLeft > 0) {
      whenModalShows(std::move(action), triesLeft - 1);
    }
  });
}

}  // namespace kelvane::app::testing
