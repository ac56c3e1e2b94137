#pragma once
// One QApplication for the test program, and a way to count the pixels of a colour in a rendered picture.

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QRect>

namespace kelvane::testing {

inline QApplication& plotApplication() {
  static int argc = 1;
  static char name[] = "plots_render_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Pixels within `tolerance` of colour in every channel.
inline int pixelsNear(const QImage& image, const QColor& colour, int tolerance = 40, QRect area = QRect()) {
  if (area.isNull()) area = image.rect();
  int count = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (std::abs(c.red() - colour.red()) <= tolerance &&
          std::abs(c.green() - colour.green()) <= tolerance &&
          std::abs(c.blue() - colour.blue()) <= tolerance) {
        ++count;
      }
    }
  }
  return count;
}

}  // namespace kelvane::testing
