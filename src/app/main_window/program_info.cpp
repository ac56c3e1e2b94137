/*
 * Fills the program's version from the build's version macros, which default to 1.0.0 when the
 * build defines none, and adds the executable's modification date and folder.
 */
#include "app/main_window/program_info.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>

#ifndef KELVANE_VERSION_MAJOR
#define KELVANE_VERSION_MAJOR 1
#define KELVANE_VERSION_MINOR 0
#define KELVANE_VERSION_PATCH 0
#endif

namespace kelvane::app {

link::ProgramInfo currentProgramInfo() {
  link::ProgramInfo info;
  info.major = KELVANE_VERSION_MAJOR;
  info.minor = KELVANE_VERSION_MINOR;
  info.revision = KELVANE_VERSION_PATCH;
  const QFileInfo file(QCoreApplication::applicationFilePath());
  // The date part of the program file's modification time, as month/day/year.
  info.fileDate = file.lastModified().date().toString(QStringLiteral("M/d/yyyy")).toStdString();
  info.folder = QCoreApplication::applicationDirPath().toStdString();
  return info;
}

}  // namespace kelvane::app
