#pragma once
// "Absolute Encoder Selection": three kinds of absolute encoder; a click stores its index as the motor's
// absolute encoder type, OK closes.

#include <QDialog>
#include <cstdint>

class QButtonGroup;

namespace kelvane::app {

class AbsEncForm : public QDialog {
  Q_OBJECT
 public:
  // type: the motor's stored absolute encoder type (0..2; another value selects nothing), updated on every
  // click.
  AbsEncForm(int16_t& type, QWidget* parent = nullptr);

 private:
  int16_t& m_type;
  QButtonGroup* m_choices = nullptr;
};

}  // namespace kelvane::app
