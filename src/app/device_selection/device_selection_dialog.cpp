/*
 * Lists the driver's configured devices in a two-column tree so the user can pick one, with any
 * device file problems shown in red beneath the list. DeviceSelectionWindow gets the list from the
 * driver and does not show the dialog when the list is empty. It returns the chosen device number,
 * or -1 on cancel. Rows are added in the order of m_devices, so a row index maps straight to its
 * entry.
 */
#include "app/device_selection/device_selection_dialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/dialogs/ok_cancel_buttons.h"

namespace kelvane::app {

DeviceSelectionDialog::DeviceSelectionDialog(std::vector<link::DeviceEntry> devices,
                                             const std::string& problems, QWidget* parent)
    : QDialog(parent), m_devices(std::move(devices)) {
  setObjectName("VexaSelect");
  setWindowTitle(QString::fromUtf8(link::kSelectDeviceTitle));
  setModal(true);

  auto* prompt = new QLabel(QString::fromUtf8(link::kSelectDevicePrompt), this);
  m_list = new QTreeWidget(this);
  m_list->setObjectName("DeviceList");
  m_list->setColumnCount(2);
  m_list->setHeaderLabels({QStringLiteral("Device"), QStringLiteral("Description")});
  m_list->setRootIsDecorated(false);
  m_list->setAllColumnsShowFocus(true);
  for (const link::DeviceEntry& entry : m_devices) {
    auto* item = new QTreeWidgetItem(m_list);
    item->setText(0, QString::number(entry.number));
    item->setTextAlignment(0, Qt::AlignCenter);
    item->setText(1, QString::fromStdString(entry.description));
  }
  m_list->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  m_list->header()->setStretchLastSection(true);
  // Preselecting the first row lets OK without a click return the first device.
  if (!m_devices.empty()) m_list->setCurrentItem(m_list->topLevelItem(0));

  auto* buttons = okCancelButtons(this);
  // Double-clicking a row accepts the dialog with that row as the current item.
  connect(m_list, &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(prompt);
  layout->addWidget(m_list, 1);
  if (!problems.empty()) {
    m_problems = new QLabel(
        QString::fromUtf8(link::kDeviceFileProblems) + '\n' + QString::fromStdString(problems), this);
    m_problems->setObjectName("ConfigurationProblems");
    m_problems->setWordWrap(true);
    m_problems->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_problems->setStyleSheet(QStringLiteral("#ConfigurationProblems { color: #a00000; }"));
    layout->addWidget(m_problems);
  }
  layout->addWidget(buttons);
  resize(520, 260);
}

// The current row is mapped back to m_devices, e.g. row 2 of three devices returns
// m_devices[2].number; no current item or a row out of range gives -1.
int32_t DeviceSelectionDialog::selectedDevice() const {
  const QTreeWidgetItem* item = m_list->currentItem();
  if (item == nullptr) return -1;
  // indexOfTopLevelItem takes a non-const item pointer, hence the cast; the item is not modified.
  const int row = m_list->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item));
  return row >= 0 && row < static_cast<int>(m_devices.size())
             ? m_devices[static_cast<std::size_t>(row)].number
             : -1;
}

int32_t DeviceSelectionWindow::VexaSelect() {
  auto devices = link::deviceList(m_driver);
  // With no devices, -1 is returned without a window, so device file problems are not shown in
  // that case.
  if (devices.empty()) return -1;
  DeviceSelectionDialog dialog(std::move(devices), link::configurationProblems(m_driver), m_parent);
  return dialog.exec() == QDialog::Accepted ? dialog.selectedDevice() : -1;
}

}  // namespace kelvane::app
