#pragma once
// "Data Gathering Plot": the chart of a gathered-data plot with the panel of its test (step statistics,
// parabolic advice, open-loop question and remedies), the blinking warning, and saving as PNG and CSV.
// What it shows comes whole from a commissioning::PlotModel; the window only binds it to widgets.

#include <QDialog>
#include <array>
#include <functional>

#include "app/plot/chart_adapter.h"
#include "commissioning/gathered_data.h"
#include "commissioning/plot_model.h"
#include "commissioning/plot_window_actions.h"
#include "commissioning/step_statistics.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTimer;
class QFrame;

namespace kelvane::link {
class Dialogs;
}

namespace kelvane::app {

class PlotForm : public QDialog {
  Q_OBJECT
 public:
  explicit PlotForm(link::Dialogs& dialogs, QWidget* parent = nullptr);
  ~PlotForm() override;

  // Overwrites titles, series, labels and panels with the model; starts the warning when it asks for it.
  void showModel(const commissioning::PlotModel& model);
  // The gathered data behind the plot, for the time column of the CSV file (must outlive the window's use of
  // it; may be null).
  void setGatheredData(const commissioning::GatheredData* data) { m_data = data; }

  ChartAdapter& chart() { return m_chart; }
  // "Filter the Plot Data", kept for the users of the step plot.
  bool filterPlotData() const;

  // Operations behind the remedy buttons; a button without its operation stays disabled.
  void setInvertDirectionAction(std::function<void()> action);
  void setPhaseShiftAction(std::function<void()> action);
  void setAbortFinePhaseAction(std::function<void()> action);  // sets the caller's abort flag
  void setSeeExamplesAction(std::function<void()> action);

  // Writes the chart as PNG to pngPath and the plotted series beside it as CSV (same name, ".csv"), in the
  // units the axes state.
  // Shows an error and returns false when either file cannot be written.
  bool savePlot(const QString& pngPath);
  // The warning stops blinking and beeping (the wizard moved to another page).
  void stopWarning();

 protected:
  void hideEvent(QHideEvent* event) override;

 private:
  void buildPanels(QWidget* side);
  void startWarning();
  void onWarningTick();
  void beepFor(const commissioning::WarningBlinker::Step& step);
  void askAndSave();
  static void bindAction(QPushButton* button, std::function<void()>& slot, std::function<void()> action);

  link::Dialogs& m_dialogs;
  ChartAdapter m_chart;
  const commissioning::GatheredData* m_data = nullptr;
  commissioning::WarningBlinker m_blinker;
  commissioning::ChartModel m_shownChart;

  QLabel* m_legendLabel = nullptr;
  QLabel* m_warning = nullptr;
  QTimer* m_warningTimer = nullptr;
  QFrame* m_stepPanel = nullptr;
  std::array<QLabel*, commissioning::kStepStatisticCount> m_statLabels{};
  QCheckBox* m_filter = nullptr;
  QFrame* m_parabolicPanel = nullptr;
  QLabel* m_parabolicText = nullptr;
  QFrame* m_openLoopPanel = nullptr;
  QLabel* m_openLoopText = nullptr;
  QFrame* m_openLoop2Panel = nullptr;
  QFrame* m_plotPanel = nullptr;
  QFrame* m_vdqPanel = nullptr;
  QFrame* m_indPanel = nullptr;
  QPushButton* m_invertButton = nullptr;
  QPushButton* m_compensateButton = nullptr;
  QPushButton* m_abortButton = nullptr;
  QPushButton* m_examplesButton = nullptr;
  std::function<void()> m_invert, m_phaseShift, m_abort, m_examples;
};

}  // namespace kelvane::app
