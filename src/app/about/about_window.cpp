/*
 * Builds the modal About dialog from three widgets stacked vertically: the program picture, the
 * version line for the given program and an OK button that accepts the dialog. The fixed-size
 * layout makes the window exactly as large as its contents before it is centred on the screen.
 */
#include "app/about/about_window.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "app/dialogs/window_placement.h"
#include "app/main_window/program_picture.h"

namespace kelvane::app {

AboutWindow::AboutWindow(const link::ProgramInfo& program, QWidget* parent) : QDialog(parent) {
  // The object names let each widget be found by name, for example with findChild.
  setObjectName("frmAbout");
  setWindowTitle(QStringLiteral("About Kelvane"));
  setModal(true);

  auto* picture = new QLabel(this);
  picture->setObjectName("AboutPicture");
  picture->setPixmap(programPicture());
  auto* version = new QLabel(QString::fromStdString(link::versionLine(program)), this);
  version->setObjectName("VersionLabel");
  version->setAlignment(Qt::AlignCenter);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName("OKButton");
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(picture);
  layout->addWidget(version);
  layout->addWidget(buttons);
  // The window cannot be resized; its size follows the picture and the text.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // Centred on the screen, as every window of the program.
  centerOnScreen(*this);
}

}  // namespace kelvane::app
