// The program's picture (splash, about window, the background beside the wizard pages).
#pragma once

#include <QPixmap>

namespace kelvane::app {

QPixmap programPicture();

}  // namespace kelvane::app
