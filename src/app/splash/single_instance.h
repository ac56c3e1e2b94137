// One running copy per user session: a lock file in the user's runtime folder, held while the program runs.
// A lock left by a copy that crashed is taken over (its process is gone).
#pragma once

#include <QLockFile>
#include <QString>
#include <memory>

namespace kelvane::app {

inline constexpr const char* kPreviousInstance = "A previous instance of Kelvane is already running.";

class SingleInstance {
 public:
  // lockPath empty: kelvane.lock in the user's runtime folder.
  explicit SingleInstance(QString lockPath = {});
  // True when this is the only running copy (the lock is now held until destruction).
  bool acquire();
  const QString& lockPath() const { return m_path; }

  static QString defaultLockPath();

 private:
  QString m_path;
  std::unique_ptr<QLockFile> m_lock;
};

}  // namespace kelvane::app
