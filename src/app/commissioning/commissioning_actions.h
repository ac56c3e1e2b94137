// The commissioning tests of the wizard's pages in the main window: the six-step, commutation size and
// resolver Continue actions, "Phase This Motor", "Calibrate DAC" and "Dac Bias Test". Reads the page entries
// from the panels, runs the UI-free cores and keeps their results in the motor's setup record.
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/commissioning/task_form_window.h"
#include "commissioning/commutation_work.h"
#include "commissioning/dac_bias_test.h"
#include "commissioning/task_form.h"
#include "wizard/motor_setup.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace kelvane::link {
class ControllerLink;
}
namespace kelvane::history {
class HistoryStore;
}

namespace kelvane::app {

class WizardPanels;

class CommissioningActions : public QObject {
  Q_OBJECT

 public:
  CommissioningActions(link::ControllerLink& link, wizard::MotorSetup& setup, WizardPanels* panels,
                       QLabel* titleLabel, QWidget* window);

  // The wizard's Continue actions (WizardHost).
  int continueSixStep(int16_t& page);
  int continueCommutationSize(int16_t& page);
  int continueResolverPhasing();

  // The page buttons.
  void phaseThisMotor();
  void calibrateDac();
  void toggleBiasTest();
  // The plot window's 180 degree phase shift correction for the current motor.
  void phaseShiftCorrection();

  // The I-variable list window shows the stored values again (set by the main window when it has one).
  std::function<void()> refreshIVariableList;
  // The offset calibration or the bias test ran: the offset page reads the controller again; the argument is
  // the calibration step size the page shows.
  std::function<void(const std::string& stepSize)> onOffsetChanged;
  // The session's history the tests that ran are kept in (none: not kept).
  history::HistoryStore* testHistory = nullptr;

  commissioning::TaskSession& session() { return m_session; }
  commissioning::CommutationWork& work() { return m_work; }
  QLineEdit* phaseMagnitude() const { return m_magTxt; }
  QLineEdit* phaseTime() const { return m_timeTxt; }

 private:
  void bindButtons();
  void addPhasingEntries();
  int motor() const;
  wizard::MotorSetupRecord& record();

  link::ControllerLink& m_link;
  wizard::MotorSetup& m_setup;
  WizardPanels* m_panels;
  QLabel* m_title;
  QtProgressWindow m_window;
  commissioning::TaskSession m_session;
  commissioning::CommutationWork m_work;
  commissioning::DacBiasTest m_biasTest;
  QLineEdit* m_magTxt = nullptr;
  QLineEdit* m_timeTxt = nullptr;
  QPushButton* m_biasButton = nullptr;
};

}  // namespace kelvane::app
