/*
 * Shows the settings that differ between a file and the controller, or between two files, as a
 * read-only five-column table; in restore mode it also offers a Restore button. setView fills the
 * title, heading, table, buttons and note from a DifferenceView. showDifferences centres the
 * window at its set size, runs it, and returns true only when Restore accepted it; Cancel, Close
 * and the title bar reject it.
 */
#include "app/handover/settings_diff_window.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/dialogs/window_placement.h"

namespace kelvane::app {

namespace {
QString q(const std::string& text) {
  return QString::fromStdString(text);
}
}  // namespace

SettingsDiffWindow::SettingsDiffWindow(QWidget* parent) : QDialog(parent) {
  setObjectName("SettingsDiffWindow");
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  m_heading = new QLabel(this);
  m_heading->setObjectName("lblDiffHeading");
  m_heading->setWordWrap(true);
  layout->addWidget(m_heading);
  m_table = new QTableWidget(this);
  m_table->setObjectName("tblDifferences");
  m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_table->verticalHeader()->setVisible(false);
  m_table->horizontalHeader()->setStretchLastSection(true);
  layout->addWidget(m_table, 1);
  m_note = new QLabel(this);
  m_note->setObjectName("lblDiffNote");
  m_note->setWordWrap(true);
  layout->addWidget(m_note);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  m_restore = new QPushButton(QStringLiteral("&Restore"), this);
  m_restore->setObjectName("cmdRestore");
  m_close = new QPushButton(QStringLiteral("Cancel"), this);
  m_close->setObjectName("cmdCloseDiff");
  buttons->addWidget(m_restore);
  buttons->addWidget(m_close);
  layout->addLayout(buttons);
  connect(m_restore, &QPushButton::clicked, this, &QDialog::accept);
  connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
  resize(760, 480);
}

// The column headers use only the file names, while the heading keeps the full paths.
void SettingsDiffWindow::setView(const handover::DifferenceView& view) {
  const QString file = QFileInfo(q(view.file)).fileName();
  const QString other =
      view.other.empty() ? QStringLiteral("Controller") : QFileInfo(q(view.other)).fileName();
  setWindowTitle(view.restore ? QString::fromUtf8(handover::kRestoreTitle)
                              : QString::fromUtf8(handover::kCompareTitle));
  // An empty other means the comparison is with the controller, and it is named that way in both
  // the heading and the column header.
  QString heading = view.other.empty() ? QString("%1 against the controller").arg(q(view.file))
                                       : QString("%1 against %2").arg(q(view.file), q(view.other));
  // The count picks the plural: one difference gives "1 setting differs.", three give "3 settings
  // differ.".
  heading += view.differences.empty() ? QStringLiteral(": no setting differs.")
                                      : QString(": %1 setting%2 differ%3.")
                                            .arg(view.differences.size())
                                            .arg(view.differences.size() == 1 ? "" : "s")
                                            .arg(view.differences.size() == 1 ? "s" : "");
  m_heading->setText(heading);
  // clear drops every item and the header labels, so both are rebuilt below for each view.
  m_table->clear();
  m_table->setColumnCount(5);
  m_table->setHorizontalHeaderLabels({"Variable", other, file, "Line", "Meaning"});
  m_table->setRowCount(static_cast<int>(view.differences.size()));
  int row = 0;
  for (const handover::Difference& d : view.differences) {
    // A side without a value shows "(none)", and a line number of 0 or less leaves the Line cell
    // blank.
    const QString values[] = {q(handover::variableName(d)),
                              d.other ? q(d.other->text()) : QStringLiteral("(none)"),
                              d.file ? q(d.file->text()) : QStringLiteral("(none)"),
                              d.line > 0 ? QString::number(d.line) : QString(), q(d.meaning)};
    for (int column = 0; column < 5; ++column) {
      auto* item = new QTableWidgetItem(values[column]);
      // The two values and the line number are right-aligned; the variable name and the meaning
      // stay left-aligned.
      if (column >= 1 && column <= 3) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      m_table->setItem(row, column, item);
    }
    ++row;
  }
  m_table->resizeColumnsToContents();
  m_restore->setVisible(view.restore);
  // Restore is shown only in restore mode, and it can be pressed only when there is at least one
  // difference to write.
  m_restore->setEnabled(view.restore && !view.differences.empty());
  m_close->setText(view.restore ? QStringLiteral("Cancel") : QStringLiteral("Close"));
  m_note->setText(view.restore
                      ? QStringLiteral("Restore kills every motor first, then writes the file's value of "
                                       "each variable listed and reads it back. Cancel writes nothing.")
                      : QString());
  m_note->setVisible(view.restore);
}

bool SettingsDiffWindow::showDifferences(const handover::DifferenceView& view) {
  setView(view);
  // KeepSize keeps the 760 by 480 size set in the constructor rather than shrinking the window to
  // fit the table.
  centerOnScreen(*this, Fit::KeepSize);
  return exec() == QDialog::Accepted;
}

}  // namespace kelvane::app
