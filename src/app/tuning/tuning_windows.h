#pragma once
// The servo loop tuning windows of the program: interactive tuning, automatic tuning with its advanced
// settings and results, and the two filter windows. They share the program's gathered-data record and plot
// window.

#include <QObject>
#include <functional>
#include <memory>

class QWidget;

namespace kelvane::link {
class ControllerLink;
}

namespace kelvane::history {
class HistoryStore;
}

namespace kelvane::app {

class GatheredDataPlots;

class TuningWindows : public QObject {
  Q_OBJECT
 public:
  TuningWindows(link::ControllerLink& link, QWidget* window);
  ~TuningWindows() override;

  // Binds the main menu's tuning entries ("mnuAutoTuning", "mnuInteractiveTuning", "mnuFrequencyResponse")
  // and the position loop tuning page's buttons ("InteractiveTuningButton", "AutoTuningButton") found in the
  // window, and enables them.
  void attach();
  // "Interactive Position Loop Tuning..." and the wizard's Interactive Tuning button.
  void showInteractiveTuning();
  // "Auto Position Loop Tuning..." and the wizard's Auto-Tuning button.
  void showAutoTuning();
  // "Frequency Response...": the plant or closed loop of the current motor by a swept sine.
  void showFrequencyResponse();
  GatheredDataPlots& plots();
  // Called when a tuning window closes after it tuned the motor (a move, written gains, an automatic tuning).
  std::function<void()> onTuned;
  // The session's history the automatic tunings and frequency responses that ran are kept in.
  history::HistoryStore* testHistory = nullptr;

 private:
  link::ControllerLink& m_link;
  QWidget* m_window;
  std::unique_ptr<GatheredDataPlots> m_plots;
};

}  // namespace kelvane::app
