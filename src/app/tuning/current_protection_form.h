#pragma once
// "Current Protection": four questions about amplifier and motor; OK computes and writes Ix69, Ix57 and Ix58
// (tuning::CurrentProtection), Cancel skips the step without any change.

#include <QDialog>

#include "tuning/current_protection.h"

class QLineEdit;

namespace kelvane::link {
class ControllerLink;
}

namespace kelvane::app {

class CurrentProtectionForm : public QDialog {
  Q_OBJECT
 public:
  // answers: the motor's kept answers, shown again and updated by OK. magnetizingOutput: Ix77 of an
  // induction motor, else 0. servoInterruptTime: I10 as the program keeps it.
  CurrentProtectionForm(link::ControllerLink& link, int motor, tuning::CurrentProtectionAnswers& answers,
                        double magnetizingOutput, int32_t servoInterruptTime, QWidget* parent = nullptr);

  // OK: accepted settings close the window.
  void ok();
  // The settings OK wrote; empty when the window was cancelled or refused every entry.
  const std::optional<tuning::CurrentProtectionSettings>& written() const { return m_written; }

 private:
  std::optional<tuning::CurrentProtectionSettings> m_written;
  link::ControllerLink& m_link;
  int m_motor;
  tuning::CurrentProtectionAnswers& m_answers;
  tuning::CurrentProtection m_protection;
  QLineEdit* m_fields[4] = {};
};

}  // namespace kelvane::app
