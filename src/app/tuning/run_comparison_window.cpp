/*
 * Shows a motor's completed moves of one kind as a checkable list, and each tick change rebuilds
 * the overlaid chart and the statistics table from the ticked runs. The list is rebuilt from the
 * store whenever the kind changes. m_filling keeps the item-changed handler from refreshing once
 * per item while the list is filled or ticks are set in bulk, so each bulk change ends in a single
 * refresh. Items carry only a run's sequence number, and the run is looked up in the store again
 * on every refresh. tuning::compareRuns decides whether the ticked set can be compared and gives
 * the reason when it cannot.
 */
#include "app/tuning/run_comparison_window.h"

#include <qcustomplot.h>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

#include "app/plot/chart_binding.h"
#include "app/tuning/tuning_widgets.h"
#include "history/history_store.h"
#include "tuning/move_runs.h"

namespace kelvane::app {

namespace {

// A run's label in a table heading: its time on a line, then two gains a line.
QString wrappedLabel(const std::string& label) {
  // Words are split on spaces with empty ones dropped: the first word starts the text, each
  // odd-indexed word starts a new line and each even-indexed word joins with a space, so "t a b c
  // d" becomes "t", "a b" and "c d" on three lines.
  const QStringList words = qs(label).split(' ', Qt::SkipEmptyParts);
  QString text;
  for (int i = 0; i < words.size(); ++i) text += (i == 0 ? "" : i % 2 == 1 ? "\n" : " ") + words[i];
  return text;
}

}  // namespace

RunComparisonWindow::RunComparisonWindow(const history::HistoryStore& store, int motor, QWidget* parent)
    : QDialog(parent), m_store(store), m_motor(motor), m_chart(this, QStringLiteral("CompareChart")) {
  setObjectName("RunComparisonForm");
  setWindowTitle(QString("Compare Runs for Motor #%1").arg(motor));
  auto* outer = new QHBoxLayout(this);
  auto* side = new QVBoxLayout;
  m_steps = new QRadioButton("Steps", this);
  m_steps->setObjectName("CompareStepsRButton");
  m_parabolic = new QRadioButton("Parabolic moves", this);
  m_parabolic->setObjectName("CompareParabolicRButton");
  // Checked before the toggled connection exists, so no handler runs here; m_kind's default of
  // Step already matches.
  m_steps->setChecked(true);
  side->addWidget(m_steps);
  side->addWidget(m_parabolic);
  side->addWidget(new QLabel("Kept runs (tick two to four):", this));
  m_runs = new QListWidget(this);
  m_runs->setObjectName("KeptRunsList");
  m_runs->setMinimumWidth(330);
  side->addWidget(m_runs, 1);
  outer->addLayout(side);

  auto* main = new QVBoxLayout;
  m_chart.widget()->setMinimumSize(640, 380);
  main->addWidget(m_chart.widget(), 1);
  m_note = new QLabel(this);
  m_note->setObjectName("CompareNote");
  main->addWidget(m_note);
  m_table = new QTableWidget(this);
  m_table->setObjectName("CompareTable");
  m_table->setMinimumHeight(210);
  m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  main->addWidget(m_table);
  outer->addLayout(main, 1);

  // Only the Steps button is watched: both radio buttons share a parent and are auto-exclusive, so
  // picking either one toggles Steps and the kind follows its state.
  connect(m_steps, &QRadioButton::toggled, this, [this](bool on) {
    m_kind = on ? history::MoveKind::Step : history::MoveKind::Parabolic;
    fillList();
  });
  // itemChanged also fires for check states set in code; the m_filling guard skips those during
  // fillList and select.
  connect(m_runs, &QListWidget::itemChanged, this, [this] {
    if (!m_filling) refresh();
  });
  // Fills the list for the default kind, which also runs the first refresh.
  fillList();
}

void RunComparisonWindow::fillList() {
  m_filling = true;
  // Clearing deletes the old items, so switching kind starts with nothing ticked.
  m_runs->clear();
  for (const auto* run : m_store.completedMoves(m_motor, m_kind)) {
    auto* item = new QListWidgetItem(qs(tuning::runLabel(*run)), m_runs);
    item->setToolTip(item->text());
    // The sequence number kept under Qt::UserRole is what refresh and select use to find the run
    // again.
    item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(run->sequence));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  m_filling = false;
  refresh();
}

void RunComparisonWindow::select(history::MoveKind kind, const std::vector<int64_t>& sequences) {
  (kind == history::MoveKind::Step ? m_steps : m_parabolic)->setChecked(true);
  m_kind = kind;
  fillList();
  // Ticks are set with refresh suppressed so the chart is drawn once; sequences not present in the
  // list are ignored.
  m_filling = true;
  for (int i = 0; i < m_runs->count(); ++i) {
    auto* item = m_runs->item(i);
    const int64_t sequence = item->data(Qt::UserRole).toLongLong();
    const bool chosen = std::find(sequences.begin(), sequences.end(), sequence) != sequences.end();
    item->setCheckState(chosen ? Qt::Checked : Qt::Unchecked);
  }
  m_filling = false;
  refresh();
}

bool RunComparisonWindow::selectBeforeTuning(history::MoveKind kind) {
  const auto around = tuning::runsAroundLatestTuning(m_store, m_motor, kind);
  // When no pair exists, the current list and ticks are left as they are.
  if (!around) return false;
  select(kind, {(*around)[0], (*around)[1]});
  return true;
}

void RunComparisonWindow::refresh() {
  // Ticked runs are collected in list order and passed to compareRuns in that order; a sequence no
  // longer found in the store is skipped.
  std::vector<const history::MoveRecord*> chosen;
  for (int i = 0; i < m_runs->count(); ++i) {
    if (m_runs->item(i)->checkState() != Qt::Checked) continue;
    if (const auto* run = m_store.findMove(m_motor, m_runs->item(i)->data(Qt::UserRole).toLongLong()))
      chosen.push_back(run);
  }
  std::string why;
  const auto comparison = tuning::compareRuns(chosen, why);
  // clear() removes items and headers but keeps the row and column counts, so the failure branch
  // also sets both to zero.
  m_table->clear();
  if (!comparison) {
    m_note->setText(qs(why));
    m_table->setRowCount(0);
    m_table->setColumnCount(0);
    m_chart.clear();
    m_chart.replot();
    return;
  }
  m_note->setText(QString());
  drawChart(m_chart, comparison->chart);
  const int runs = static_cast<int>(comparison->labels.size());
  // Each run's values come first, then one difference column for each run after the first: three
  // runs give 3 + 2 = 5 columns.
  m_table->setColumnCount(2 * runs - 1);
  m_table->setRowCount(static_cast<int>(comparison->rows.size()));
  QStringList headings;
  for (int i = 0; i < runs; ++i)
    headings
        << QString("Run %1\n%2").arg(i + 1).arg(wrappedLabel(comparison->labels[static_cast<size_t>(i)]));
  for (int i = 1; i < runs; ++i) headings << QString("Run %1 - Run 1").arg(i + 1);
  m_table->setHorizontalHeaderLabels(headings);
  QStringList rowNames;
  for (size_t r = 0; r < comparison->rows.size(); ++r) {
    const auto& row = comparison->rows[r];
    // The unit is added in brackets only when it is not empty.
    rowNames << qs(row.name + (row.unit.empty() ? "" : " (" + row.unit + ")"));
    for (int i = 0; i < runs; ++i)
      m_table->setItem(static_cast<int>(r), i,
                       new QTableWidgetItem(qs(tuning::comparisonCell(row.values[static_cast<size_t>(i)]))));
    // Difference i goes to column runs + i - 1: with three runs, differences 1 and 2 land in
    // columns 3 and 4, and differences[0] is never read.
    for (int i = 1; i < runs; ++i)
      m_table->setItem(
          static_cast<int>(r), runs + i - 1,
          new QTableWidgetItem(qs(tuning::comparisonCell(row.differences[static_cast<size_t>(i)]))));
  }
  m_table->setVerticalHeaderLabels(rowNames);
  m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  m_table->resizeRowsToContents();
}

int RunComparisonWindow::run() {
  // A fixed starting size, then a modal exec whose result code is returned.
  resize(1200, 720);
  return exec();
}

}  // namespace kelvane::app
