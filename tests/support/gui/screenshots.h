// Pictures of windows for a person to look at: with KELVANE_SHOTS=<folder> set, saveShot writes the window
// there as <name>.png; without it nothing is written.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QString>
#include <QWidget>

namespace kelvane::testing {

// The folder pictures go to, or "" when none were asked for.
inline QString shotFolder() {
  return qEnvironmentVariable("KELVANE_SHOTS");
}

inline void saveShot(QWidget* window, const QString& name) {
  const QString folder = shotFolder();
  if (folder.isEmpty() || window == nullptr) return;
  QDir().mkpath(folder);
  // A window shown a moment ago may not be laid out yet: the picture must show what the user would see.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  QCoreApplication::processEvents();
  window->grab().save(QDir(folder).filePath(name + ".png"));
}

}  // namespace kelvane::testing
