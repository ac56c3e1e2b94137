#pragma once
// The three-way choice shown when a step cannot go on as it is ("Problem"). Each choice is a button with its
// text beside it; a text left empty by the caller keeps the window's own.

#include <QDialog>

namespace kelvane::app {

class TroubleWindow : public QDialog {
  Q_OBJECT
 public:
  static const char* const kDesignMessage;
  static const char* const kDesignChoices[3];

  TroubleWindow(const QString& title, const QString& message, const QString& choice1, const QString& choice2,
                const QString& choice3, QWidget* parent = nullptr);

  // Shows the window modally; returns 1, 2 or 3.
  int ask();
  int answerCode() const { return m_answer; }

 protected:
  // The choice is required: the title bar's close and Escape do not end the question.
  void reject() override {}

 private:
  int m_answer = 0;
};

}  // namespace kelvane::app
