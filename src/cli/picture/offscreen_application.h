#pragma once
// The Qt application kelvane-cli needs to draw a picture or write a report: on the offscreen platform, so
// nothing is shown and whatever display the shell has (or has not) does not matter. One per drawing.

#include <QApplication>

namespace kelvane::cli {

class OffscreenApplication {
 public:
  OffscreenApplication();

 private:
  int m_argc = 1;
  char m_name[12] = "kelvane-cli";
  char* m_argv[2] = {m_name, nullptr};
  QApplication m_application;
};

}  // namespace kelvane::cli
