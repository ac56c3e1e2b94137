#pragma once
// The low-pass and the notch filter windows: the design fields, the proposed and actual coefficient columns,
// calculate, implement, remove, and the kill button (tuning::FilterSetup holds the rules).

#include <QDialog>
#include <array>

#include "tuning/filter_setup.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QCheckBox;

namespace kelvane::app {

class FilterWindow : public QDialog {
  Q_OBJECT
 public:
  FilterWindow(link::ControllerLink& link, tuning::FilterKind kind, QWidget* parent = nullptr);
  tuning::FilterSetup& core() { return m_core; }
  // Shown modally after its activation.
  int run();
  // The design frequency field starts with this value [Hz] (a resonance the auto-tuning found).
  void presetFrequency(double hz);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void activate();
  void readFields();
  void render();
  void calculate(bool implement);

  link::ControllerLink& m_link;
  tuning::FilterSetup m_core;
  std::array<QLabel*, tuning::kFilterRows> m_rowLabels{};
  std::array<QLineEdit*, tuning::kFilterRows> m_proposed{};
  std::array<QLineEdit*, tuning::kFilterRows> m_actual{};
  QPushButton* m_calculate = nullptr;
  QPushButton* m_implement = nullptr;
  QPushButton* m_kill = nullptr;
  QLineEdit* m_frequency = nullptr;
  QRadioButton* m_firstOrder = nullptr;
  QRadioButton* m_secondOrder = nullptr;
  QCheckBox* m_autoFrequencies = nullptr;
  std::array<QLineEdit*, 4> m_notchFields{};
};

}  // namespace kelvane::app
