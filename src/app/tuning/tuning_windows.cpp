/*
 * Opens each tuning window modally on demand from menu actions and page buttons found by object
 * name, building a fresh window on the stack for each run. The plot window and the response
 * calculations are created lazily on first need and then shared by all later windows. When
 * testHistory is set it is passed on to the windows, and interactive windows get their compare
 * callback and original gains from it. onTuned is called after an interactive or automatic window
 * closes reporting that it tuned.
 */
#include "app/tuning/tuning_windows.h"

#include <QAction>
#include <QPushButton>
#include <QWidget>

#include "app/plot/gathered_data_plots.h"
#include "app/tuning/auto_tuning_window.h"
#include "app/tuning/frequency_response_window.h"
#include "app/tuning/interactive_tuning_window.h"
#include "app/tuning/run_comparison_window.h"
#include "app/tuning/tuning_results_window.h"
#include "commissioning/gathered_data_driver.h"
#include "history/history_store.h"
#include "link/controller_link.h"
#include "link/dialogs.h"
#include "tuning/move_runs.h"
#include "tuning/tuning_texts.h"

namespace kelvane::app {

TuningWindows::TuningWindows(link::ControllerLink& link, QWidget* window)
    : QObject(window), m_link(link), m_window(window) {}

TuningWindows::~TuningWindows() = default;

void TuningWindows::attach() {
  // Without a window there is nothing to search, so nothing is bound.
  if (m_window == nullptr) return;
  // Entries not found are skipped; only the ones found are connected and enabled.
  auto bindAction = [this](const char* name, void (TuningWindows::*show)()) {
    auto* action = m_window->findChild<QAction*>(QString::fromLatin1(name));
    if (action == nullptr) return;
    connect(action, &QAction::triggered, this, [this, show] { (this->*show)(); });
    action->setEnabled(true);
  };
  bindAction("mnuAutoTuning", &TuningWindows::showAutoTuning);
  bindAction("mnuInteractiveTuning", &TuningWindows::showInteractiveTuning);
  bindAction("mnuFrequencyResponse", &TuningWindows::showFrequencyResponse);
  auto bindButton = [this](const char* name, void (TuningWindows::*show)()) {
    auto* button = m_window->findChild<QPushButton*>(QString::fromLatin1(name));
    if (button == nullptr) return;
    connect(button, &QPushButton::clicked, this, [this, show] { (this->*show)(); });
    button->setEnabled(true);
    button->setToolTip(QString());
  };
  bindButton("InteractiveTuningButton", &TuningWindows::showInteractiveTuning);
  bindButton("AutoTuningButton", &TuningWindows::showAutoTuning);
}

GatheredDataPlots& TuningWindows::plots() {
  // Created on first use with the main window as parent, then reused so every tuning window draws
  // into the same plot window.
  if (!m_plots) m_plots = std::make_unique<GatheredDataPlots>(m_link, m_window);
  return *m_plots;
}

void TuningWindows::bindHistory(InteractiveTuningWindow& window) {
  if (testHistory == nullptr) return;  // nothing kept: the compare buttons stay disabled
  history::HistoryStore& store = *testHistory;
  // Created once, on the first window bound to a history, and reused by later windows.
  if (!m_calculations)
    m_calculations = std::make_unique<commissioning::DriverResponseCalculations>(m_link.driver());
  window.core().setHistory(&store, m_calculations.get());
  const auto& original = store.motor(m_link.CurrentMotor()).originalGains;
  // The noted original gains of the current motor are offered only when the window was not opened
  // with result buttons, which already carry a before set.
  if (original && !window.core().resultButtonsEnabled())
    window.enableOriginalGains(tuning::columnOf(*original));
  // Captures window and store by reference, so it must not run after the window is gone; here the
  // window lives until its opener returns.
  window.compareRuns = [this, &window, &store](bool beforeTuning) {
    RunComparisonWindow comparison(store, m_link.CurrentMotor(), &window);
    if (beforeTuning) {
      // Step runs are tried first, and parabolic moves only when no step pair exists; with
      // neither, a notice is shown and no comparison opens.
      const bool found = comparison.selectBeforeTuning(history::MoveKind::Step) ||
                         comparison.selectBeforeTuning(history::MoveKind::Parabolic);
      if (!found) {
        m_link.dialogs().ShowMessage(tuning::texts::kNoRunToCompare, tuning::texts::kNotice,
                                     link::style::kInformation);
        return;
      }
    } else {
      // latestRuns picks the kind and the sequences to tick, and select shows them.
      const auto [kind, latest] = tuning::latestRuns(store, m_link.CurrentMotor());
      comparison.select(kind, latest);
    }
    comparison.run();
  };
  window.refresh();
}

void TuningWindows::showInteractiveTuning() {
  InteractiveTuningWindow window(m_link, plots(), m_window);
  bindHistory(window);
  window.run();
  // onTuned fires only after the window has closed and only when it reports that it tuned.
  if (window.tuned() && onTuned) onTuned();
}

void TuningWindows::showAutoTuning() {
  AutoTuningWindow window(m_link, plots(), m_window);
  window.testHistory = testHistory;
  // Called by the automatic window with its result; the results window runs modally inside this
  // call and lives only until it returns.
  window.showResults = [this, &window](const tuning::RecommendedGains& gains) {
    tuning::GainColumn column;
    std::copy(gains.begin(), gains.end(), column.begin());
    TuningResultsWindow results(m_link, column, &window);
    // Verification requests are built by the automatic window's core from the before set.
    results.verificationRequest = [&window](const tuning::GainColumn& before) {
      return window.core().verificationRequest(before);
    };
    if (testHistory != nullptr) {
      results.core().setHistory(testHistory);
      // The before set is noted as the motor's original gains when the results window opens, which
      // is what bindHistory later offers through enableOriginalGains.
      testHistory->noteOriginalGains(m_link.CurrentMotor(), tuning::gainSetOf(results.core().before()));
    }
    results.gotoInteractive = [this, &results](const tuning::GainColumn& recommended,
                                               const tuning::GainColumn& before) {
      // Parented to the results window; result buttons are enabled before bindHistory so the
      // original-gains button is not offered in this path.
      InteractiveTuningWindow interactive(m_link, plots(), &results);
      interactive.enableResultButtons(recommended, before);
      bindHistory(interactive);
      interactive.run();
    };
    results.run();
  };
  window.run();
  if (window.tuned() && onTuned) onTuned();
}

void TuningWindows::showFrequencyResponse() {
  // Receives the history but not the plot window, and never triggers onTuned.
  FrequencyResponseWindow window(m_link, m_window);
  window.testHistory = testHistory;
  window.run();
}

}  // namespace kelvane::app
