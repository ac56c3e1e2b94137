// The program's own device selection window: the driver's configured devices with their numbers and
// descriptions, and below them what was wrong in the device file (entries with a mistake are missing from the
// list); OK takes the highlighted one, Cancel (or closing) chooses none.
#pragma once

#include <QDialog>
#include <vector>

#include "link/connection_select.h"

class QLabel;
class QTreeWidget;

namespace kelvane::app {

class DeviceSelectionDialog : public QDialog {
  Q_OBJECT

 public:
  DeviceSelectionDialog(std::vector<link::DeviceEntry> devices, const std::string& problems = {},
                        QWidget* parent = nullptr);
  // The highlighted device's number, or -1.
  int32_t selectedDevice() const;
  QTreeWidget* list() const { return m_list; }
  // The device file's problems as shown; nullptr when there were none.
  QLabel* problems() const { return m_problems; }

 private:
  std::vector<link::DeviceEntry> m_devices;
  QTreeWidget* m_list;
  QLabel* m_problems = nullptr;
};

// VexaSelect through that window, parented to the main window.
class DeviceSelectionWindow : public link::DeviceSelector {
 public:
  explicit DeviceSelectionWindow(link::DriverApi& driver) : m_driver(driver) {}
  void setParentWindow(QWidget* parent) { m_parent = parent; }
  int32_t VexaSelect() override;

 private:
  link::DriverApi& m_driver;
  QWidget* m_parent = nullptr;
};

}  // namespace kelvane::app
