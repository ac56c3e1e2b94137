#pragma once
// The commissioning and protection windows the main window reaches: the open loop test with its plot, the
// main window's invert button, the current protection step and the absolute encoder selection. Holds the
// program's one gathered-data record and plot window.

#include <QObject>
#include <QPointer>
#include <array>
#include <functional>
#include <memory>

#include "tuning/current_protection.h"

class QLabel;
class QPushButton;
class QWidget;

namespace kelvane::link {
class ControllerLink;
}
namespace kelvane::wizard {
class MotorSetup;
}

namespace kelvane::history {
class HistoryStore;
}

namespace kelvane::app {

class GatheredDataPlots;

class CommissioningWindows : public QObject {
  Q_OBJECT
 public:
  // panels: the wizard's page panels, whose cmdOLM, cmdInvDir and lblcomdcd this binds. window: the parent
  // of the windows.
  CommissioningWindows(link::ControllerLink& link, wizard::MotorSetup& setup, QWidget* panels,
                       QWidget* window);
  ~CommissioningWindows() override;

  GatheredDataPlots& plots();

  // cmdOLM: the open loop test window of the current motor, modal.
  void showOpenLoopTest();
  // The main window's cmdInvDir: inverts the commutation encoder's decode of the current motor.
  void invertCommutationDecode();
  // The current protection step of the current motor, modal; Cancel skips it.
  void showCurrentProtection();
  // The absolute encoder selection of the current motor, modal.
  void showAbsoluteEncoder();
  // Page 9: the slip gain estimate (after its notice) and the interactive slip gain and magnetizing current
  // tuning of the current motor, modal.
  void showSlipGainEstimate();
  void showSlipTuning();
  // The plot window's blinking warning stops (page change).
  void stopPlotWarning();

  // An encoder decode may have changed (the invert button, the open loop test's plot): the page reads it
  // again.
  std::function<void()> onDecodeChanged;
  // The session's history the tests that ran are kept in (none: not kept).
  history::HistoryStore* testHistory = nullptr;

 private:
  link::ControllerLink& m_link;
  wizard::MotorSetup& m_setup;
  QPointer<QWidget> m_window;
  QPointer<QLabel> m_commDecodeLabel;
  std::unique_ptr<GatheredDataPlots> m_plots;
  std::array<tuning::CurrentProtectionAnswers, 9> m_protectionAnswers{};  // by motor 1..8
  std::array<int16_t, 9> m_absoluteEncoderType{};                         // by motor 1..8
};

}  // namespace kelvane::app
