// The "I-Variables" window: a motor selector and the list of what the wizard has set for that motor, which
// can be printed (Qt's print dialog; "Print to PDF" needs no printer).
#pragma once

#include <QDialog>

#include "link/controller_link.h"
#include "wizard/motor_setup.h"

class QComboBox;
class QListWidget;
class QPrinter;

namespace kelvane::app {

class IVariableWindow : public QDialog {
  Q_OBJECT

 public:
  IVariableWindow(link::ControllerLink& link, const wizard::MotorSetup& setup, QWidget* parent = nullptr);

  // Starts at the entry of the current motor.
  void selectMotor(int motor);
  int selectedMotor() const;
  // Refills the list for the selected motor.
  void update_IVar_list();
  // The print dialog, then the heading and every list line; a failed print says so.
  void print_IVar_list();
  // The heading and every list line on printer; false when printing failed.
  bool printTo(QPrinter& printer);

  QComboBox* motorCombo() const { return m_motors; }
  QListWidget* list() const { return m_list; }

 private:
  link::ControllerLink& m_link;
  const wizard::MotorSetup& m_setup;
  QComboBox* m_motors = nullptr;
  QListWidget* m_list = nullptr;
};

}  // namespace kelvane::app
