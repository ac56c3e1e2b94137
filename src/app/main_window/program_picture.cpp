#include "app/main_window/program_picture.h"

#include <QColor>

// The resources live in a static library: name them here so the linker keeps them.
static void initProgramResources() {
  Q_INIT_RESOURCE(kelvane);
}

namespace kelvane::app {

QPixmap programPicture() {
  static const bool initialised = (initProgramResources(), true);
  (void)initialised;
  QPixmap picture(QStringLiteral(":/kelvane/kelvane.png"));
  if (picture.isNull()) {
    // Without the resource the windows still lay out: a plain panel of the picture's size.
    picture = QPixmap(520, 400);
    picture.fill(QColor(24, 48, 88));
  }
  return picture;
}

}  // namespace kelvane::app
