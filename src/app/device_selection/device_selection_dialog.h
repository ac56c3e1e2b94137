// The program's own device selection window: the driver's configured devices with their numbers and
// descriptions; OK takes the highlighted one, Cancel (or closing) chooses none.
#pragma once

#include <QDialog>
#include <vector>

#include "link/connection_select.h"

class QTreeWidget;

namespace kelvane::app {

class DeviceSelectionDialog : public QDialog {
  Q_OBJECT

 public:
  DeviceSelectionDialog(std::vector<link::DeviceEntry> devices, QWidget* parent = nullptr);
  // The highlighted device's number, or -1.
  int32_t selectedDevice() const;
  QTreeWidget* list() const { return m_list; }

 private:
  std::vector<link::DeviceEntry> m_devices;
  QTreeWidget* m_list;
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
