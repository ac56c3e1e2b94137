#include "app/splash/single_instance.h"

#include <QDir>
#include <QStandardPaths>

namespace kelvane::app {

SingleInstance::SingleInstance(QString lockPath)
    : m_path(lockPath.isEmpty() ? defaultLockPath() : lockPath) {}

QString SingleInstance::defaultLockPath() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (folder.isEmpty()) folder = QDir::tempPath();
  return QDir(folder).filePath(QStringLiteral("kelvane.lock"));
}

bool SingleInstance::acquire() {
  m_lock = std::make_unique<QLockFile>(m_path);
  // Never expire a live copy's lock by age; a dead copy's lock is recognised by its process id.
  m_lock->setStaleLockTime(0);
  if (m_lock->tryLock(0)) return true;
  m_lock.reset();
  return false;
}

}  // namespace kelvane::app
