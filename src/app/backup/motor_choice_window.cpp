/*
 * Builds a modal window of eight motor check boxes in two columns of four, with OK and Cancel.
 * Each call to choose ticks only the current motor, centers the window, runs it and returns the
 * ticked motors in increasing order, or nullopt when it was cancelled.
 */
#include "app/backup/motor_choice_window.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/dialogs/ok_cancel_buttons.h"
#include "app/dialogs/window_placement.h"

namespace kelvane::app {

MotorChoiceWindow::MotorChoiceWindow(QWidget* parent) : QDialog(parent) {
  setObjectName("MotorChoiceWindow");
  setWindowTitle(QStringLiteral("Specify Which Motors to Save"));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("I would like to save the I-variables for:"), this));
  auto* grid = new QGridLayout;
  for (int m = 1; m <= 8; ++m) {
    // The '&' makes the digit the box's keyboard mnemonic.
    auto* box = new QCheckBox(QString("Motor #&%1").arg(m), this);
    box->setObjectName(QString("MotorCheck%1").arg(m));
    // Motors 1–4 fill the left column and 5–8 the right; motor 6 goes to row 1, column 1.
    grid->addWidget(box, (m - 1) % 4, (m - 1) / 4);
    m_boxes[static_cast<std::size_t>(m - 1)] = box;
  }
  layout->addLayout(grid);
  auto* buttons = okCancelButtons(this);
  layout->addWidget(buttons);
  // The window keeps the layout's size and cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

std::optional<std::vector<int>> MotorChoiceWindow::choose(int currentMotor) {
  // A currentMotor outside 1..8 leaves every box unticked.
  for (int m = 1; m <= 8; ++m) box(m)->setChecked(m == currentMotor);
  centerOnScreen(*this);
  if (exec() != QDialog::Accepted) return std::nullopt;
  std::vector<int> motors;
  // Walking the motors in order makes the list increasing, as MotorChoice promises.
  for (int m = 1; m <= 8; ++m)
    if (box(m)->isChecked()) motors.push_back(m);
  return motors;
}

}  // namespace kelvane::app
