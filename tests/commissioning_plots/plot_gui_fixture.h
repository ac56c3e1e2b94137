#pragma once
// The plot tests' picture helpers: counting the pixels of a colour in a rendered picture.

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QRect>

#include "gui_application.h"
#include "screenshots.h"

namespace kelvane::testing {

// Pixels within `tolerance` of colour in every channel.
inline int pixelsNear(const QImage& picture, const QColor& colour, int tolerance = 40, QRect area = QRect()) {
  const QImage image = picture.convertToFormat(QImage::Format_RGB32);
  area = (area.isNull() ? image.rect() : area).intersected(image.rect());
  int count = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = area.left(); x <= area.right(); ++x) {
      const QRgb c = line[x];
      if (std::abs(qRed(c) - colour.red()) <= tolerance &&
          std::abs(qGreen(c) - colour.green()) <= tolerance &&
          std::abs(qBlue(c) - colour.blue()) <= tolerance) {
        ++count;
      }
    }
  }
  return count;
}

}  // namespace kelvane::testing
