/*
 * Shows a modal window with a motor selector and a fixed-width list of the I-variable lines that
 * iVariableListLines builds for the chosen motor from the setup and the link. Any change of the
 * combo's index refills the list. selectMotor also refills it directly, so the list is filled even
 * when the index does not change. printTo lays the heading, a blank line and the list rows down
 * each page, starting a new page when the next line no longer fits. print_IVar_list puts the print
 * dialog in front of printTo and reports a failed print.
 */
#include "app/backup/ivar_window.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QListWidget>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QVBoxLayout>

#include "app/backup/ivar_listing.h"
#include "app/dialogs/window_placement.h"

namespace kelvane::app {

IVariableWindow::IVariableWindow(link::ControllerLink& link, const wizard::MotorSetup& setup, QWidget* parent)
    : QDialog(parent), m_link(link), m_setup(setup) {
  setObjectName("IVarForm");
  setWindowTitle(QStringLiteral("I-Variables"));
  setModal(true);
  m_motors = new QComboBox(this);
  m_motors->setObjectName("MotorCombo");
  for (int m = 1; m <= 8; ++m) m_motors->addItem(QString("Motor %1").arg(m));
  m_list = new QListWidget(this);
  m_list->setObjectName("IVarList");
  m_list->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_motors);
  layout->addWidget(m_list, 1);  // the list fills the window as it is resized
  // Fires for index changes from the user and from selectMotor alike.
  connect(m_motors, &QComboBox::currentIndexChanged, this, [this] { update_IVar_list(); });
  resize(320, 400);
}

void IVariableWindow::selectMotor(int motor) {
  m_motors->setCurrentIndex(motor - 1);
  // QComboBox emits currentIndexChanged only when the index really changes, so selecting the
  // already shown motor (motor 1 on a fresh window) would otherwise leave the list empty.
  update_IVar_list();
}

int IVariableWindow::selectedMotor() const {
  // The motor is the entry's last character, as "Motor 1" to "Motor 8" are written.
  return m_motors->currentText().right(1).toInt();
}

void IVariableWindow::update_IVar_list() {
  // Cleared first so the lines of the previous motor do not remain above the new ones.
  m_list->clear();
  for (const std::string& line : iVariableListLines(m_setup, selectedMotor(), m_link))
    m_list->addItem(QString::fromStdString(line));
}

bool IVariableWindow::printTo(QPrinter& printer) {
  // Clear of the paper's edge, where many printers cannot print.
  printer.setPageMargins(QMarginsF(20, 15, 20, 15), QPageLayout::Millimeter);
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  painter.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // One line spacing is both the step between lines and the first baseline, since drawText takes y
  // as the text's baseline.
  const int lineHeight = painter.fontMetrics().lineSpacing();
  // The painter's area inside the margins; its height decides when a page is full.
  const QRect page = painter.viewport();
  int y = lineHeight;
  // The heading names the motor whose list is printed (the one chosen in the window).
  QStringList lines{QString::fromStdString(iVariablePrintHeading(selectedMotor())), QString()};
  for (int row = 0; row < m_list->count(); ++row) lines << m_list->item(row)->text();
  for (const QString& line : lines) {
    // With lineHeight 50 and a page height of 1000, lines go at 50, 100, …, 950 (19 lines), and y
    // = 1000 then exceeds 950 and starts a page.
    if (y > page.height() - lineHeight) {
      if (!printer.newPage()) return false;
      y = lineHeight;
    }
    painter.drawText(0, y, line);
    y += lineHeight;
  }
  // A failure while finishing the job also counts as a failed print.
  return painter.end();
}

void IVariableWindow::print_IVar_list() {
  QPrinter printer;
  // The print job carries the same heading as the page, so it is named after the motor.
  printer.setDocName(QString::fromStdString(iVariablePrintHeading(selectedMotor())));
  QPrintDialog dialog(&printer, this);
  dialog.setObjectName("PrintDialog");
  // Cancel leaves quietly, with no message.
  if (dialog.exec() != QDialog::Accepted) return;
  if (!printTo(printer))
    m_link.dialogs().ShowMessage("Check your printer driver.", "Error", link::style::kStop);
}

}  // namespace kelvane::app
