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

namespace kelvane::app {

class GatheredDataPlots;

class TuningWindows : public QObject {
  Q_OBJECT
 public:
  TuningWindows(link::ControllerLink& link, QWidget* window);
  ~TuningWindows() override;

  // Binds the main menu's tuning entries ("mnuAutoTuning", "mnuInteractiveTuning") and the position loop
  // tuning page's buttons ("InteractiveTuningButton", "AutoTuningButton") found in the window, and enables
  // them.
  void attach();
  // "Interactive Position Loop Tuning..." and the wizard's Interactive Tuning button.
  void showInteractiveTuning();
  // "Auto Position Loop Tuning..." and the wizard's Auto-Tuning button.
  void showAutoTuning();
  GatheredDataPlots& plots();
  // Called when a tuning window closes after it tuned the motor (a move, written gains, an automatic tuning).
  std::function<void()> onTuned;

 private:
  link::ControllerLink& m_link;
  QWidget* m_window;
  std::unique_ptr<GatheredDataPlots> m_plots;
};

}  // namespace kelvane::app
