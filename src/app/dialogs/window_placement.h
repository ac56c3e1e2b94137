#pragma once

class QWidget;

namespace kelvane::app {

enum class Fit { ToContents, KeepSize };

// Puts the window in the middle of the screen it will appear on; first sizes it to its contents unless told
// to keep its size (a main window sized by the user or by its own layout).
void centerOnScreen(QWidget& window, Fit fit = Fit::ToContents);

}  // namespace kelvane::app
