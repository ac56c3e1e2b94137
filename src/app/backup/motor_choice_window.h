// "Specify Which Motors to Save": a box per motor; each time it comes up only the current motor is ticked.
#pragma once

#include <QDialog>
#include <array>
#include <optional>
#include <vector>

class QCheckBox;

namespace kelvane::app {

class MotorChoiceWindow : public QDialog {
  Q_OBJECT

 public:
  explicit MotorChoiceWindow(QWidget* parent = nullptr);
  // Shows the window (modal) with currentMotor ticked; the ticked motors, or nullopt for Cancel.
  std::optional<std::vector<int>> choose(int currentMotor);
  QCheckBox* box(int motor) const { return m_boxes.at(static_cast<std::size_t>(motor - 1)); }

 private:
  std::array<QCheckBox*, 8> m_boxes{};
};

}  // namespace kelvane::app
