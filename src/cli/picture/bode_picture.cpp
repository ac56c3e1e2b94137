// The Bode plot of kelvane-cli, drawn by the program's own Bode view on the offscreen platform.
#include "cli/bode_picture.h"

#include "app/tuning/bode_view.h"
#include "cli/picture/offscreen_application.h"

namespace kelvane::cli {

namespace {
constexpr int kWidth = 1000;  // [px]
constexpr int kHeight = 800;  // [px]
}  // namespace

bool saveBodePicture(const tuning::BodeModel& model, const std::string& path, std::string& error) {
  const OffscreenApplication application;
  app::BodeView view;
  view.resize(kWidth, kHeight);
  view.show(model);
  if (!view.savePng(QString::fromStdString(path), kWidth, kHeight)) {
    error = "cannot write the picture " + path;
    return false;
  }
  return true;
}

}  // namespace kelvane::cli
