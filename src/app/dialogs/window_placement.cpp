/*
 * Sizes the window to its contents unless told not to, then centres its frame on the screen's
 * available area; with no screen at all the window stays where it is.
 */
#include "app/dialogs/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace kelvane::app {

void centerOnScreen(QWidget& window, Fit fit) {
  if (fit == Fit::ToContents) window.adjustSize();
  QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  QRect frame = window.frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  window.move(frame.topLeft());
}

}  // namespace kelvane::app
