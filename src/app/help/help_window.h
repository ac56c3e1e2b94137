// The manual's viewer inside the program: a search field with its results beside the topic being read.
#pragma once

#include <QDialog>

#include "app/help/help_manual.h"

class QLineEdit;
class QListWidget;
class QTextBrowser;

namespace kelvane::app {

class HelpWindow : public QDialog {
  Q_OBJECT

 public:
  explicit HelpWindow(QWidget* parent = nullptr);

  void showContents();
  // Opens at a topic with the search cleared. overModalWindow: asked from inside a modal window, the manual
  // comes up over it and takes input until it is closed.
  void showTopic(int number, bool overModalWindow = false);
  // Fills the result list with the topics holding every word of query.
  void search(const QString& query);

  QTextBrowser* browser() const { return m_browser; }
  QLineEdit* searchField() const { return m_search; }
  QListWidget* results() const { return m_results; }

 private:
  void present(bool overModalWindow = false);

  HelpManual m_manual;
  QLineEdit* m_search = nullptr;
  QListWidget* m_results = nullptr;
  QTextBrowser* m_browser = nullptr;
};

}  // namespace kelvane::app
