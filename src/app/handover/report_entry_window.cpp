/*
 * Builds the modal form for a handover report: fields for machine, commissioner and notes, and a
 * check box for each of motors 1 to 8. ask ticks the boxes of the tested motors and runs the
 * window. On OK it gathers the fields and the ticked motors into a ReportRequest; Cancel gives no
 * request.
 */
#include "app/handover/report_entry_window.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/dialogs/ok_cancel_buttons.h"
#include "app/dialogs/window_placement.h"

namespace kelvane::app {

ReportEntryWindow::ReportEntryWindow(QWidget* parent) : QDialog(parent) {
  setObjectName("ReportEntryWindow");
  setWindowTitle(QString::fromUtf8(handover::kReportTitle));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  m_machine = new QLineEdit(this);
  m_machine->setObjectName("txtMachine");
  m_machine->setPlaceholderText(QStringLiteral("machine, customer, serial number"));
  m_preparedBy = new QLineEdit(this);
  m_preparedBy->setObjectName("txtPreparedBy");
  m_notes = new QPlainTextEdit(this);
  m_notes->setObjectName("txtNotes");
  m_notes->setFixedHeight(70);
  form->addRow(QStringLiteral("Machine:"), m_machine);
  form->addRow(QStringLiteral("Commissioned by:"), m_preparedBy);
  form->addRow(QStringLiteral("Notes:"), m_notes);
  layout->addLayout(form);
  auto* motors = new QGroupBox(QStringLiteral("Motors in the report"), this);
  auto* grid = new QGridLayout(motors);
  for (int m = 1; m <= 8; ++m) {
    auto* box = new QCheckBox(QString("Motor #&%1").arg(m), motors);
    box->setObjectName(QString("ReportMotor%1").arg(m));
    // The boxes sit in two rows of four: motor m goes to row (m - 1) / 4 and column (m - 1) % 4,
    // so motor 6 lands in row 1, column 1.
    grid->addWidget(box, (m - 1) / 4, (m - 1) % 4);
    m_boxes[static_cast<std::size_t>(m - 1)] = box;
  }
  layout->addWidget(motors);
  auto* buttons = okCancelButtons(this);
  layout->addWidget(buttons);
  // The width is set here and kept by ask, which centres the window without resizing it to its
  // contents.
  resize(460, sizeHint().height());
}

std::optional<handover::ReportRequest> ReportEntryWindow::ask(const std::vector<int>& testedMotors) {
  // Only motors 1 to 8 can be ticked, and other numbers in testedMotors are ignored. The text
  // fields are not cleared, so a second ask on the same window starts with the earlier entries.
  for (int m = 1; m <= 8; ++m)
    box(m)->setChecked(std::find(testedMotors.begin(), testedMotors.end(), m) != testedMotors.end());
  centerOnScreen(*this, Fit::KeepSize);
  if (exec() != QDialog::Accepted) return std::nullopt;
  handover::ReportRequest request;
  request.entry.machine = m_machine->text().toStdString();
  request.entry.preparedBy = m_preparedBy->text().toStdString();
  request.entry.notes = m_notes->toPlainText().toStdString();
  for (int m = 1; m <= 8; ++m)
    if (box(m)->isChecked()) request.motors.push_back(m);
  return request;
}

}  // namespace kelvane::app
