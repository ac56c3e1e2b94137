/*
 * Converts controller colour values to Qt style sheets and builds the kill button, whose click
 * handler presses the shared toggle and then redraws the caption and colour from it.
 */
#include "app/tuning/tuning_widgets.h"

namespace kelvane::app {

QString colourStyle(uint32_t value) {
  // The low byte is red, the next is green and the third is blue, and the top byte is ignored:
  // 0x0000FF00 gives rgb(0, 255, 0).
  const int red = static_cast<int>(value & 0xFF);
  const int green = static_cast<int>((value >> 8) & 0xFF);
  const int blue = static_cast<int>((value >> 16) & 0xFF);
  return QString("color: rgb(%1, %2, %3);").arg(red).arg(green).arg(blue);
}

void showKillState(QPushButton* button, const tuning::KillToggle& toggle) {
  button->setText(qs(toggle.caption()));
  button->setStyleSheet(colourStyle(toggle.colour()));
}

QPushButton* makeKillButton(QWidget* parent, link::ControllerLink& link, tuning::KillToggle& toggle) {
  auto* button = new QPushButton(parent);
  button->setObjectName("KillButton");
  showKillState(button, toggle);
  // Link and toggle are captured by reference, so both must outlive the button; the connection
  // ends when parent is destroyed.
  QObject::connect(button, &QPushButton::clicked, parent, [button, &link, &toggle] {
    toggle.press(link);
    showKillState(button, toggle);
  });
  return button;
}

}  // namespace kelvane::app
