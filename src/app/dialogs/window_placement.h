#pragma once

class QWidget;

namespace kelvane::app {

// Sizes the window to its contents and puts it in the middle of the screen it will appear on.
void centerOnScreen(QWidget& window);

}  // namespace kelvane::app
