// The tuning windows, offscreen, on the simulated controller: the interactive window's step with its plot
// and statistics, the auto-tuning window during and after a run, the results window and both filter windows.
// With KELVANE_SHOTS=<folder> each window is saved there as a PNG to look at.

#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <algorithm>

#include "../tuning/sim_driver_fixture.h"
#include "app/plot/gathered_data_plots.h"
#include "app/plot/plot_form.h"
#include "app/tuning/auto_tuning_window.h"
#include "app/tuning/filter_window.h"
#include "app/tuning/interactive_tuning_window.h"
#include "app/tuning/run_comparison_window.h"
#include "app/tuning/tuning_results_window.h"
#include "commissioning/gathered_data_driver.h"
#include "gui_application.h"
#include "history/history_store.h"
#include "tuning/move_runs.h"

namespace kelvane::testing {
namespace {

void saveShot(QWidget* window, const QString& name) {
  const QString folder = qEnvironmentVariable("KELVANE_SHOTS");
  if (folder.isEmpty() || window == nullptr) return;
  QDir().mkpath(folder);
  window->grab().save(QDir(folder).filePath(name + ".png"));
}

// Follows whether a window is blocked by a modal window.
class BlockedWatch : public QObject {
 public:
  bool blocked = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::WindowBlocked) blocked = true;
    if (event->type() == QEvent::WindowUnblocked) blocked = false;
    return QObject::eventFilter(watched, event);
  }
};

class TuningWindowsGui : public SimDriverTest {
 protected:
  static void SetUpTestSuite() {
    SimDriverTest::SetUpTestSuite();
    guiApplication();
  }
};

TEST_F(TuningWindowsGui, InteractiveStepPlotsWithStatisticsAndGridWritesOnCommit) {
  open(kFactoryDevice, 1);
  app::GatheredDataPlots plots(link);
  app::InteractiveTuningWindow window(link, plots);
  window.show();
  QApplication::processEvents();
  auto grid = window.findChildren<QLineEdit*>("IvarText");
  ASSERT_EQ(grid.size(), 10);
  EXPECT_EQ(grid[0]->text(), "2000");

  // Typing a gain writes nothing until the edit is committed; then the one whole value goes.
  grid[0]->setFocus();
  grid[0]->selectAll();
  QTest::keyClicks(grid[0], "2400");
  EXPECT_EQ(query("I130"), 2000);
  QTest::keyClick(grid[0], Qt::Key_Return);
  EXPECT_EQ(query("I130"), 2400);
  QTest::keyClicks(grid[0], "x");  // the field takes digits only
  EXPECT_EQ(grid[0]->text(), "2400");
  // The offset field takes a sign; the one whole signed value goes.
  grid[6]->setFocus();
  grid[6]->selectAll();
  QTest::keyClicks(grid[6], "-50");
  QTest::keyClick(grid[6], Qt::Key_Return);
  EXPECT_EQ(query("I129"), -50);
  grid[6]->selectAll();
  QTest::keyClicks(grid[6], "0");
  QTest::keyClick(grid[6], Qt::Key_Return);
  EXPECT_EQ(query("I129"), 0);

  window.findChild<QPushButton*>("StepButton")->click();
  QApplication::processEvents();
  ASSERT_TRUE(plots.window().isVisible());
  const auto labels = plots.window().findChildren<QLabel*>();
  bool statistics = false;
  for (QLabel* label : labels) statistics |= label->text().contains("Rise time", Qt::CaseInsensitive);
  EXPECT_TRUE(statistics);
  saveShot(&window, "interactive_tuning");
  saveShot(&plots.window(), "interactive_step_plot");
  dialogs.expectAllAnswered();
}

// The plot of a step made in the running tuning window takes clicks (its filter box, its Close) while the
// tuning window stays open, as it does when the program opens both over the main window.
TEST_F(TuningWindowsGui, PlotTakesInputBesideTheRunningTuningWindow) {
  open(kFactoryDevice, 1);
  QWidget mainWindow;
  mainWindow.show();
  app::GatheredDataPlots plots(link, &mainWindow);
  app::InteractiveTuningWindow window(link, plots, &mainWindow);
  // A window that a modal window blocks gets WindowBlocked (and takes no input from the user until
  // WindowUnblocked); a test's synthetic click would reach it all the same, so the events are what is asked.
  BlockedWatch blocked;
  plots.window().installEventFilter(&blocked);
  bool plotShown = false, filterTicked = false, plotClosed = false, tuningStillOpen = false;
  bool plotBlocked = true;
  QTimer::singleShot(0, &window, [&] {
    window.findChild<QPushButton*>("StepButton")->click();
    QApplication::processEvents();
    plotShown = plots.window().isVisible();
    plotBlocked = blocked.blocked;
    auto* filter = plots.window().findChild<QCheckBox*>("FilterCButton");
    QTest::mouseClick(filter, Qt::LeftButton, {}, QPoint(8, filter->height() / 2));  // on its box
    filterTicked = filter->isChecked();
    QTest::mouseClick(plots.window().findChild<QPushButton*>("CloseButton"), Qt::LeftButton);
    plotClosed = !plots.window().isVisible();
    tuningStillOpen = window.isVisible();
    window.findChild<QPushButton*>("CancelButton")->click();
  });
  window.run();
  EXPECT_TRUE(plotShown);
  EXPECT_FALSE(plotBlocked) << "the running tuning window blocks the plot";
  EXPECT_TRUE(filterTicked);
  EXPECT_TRUE(plotClosed);
  EXPECT_TRUE(tuningStillOpen);
  dialogs.expectAllAnswered();
}

TEST_F(TuningWindowsGui, AutoTuningDuringAndAfterARunThenResults) {
  open(kInertiaDevice, 2);
  app::GatheredDataPlots plots(link);
  app::AutoTuningWindow window(link, plots);
  history::HistoryStore history;
  window.testHistory = &history;
  window.findChildren<QRadioButton*>("LoopTypeRButton")[0]->setChecked(true);
  window.findChild<QLineEdit*>("BWText")->setText("15");
  window.findChild<QLineEdit*>("DampingText")->setText("0.7");
  window.findChild<QLineEdit*>("MagnitudeText")->setText("1");
  window.findChild<QLineEdit*>("MaxTravelText")->setText("40000");
  window.core().fields().iterations = "3";
  window.show();
  bool shotDuring = false;
  window.core().onRunFinished = [&](int iteration, const tuning::RunOutcome&) {
    window.findChild<QPlainTextEdit*>("ProgressText")
        ->appendPlainText(QString("Iteration %1 done").arg(iteration));
    if (iteration == 2 && !shotDuring) {
      QApplication::processEvents();
      saveShot(&window, "auto_tuning_during_run");
      shotDuring = true;
    }
  };
  std::unique_ptr<app::TuningResultsWindow> results;
  window.showResults = [&](const tuning::RecommendedGains& gains) {
    tuning::GainColumn column;
    std::copy(gains.begin(), gains.end(), column.begin());
    results = std::make_unique<app::TuningResultsWindow>(link, column);
    results->core().setHistory(&history);
    results->verificationRequest = [&](const tuning::GainColumn& before) {
      return window.core().verificationRequest(before);
    };
  };
  window.findChild<QPushButton*>("BeginButton")->click();
  QApplication::processEvents();
  EXPECT_TRUE(shotDuring);
  EXPECT_EQ(window.findChild<QPushButton*>("BeginButton")->text(), "Recalculate Auto-Gains");
  saveShot(&window, "auto_tuning_after_run");
  ASSERT_NE(results, nullptr);
  // The run is kept for the motor with what the results window shows.
  ASSERT_EQ(history.motor(2).tests.size(), 1u);
  const history::TestRecord& tuned = history.motor(2).tests[0];
  EXPECT_TRUE(tuned.passed);
  EXPECT_EQ(history::figureValue(tuned.results, "Identified gain K"), window.core().plantGain());
  EXPECT_EQ(history::figureValue(tuned.results, "Recommended Ix30"),
            std::stod(results->findChildren<QLabel*>("NewGainLabel")[0]->text().toStdString()));
  results->findChild<QPushButton*>("ImplementNowButton")->click();
  results->show();
  QApplication::processEvents();
  const auto now = results->findChildren<QLabel*>("NowGainLabel");
  const auto recommended = results->findChildren<QLabel*>("NewGainLabel");
  EXPECT_EQ(now[0]->text(), recommended[0]->text());
  // The verification step ran at once: achieved beside design.
  const QString verification = results->findChild<QLabel*>("VerificationLabel")->text();
  EXPECT_TRUE(verification.contains("Overshoot")) << verification.toStdString();
  EXPECT_TRUE(verification.contains("The loop meets its design.")) << verification.toStdString();
  // The probe and the excitation chosen are in the window's progress.
  const QString progress = window.findChild<QPlainTextEdit*>("ProgressText")->toPlainText();
  EXPECT_TRUE(progress.contains("Excitation chosen")) << progress.toStdString();
  saveShot(results.get(), "auto_tuning_results");
  // The implemented set is kept in the session's history with its design and what the step achieved.
  const auto& sets = history.motor(2).gainSets;
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0].origin, tuning::gain_origin::kAutoTuning);
  EXPECT_EQ(sets[0].gains.at(30), recommended[0]->text().toStdString());
  EXPECT_EQ(history::figureValue(sets[0].design, "Bandwidth"), 15);
  EXPECT_TRUE(history::figureValue(sets[0].design, tuning::figure::kOvershoot));
  EXPECT_TRUE(history::figureValue(sets[0].achieved, tuning::figure::kOvershoot));
  dialogs.expectAllAnswered();
}

// Two steps of the interactive window with different gains, overlaid in "Compare Runs": each run a curve of
// its own named by its time and gains, the table holding each run's own statistics and the difference, the
// axes saying their units.
TEST_F(TuningWindowsGui, CompareRunsOverlaysTwoStepsWithTheirOwnFigures) {
  open(kFactoryDevice, 1);
  history::HistoryStore store;
  commissioning::DriverResponseCalculations calculations(link.driver());
  tuning::InteractiveTuning core(link, reader, data);
  core.plot = [](int32_t) {};
  core.setHistory(&store, &calculations);
  core.activate();
  core.step().oneDirection = true;
  core.doStep();
  const int64_t first = core.lastRun();
  tuning::GainColumn before;
  before[0] = "2000";
  core.commitGridField(0, "3600");
  store.addGainSet(1, {{}, "apply-gains", tuning::gainSetOf(before), {{30, "3600"}}, {}, {}});
  core.doStep();
  const int64_t second = core.lastRun();
  dialogs.expectAllAnswered();
  ASSERT_NE(first, 0);
  ASSERT_NE(second, first);

  app::RunComparisonWindow window(store, 1);
  // "Compare with before tuning": the step before the latest gain set and the latest step.
  ASSERT_TRUE(window.selectBeforeTuning(history::MoveKind::Step));
  window.resize(1200, 720);
  window.show();
  QApplication::processEvents();

  QCustomPlot* plot = window.chart().widget();
  ASSERT_EQ(plot->graphCount(), 3) << "the command and the two runs";
  const auto* runA = store.findMove(1, first);
  const auto* runB = store.findMove(1, second);
  EXPECT_EQ(plot->graph(1)->name().toStdString(), tuning::runLabel(*runA));
  EXPECT_EQ(plot->graph(2)->name().toStdString(), tuning::runLabel(*runB));
  EXPECT_NE(plot->graph(1)->pen().color(), plot->graph(2)->pen().color());
  // Each run drawn whole, from where it started.
  for (const auto& [g, run] : {std::pair{1, runA}, std::pair{2, runB}}) {
    bool found = false;
    const QCPRange range = plot->graph(g)->getValueRange(found);
    ASSERT_TRUE(found);
    const auto& actual = run->traces[1].values;
    const auto [lowest, highest] = std::minmax_element(actual.begin(), actual.end());
    EXPECT_NEAR(range.lower, *lowest - actual.front(), 0.5) << g;
    EXPECT_NEAR(range.upper, *highest - actual.front(), 0.5) << g;
    EXPECT_GT(range.upper, 900) << g;
  }
  EXPECT_EQ(window.chart().title(1), "Position (cts)");
  EXPECT_EQ(window.chart().timeAxisLabel(), "Time (ms)");

  QTableWidget* table = window.table();
  const auto figures = tuning::comparedFigures(history::MoveKind::Step);
  ASSERT_EQ(table->rowCount(), static_cast<int>(figures.size()));
  ASSERT_EQ(table->columnCount(), 3) << "two runs and their difference";
  for (int row = 0; row < table->rowCount(); ++row) {
    const std::string name = figures[static_cast<size_t>(row)];
    EXPECT_TRUE(table->verticalHeaderItem(row)->text().startsWith(QString::fromStdString(name)));
    const auto a = history::figureValue(runA->statistics, name);
    const auto b = history::figureValue(runB->statistics, name);
    auto cell = [&](int column) { return table->item(row, column)->text(); };
    EXPECT_EQ(cell(0), a ? QString::number(*a, 'g', 4) : "-") << name;
    EXPECT_EQ(cell(1), b ? QString::number(*b, 'g', 4) : "-") << name;
    if (a && b) {
      EXPECT_EQ(cell(2), QString::number(*b - *a, 'g', 4)) << name;
    }
  }
  EXPECT_TRUE(table->verticalHeaderItem(2)->text().contains("(%)")) << "the overshoot's unit";
  saveShot(&window, "compare_runs");
}

TEST_F(TuningWindowsGui, FilterWindowsCalculateImplementAndRemove) {
  open(kFactoryDevice, 1);
  app::FilterWindow lowPass(link, tuning::FilterKind::LowPass);
  lowPass.show();
  QApplication::processEvents();
  EXPECT_EQ(lowPass.windowTitle(), "Low Pass Filter Setup for Motor #1");
  lowPass.findChild<QPushButton*>("ImplementButton1")->click();
  EXPECT_NE(query("I138"), 0);
  EXPECT_FALSE(lowPass.findChild<QPushButton*>("ImplementButton1")->isEnabled());  // one filter at a time
  saveShot(&lowPass, "low_pass_filter");
  lowPass.findChild<QPushButton*>("RemoveLPButton")->click();
  EXPECT_EQ(query("I138"), 0);
  EXPECT_NEAR(query("I130"), 2000, 2);  // back up to the rounding of the filtered gain

  app::FilterWindow notch(link, tuning::FilterKind::Notch);
  notch.show();
  QApplication::processEvents();
  notch.findChild<QCheckBox*>("AutoFreqCButton")->setChecked(true);
  notch.findChild<QPushButton*>("ImplementButton0")->click();
  EXPECT_EQ(notch.findChild<QLineEdit*>("PoleFreqText")->text(), "72");
  saveShot(&notch, "notch_filter");
  dialogs.expectAllAnswered();
}

}  // namespace
}  // namespace kelvane::testing
