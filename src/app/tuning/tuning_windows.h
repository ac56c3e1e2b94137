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
namespace kelvane::commissioning {
class ResponseCalculations;
}

namespace kelvane::history {
class HistoryStore;
}

namespace kelvane::app {

class GatheredDataPlots;
class InteractiveTuningWindow;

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
  // The session's history: the automatic tunings and frequency responses that ran, the gain sets implemented
  // and the moves made are kept in it (the interactive window compares its runs from it).
  history::HistoryStore* testHistory = nullptr;

 private:
  // The interactive window keeps its moves in the history; the gains before the motor's first tuning stay
  // available there until the program ends.
  void bindHistory(InteractiveTuningWindow& window);

  link::ControllerLink& m_link;
  QWidget* m_window;
  std::unique_ptr<GatheredDataPlots> m_plots;
  std::unique_ptr<commissioning::ResponseCalculations> m_calculations;
};

}  // namespace kelvane::app
