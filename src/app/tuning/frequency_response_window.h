#pragma once
// The frequency-response window: the sweep's settings, Measure and Stop, the kill button, the Bode view with
// its marked peaks, "Set a notch here" (the notch window opened on the chosen peak), and saving the plot as
// PNG and the measurement as CSV. tuning::FrequencyResponseRun and tuning::BodeModel hold the rules.

#include <QDialog>
#include <functional>
#include <optional>

#include "commissioning/gathered_data_driver.h"
#include "tuning/bode_model.h"
#include "tuning/frequency_response_run.h"
#include "tuning/tuning_common.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kelvane::history {
class HistoryStore;
}

namespace kelvane::app {

class BodeView;

class FrequencyResponseWindow : public QDialog {
  Q_OBJECT
 public:
  FrequencyResponseWindow(link::ControllerLink& link, QWidget* parent = nullptr);
  int run();
  // Runs one measurement with the fields as they stand (the Measure button).
  void measure();
  // Opens the notch window on the chosen marked peak; the program's own notch window unless replaced.
  std::function<void(const std::string& resonanceHz)> openNotchWindow;
  // The session's history each measurement that ran is kept in (none: not kept).
  history::HistoryStore* testHistory = nullptr;
  BodeView* view() const { return m_view; }
  const std::optional<tuning::BodeModel>& model() const { return m_model; }

 private:
  void showModel();
  void setNotch();
  void save(bool picture);
  void setRunning(bool running);

  link::ControllerLink& m_link;
  commissioning::DriverGatherReader m_reader;
  tuning::FrequencyResponseRun m_run;
  tuning::KillToggle m_kill;
  std::optional<tuning::BodeModel> m_model;
  QRadioButton* m_plant = nullptr;
  QRadioButton* m_closedLoop = nullptr;
  QLineEdit* m_start = nullptr;
  QLineEdit* m_end = nullptr;
  QLineEdit* m_travel = nullptr;
  QLineEdit* m_excitation = nullptr;
  QPushButton* m_measure = nullptr;
  QPushButton* m_stop = nullptr;
  QPushButton* m_killButton = nullptr;
  QComboBox* m_peaks = nullptr;
  QPushButton* m_notch = nullptr;
  QPushButton* m_savePng = nullptr;
  QPushButton* m_saveCsv = nullptr;
  QLabel* m_readout = nullptr;
  BodeView* m_view = nullptr;
};

}  // namespace kelvane::app
