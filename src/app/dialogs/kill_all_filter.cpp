#include "app/dialogs/kill_all_filter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "link/controller_link.h"

namespace kelvane::app {

namespace {
constexpr const char* kObjectName = "KillAllFilter";

bool isCtrlK(const QKeyEvent& key) {
  const auto modifiers = key.modifiers() & ~Qt::KeypadModifier;
  return key.key() == Qt::Key_K && modifiers == Qt::ControlModifier;
}
}  // namespace

KillAllFilter::KillAllFilter(link::ControllerLink& link, QObject* parent) : QObject(parent), m_link(link) {
  setObjectName(kObjectName);
}

KillAllFilter* KillAllFilter::installed() {
  QCoreApplication* app = QCoreApplication::instance();
  return app ? app->findChild<KillAllFilter*>(kObjectName, Qt::FindDirectChildrenOnly) : nullptr;
}

KillAllFilter* KillAllFilter::install(link::ControllerLink& link) {
  if (KillAllFilter* existing = installed()) return existing;
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) return nullptr;
  auto* filter = new KillAllFilter(link, app);
  app->installEventFilter(filter);
  return filter;
}

bool KillAllFilter::eventFilter(QObject* watched, QEvent* event) {
  if (watched->property(kHandlesKillAllItself).toBool()) return QObject::eventFilter(watched, event);
  // A typed key reaches the window before its focused control: a control that takes Ctrl+K itself must get it
  // from there.
  if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
    const QWidget* focus = QApplication::focusWidget();
    if (focus != nullptr && focus->property(kHandlesKillAllItself).toBool())
      return QObject::eventFilter(watched, event);
  }
  if (event->type() == QEvent::ShortcutOverride) {
    // Claim the key so no shortcut of a window takes it; the key press then comes here.
    if (isCtrlK(*static_cast<QKeyEvent*>(event))) {
      event->accept();
      return true;
    }
  } else if (event->type() == QEvent::KeyPress) {
    // A key press travels up from the focused control to its parents, each delivery passing this filter:
    // consuming it here sends the kill exactly once.
    if (isCtrlK(*static_cast<QKeyEvent*>(event))) {
      if (m_link.isOpen()) {
        m_link.KillAll();
        ++m_killsSent;
      }
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace kelvane::app
