#pragma once
// Small pieces the tuning windows share: the kill button bound to its toggle, and text conversions.

#include <QPushButton>
#include <QString>
#include <string>

#include "tuning/tuning_common.h"

namespace kelvane::app {

inline QString qs(const std::string& text) {
  return QString::fromStdString(text);
}
inline std::string ss(const QString& text) {
  return text.toStdString();
}

// A colour value of the windows' texts (0x00BBGGRR as the controller's tools write it) as a style sheet
// colour.
QString colourStyle(uint32_t value);

// The kill button: a press toggles the motor between killed and enabled; the caption and colour follow.
QPushButton* makeKillButton(QWidget* parent, link::ControllerLink& link, tuning::KillToggle& toggle);
void showKillState(QPushButton* button, const tuning::KillToggle& toggle);

}  // namespace kelvane::app
