// Pasting into the main window's entries off the Terminal tab: Ctrl+V (or Shift+Insert) and the entry's
// context menu paste only the characters the key rule lets through, as if they had been typed.
#pragma once

class QContextMenuEvent;
class QKeyEvent;
class QLineEdit;

namespace kelvane::app {

// Handles a paste key on edit; true when the key was a paste (then it is done and must go no further).
bool pasteKeyObeyingKeyRule(QLineEdit& edit, const QKeyEvent& key);
// Shows edit's own context menu with its Paste bound to the filtered paste.
void contextMenuObeyingKeyRule(QLineEdit& edit, const QContextMenuEvent& event);
// Inserts the clipboard's text as typing would.
void pasteObeyingKeyRule(QLineEdit& edit);

}  // namespace kelvane::app
