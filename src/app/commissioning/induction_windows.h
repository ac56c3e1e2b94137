#pragma once
// The induction motor windows of page 9: the slip gain estimate ("Induction Motor Tuning"), the interactive
// slip gain and magnetizing current tuning, the example plots, and the progress window of its two tasks.

#include <QDialog>
#include <functional>

#include "wizard/induction_slip_estimate.h"
#include "wizard/induction_tuning.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace kelvane::link {
class ControllerLink;
}

namespace kelvane::app {

class InductionEstimateForm : public QDialog {
  Q_OBJECT
 public:
  InductionEstimateForm(link::ControllerLink& link, int motor, int poles, QWidget* parent = nullptr);

 private:
  // Only "Close" writes the slip gain; Escape and the title bar dismiss the window and change nothing.
  void calculate();
  void closeWindow();

  wizard::SlipGainEstimate m_estimate;
  QLineEdit* m_fields[4] = {};
  QLineEdit* m_slipGain = nullptr;
};

// "Example Plots": the three pictures of the velocity curve for a well-tuned, a low and a high slip gain.
class ExamplePlotsForm : public QDialog {
  Q_OBJECT
 public:
  explicit ExamplePlotsForm(QWidget* parent = nullptr);
  void show(int index);  // 0..2
  int index() const { return m_index; }

 private:
  int m_index = 0;
  QLabel* m_picture = nullptr;
  QLabel* m_caption = nullptr;
};

class InductionTuningForm : public QDialog, private wizard::InductionMoveHost {
  Q_OBJECT
 public:
  // uploadAndPlot: the gathered-data upload and slip gain plot of the program. fileName: the velocity file.
  InductionTuningForm(link::ControllerLink& link, int motor, wizard::MotorSetupRecord& record,
                      std::function<std::optional<std::vector<double>>(int)> uploadAndPlot,
                      const std::string& fileName, QWidget* parent = nullptr);

  wizard::InductionTuning& tuning() { return m_tuning; }
  void doOpenLoopMove();
  void showExamples();

 protected:
  void done(int result) override;

 private:
  void showProgress(int16_t taskCode, const std::string& caption, int intervalMs) override;
  std::optional<std::vector<double>> uploadAndPlot(int magnitudePercent) override;

  link::ControllerLink& m_link;
  std::function<std::optional<std::vector<double>>(int)> m_uploadAndPlot;
  wizard::InductionTuning m_tuning;
  QLineEdit* m_magnitude = nullptr;
  QLineEdit* m_time = nullptr;
  QLineEdit* m_slipGain = nullptr;
  QLineEdit* m_magnetizing = nullptr;
};

}  // namespace kelvane::app
