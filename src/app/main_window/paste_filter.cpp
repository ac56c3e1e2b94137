/*
 * Both ways of pasting, the paste keys and the context menu's Paste, end in pasteObeyingKeyRule,
 * which reads the clipboard, drops what the key rule would not let through and inserts the rest at
 * the cursor as typing would.
 */
#include "app/main_window/paste_filter.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <memory>

#include "app/main_window/key_policy.h"

namespace kelvane::app {

void pasteObeyingKeyRule(QLineEdit& edit) {
  if (edit.isReadOnly()) return;
  const std::u32string pasted = QGuiApplication::clipboard()->text().toStdU32String();
  const std::u32string kept = pastedTextReachingControls(pasted, false);
  // Nothing left after filtering inserts nothing, so a selection is not replaced by an empty
  // paste.
  if (!kept.empty()) edit.insert(QString::fromStdU32String(kept));
}

bool pasteKeyObeyingKeyRule(QLineEdit& edit, const QKeyEvent& key) {
  const bool paste = key.matches(QKeySequence::Paste) ||
                     (key.key() == Qt::Key_Insert && key.modifiers() == Qt::ShiftModifier);
  if (!paste) return false;
  pasteObeyingKeyRule(edit);
  return true;
}

void contextMenuObeyingKeyRule(QLineEdit& edit, const QContextMenuEvent& event) {
  std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
  for (QAction* action : menu->actions()) {
    if (action->objectName() != QLatin1String("edit-paste")) continue;
    // The action's own connections are cut, so the unfiltered paste no longer runs beside the
    // filtered one.
    QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
    QObject::connect(action, &QAction::triggered, &edit, [&edit] { pasteObeyingKeyRule(edit); });
  }
  // exec blocks until the menu closes; the unique_ptr then deletes the menu.
  menu->exec(event.globalPos());
}

}  // namespace kelvane::app
