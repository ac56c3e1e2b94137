#pragma once
// "Interactive Position Loop Tuning": the ten-gain grid (each field written when its edit is committed),
// step and parabolic moves with their plots, gantry pairs, the filter windows, the auto-tuned and original
// gain sets, and the kill button (tuning::InteractiveTuning holds the rules).

#include <QDialog>
#include <array>
#include <functional>

#include "commissioning/gathered_data_driver.h"
#include "tuning/interactive_tuning.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kelvane::app {

class GatheredDataPlots;

class InteractiveTuningWindow : public QDialog {
  Q_OBJECT
 public:
  InteractiveTuningWindow(link::ControllerLink& link, GatheredDataPlots& plots, QWidget* parent = nullptr);
  tuning::InteractiveTuning& core() { return m_core; }
  // Opened from the results window: both gain sets can be implemented, the exit button reads "&Go back...".
  void enableResultButtons(const tuning::GainColumn& recommended, const tuning::GainColumn& before);
  // Opened after the results window was closed: "Implement Original Gains" puts back the session's first set.
  void enableOriginalGains(const tuning::GainColumn& before);
  int run();
  // The window made a move or wrote gains while it was open (the wizard's tuning step was done).
  bool tuned() const { return m_tuned; }
  // "&Compare Runs..." (false) and "Compare with &before tuning" (true): set when the session's history is
  // bound; the buttons are disabled without it.
  std::function<void(bool beforeTuning)> compareRuns;
  void refresh() { render(); }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void activate();
  void readFields();
  void render();
  void move(bool parabolic);

  link::ControllerLink& m_link;
  commissioning::DriverGatherReader m_reader;
  tuning::InteractiveTuning m_core;
  bool m_tuned = false;
  std::array<QLabel*, tuning::kGridFields> m_labels{};
  std::array<QLineEdit*, tuning::kGridFields> m_grid{};
  QGroupBox* m_gainFrame = nullptr;
  QLineEdit* m_stepSize = nullptr;
  QLineEdit* m_stepTime = nullptr;
  QCheckBox* m_stepOneWay = nullptr;
  QCheckBox* m_showDac = nullptr;
  QLineEdit* m_moveSize = nullptr;
  QLineEdit* m_moveTime = nullptr;
  QCheckBox* m_paraOneWay = nullptr;
  std::array<QRadioButton*, 3> m_paraPlot{};
  QCheckBox* m_gantry = nullptr;
  QLineEdit* m_gantryMotor = nullptr;
  QPushButton* m_toggle = nullptr;
  QPushButton* m_original = nullptr;
  QPushButton* m_kill = nullptr;
  QPushButton* m_exit = nullptr;
  QPushButton* m_compare = nullptr;
  QPushButton* m_compareBefore = nullptr;
  QPushButton* m_step = nullptr;
  QPushButton* m_parabolic = nullptr;
};

}  // namespace kelvane::app
