#pragma once
// The notice that stays up while work goes on: above every other window, not modal, drawn before it returns.

#include <QWidget>

class QLabel;

namespace kelvane::app {

class BusyNotice : public QWidget {
  Q_OBJECT
 public:
  explicit BusyNotice(QWidget* parent = nullptr);
  // Shows (or re-labels) the notice and processes pending events so it is on screen before the work starts.
  void present(const QString& title, const QString& text);

 private:
  QLabel* m_text;
};

}  // namespace kelvane::app
