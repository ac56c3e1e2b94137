// The one QApplication of a GUI test program, made on first use (offscreen under ctest).
#pragma once

#include <QApplication>

namespace kelvane::testing {

inline QApplication& guiApplication() {
  static int argc = 1;
  static char name[] = "kelvane_gui_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (app == nullptr) app = new QApplication(argc, argv);
  return *app;
}

}  // namespace kelvane::testing
