// The about window: the program picture and the version line; OK closes it.
#pragma once

#include <QDialog>

#include "link/connection_title.h"

namespace kelvane::app {

class AboutWindow : public QDialog {
  Q_OBJECT

 public:
  explicit AboutWindow(const link::ProgramInfo& program, QWidget* parent = nullptr);
};

}  // namespace kelvane::app
