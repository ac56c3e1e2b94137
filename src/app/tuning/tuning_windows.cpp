#include "app/tuning/tuning_windows.h"

#include <QAction>
#include <QPushButton>
#include <QWidget>

#include "app/plot/gathered_data_plots.h"
#include "app/tuning/auto_tuning_window.h"
#include "app/tuning/frequency_response_window.h"
#include "app/tuning/interactive_tuning_window.h"
#include "app/tuning/tuning_results_window.h"

namespace kelvane::app {

TuningWindows::TuningWindows(link::ControllerLink& link, QWidget* window)
    : QObject(window), m_link(link), m_window(window) {}

TuningWindows::~TuningWindows() = default;

void TuningWindows::attach() {
  if (m_window == nullptr) return;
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
  if (!m_plots) m_plots = std::make_unique<GatheredDataPlots>(m_link, m_window);
  return *m_plots;
}

void TuningWindows::showInteractiveTuning() {
  InteractiveTuningWindow window(m_link, plots(), m_window);
  window.run();
  if (window.tuned() && onTuned) onTuned();
}

void TuningWindows::showAutoTuning() {
  AutoTuningWindow window(m_link, plots(), m_window);
  window.testHistory = testHistory;
  window.showResults = [this, &window](const tuning::RecommendedGains& gains) {
    tuning::GainColumn column;
    std::copy(gains.begin(), gains.end(), column.begin());
    TuningResultsWindow results(m_link, column, &window);
    results.verificationRequest = [&window](const tuning::GainColumn& before) {
      return window.core().verificationRequest(before);
    };
    results.gotoInteractive = [this, &results](const tuning::GainColumn& recommended,
                                               const tuning::GainColumn& before) {
      InteractiveTuningWindow interactive(m_link, plots(), &results);
      interactive.enableResultButtons(recommended, before);
      interactive.run();
    };
    results.run();
  };
  window.run();
  if (window.tuned() && onTuned) onTuned();
}

void TuningWindows::showFrequencyResponse() {
  FrequencyResponseWindow window(m_link, m_window);
  window.testHistory = testHistory;
  window.run();
}

}  // namespace kelvane::app
