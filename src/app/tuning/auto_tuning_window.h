#pragma once
// "PID Auto-Tuning": amplifier type, performance goals, integral action and the excitation settings, the
// advanced settings window, and the runs whose result the results window shows (tuning::AutoTuning holds the
// rules).

#include <QDialog>
#include <array>
#include <functional>

#include "commissioning/gathered_data_driver.h"
#include "tuning/auto_tuning.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QPlainTextEdit;

namespace kelvane::history {
class HistoryStore;
}

namespace kelvane::app {

class GatheredDataPlots;

// "Advanced Settings for Auto-Tuning": OK copies its values into the auto-tuning window's hidden copies.
class AdvancedTuningWindow : public QDialog {
  Q_OBJECT
 public:
  AdvancedTuningWindow(tuning::AutoTuneFields& fields, QWidget* parent = nullptr);

 private:
  tuning::AutoTuneFields& m_fields;
};

class AutoTuningWindow : public QDialog {
  Q_OBJECT
 public:
  AutoTuningWindow(link::ControllerLink& link, GatheredDataPlots& plots, QWidget* parent = nullptr);
  tuning::AutoTuning& core() { return m_core; }
  // Shows the results window (set by the owner; it opens the interactive window from there).
  std::function<void(const tuning::RecommendedGains&)> showResults;
  int run();
  // An automatic tuning ran to its results while the window was open.
  bool tuned() const { return m_tuned; }
  // The session's history each tuning that ran is kept in (none: not kept).
  history::HistoryStore* testHistory = nullptr;

 private:
  void readFields();
  void render();
  void runButton(bool again);
  void logRun(int iteration, const tuning::RunOutcome& outcome);

  link::ControllerLink& m_link;
  commissioning::DriverGatherReader m_reader;
  bool m_tuned = false;
  bool m_excited = false;          // an excitation ran since the last button
  bool m_resultsRecorded = false;  // the results of the last button were kept
  tuning::AutoTuning m_core;
  std::array<QRadioButton*, 2> m_loopType{};
  QLineEdit* m_bandwidth = nullptr;
  QLineEdit* m_damping = nullptr;
  QCheckBox* m_autoBw = nullptr;
  QCheckBox* m_autoSample = nullptr;
  QCheckBox* m_autoLp = nullptr;
  QCheckBox* m_vff = nullptr;
  QCheckBox* m_aff = nullptr;
  std::array<QRadioButton*, 3> m_integral{};
  QLineEdit* m_magnitude = nullptr;
  QLineEdit* m_dwell = nullptr;
  QLineEdit* m_minTravel = nullptr;
  QLineEdit* m_maxTravel = nullptr;
  QCheckBox* m_gantry = nullptr;
  QLineEdit* m_gantryMotor = nullptr;
  QPushButton* m_begin = nullptr;
  QPushButton* m_again = nullptr;
  QPushButton* m_exit = nullptr;
  QPlainTextEdit* m_progress = nullptr;
};

}  // namespace kelvane::app
