#pragma once
// "Compare Runs": the kept step or parabolic moves of a motor, two to four of them overlaid (each its own
// colour, named by time and gains) beside a table of their statistics and the differences from the first
// (tuning::compareRuns holds the rules).

#include <QDialog>
#include <cstdint>
#include <vector>

#include "app/plot/chart_adapter.h"
#include "history/history_records.h"

class QLabel;
class QListWidget;
class QRadioButton;
class QTableWidget;

namespace kelvane::history {
class HistoryStore;
}

namespace kelvane::app {

class RunComparisonWindow : public QDialog {
  Q_OBJECT
 public:
  RunComparisonWindow(const history::HistoryStore& store, int motor, QWidget* parent = nullptr);
  // Ticks these runs (by sequence number) and shows them; the kind follows the first.
  void select(history::MoveKind kind, const std::vector<int64_t>& sequences);
  // "Compare with before tuning": the last run before the latest implemented gain set and the latest run.
  // False when the history has no such pair.
  bool selectBeforeTuning(history::MoveKind kind);
  QTableWidget* table() const { return m_table; }
  ChartAdapter& chart() { return m_chart; }
  int run();

 private:
  void fillList();
  void refresh();

  const history::HistoryStore& m_store;
  int m_motor;
  history::MoveKind m_kind = history::MoveKind::Step;
  QRadioButton* m_steps = nullptr;
  QRadioButton* m_parabolic = nullptr;
  QListWidget* m_runs = nullptr;
  ChartAdapter m_chart;
  QTableWidget* m_table = nullptr;
  QLabel* m_note = nullptr;
  bool m_filling = false;
};

}  // namespace kelvane::app
