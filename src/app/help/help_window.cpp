/*
 * Shows the manual in a dialog. A search field, a result list and a Contents button sit on the
 * left of a splitter, with the page browser on the right. Typing refills the list through search,
 * and picking a row loads the URL stored in that item's Qt::UserRole. showContents and showTopic
 * set the browser's page first and then call present, which applies the modality the caller asked
 * for and brings the window forward. showTopic reads the same UserRole URLs back to select the row
 * of the shown topic.
 */
#include "app/help/help_window.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <algorithm>

#include "app/dialogs/window_placement.h"

namespace kelvane::app {

HelpWindow::HelpWindow(QWidget* parent) : QDialog(parent) {
  setObjectName("HelpWindow");
  setWindowTitle(QStringLiteral("Kelvane Manual"));
  setWindowFlag(Qt::WindowMaximizeButtonHint);

  m_search = new QLineEdit(this);
  m_search->setObjectName("HelpSearch");
  m_search->setPlaceholderText(QStringLiteral("Search the manual"));
  m_search->setClearButtonEnabled(true);
  auto* contents = new QPushButton(QStringLiteral("&Contents"), this);
  contents->setObjectName("HelpContentsButton");
  m_results = new QListWidget(this);
  m_results->setObjectName("HelpResults");
  m_browser = new QTextBrowser(this);
  m_browser->setObjectName("HelpBrowser");
  m_browser->setOpenLinks(true);

  auto* left = new QWidget(this);
  auto* leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  leftLayout->addWidget(m_search);
  leftLayout->addWidget(m_results, 1);
  leftLayout->addWidget(contents);
  auto* splitter = new QSplitter(this);
  splitter->addWidget(left);
  splitter->addWidget(m_browser);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({220, 600});
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(splitter);

  connect(m_search, &QLineEdit::textChanged, this, &HelpWindow::search);
  connect(contents, &QPushButton::clicked, this, &HelpWindow::showContents);
  connect(m_results, &QListWidget::currentRowChanged, this, [this](int row) {
    // The row is -1 once the list has been cleared, and there is no item to read then.
    if (row >= 0) m_browser->setSource(m_results->item(row)->data(Qt::UserRole).toUrl());
  });
  // Fills the list with every topic before it is measured, so the width below fits the longest
  // title.
  search(QString());
  // The topic list as wide as its longest title.
  const int listWidth = std::max(220, m_results->sizeHintForColumn(0) + 2 * m_results->frameWidth() + 24);
  splitter->setSizes({listWidth, 600});
  resize(listWidth + 640, 560);
}

void HelpWindow::search(const QString& query) {
  // Blocks currentRowChanged while clearing and refilling, so a new result list never switches the
  // page in the browser.
  const QSignalBlocker blocker(m_results);
  m_results->clear();
  // A blank query lists every topic, since HelpManual::search returns none when there are no
  // words.
  const std::vector<HelpTopic> found = query.trimmed().isEmpty() ? m_manual.topics() : m_manual.search(query);
  for (const HelpTopic& topic : found) {
    auto* item = new QListWidgetItem(topic.title, m_results);
    item->setData(Qt::UserRole, topic.url);
  }
}

void HelpWindow::present(bool overModalWindow) {
  const Qt::WindowModality modality = overModalWindow ? Qt::ApplicationModal : Qt::NonModal;
  if (windowModality() != modality) {
    hide();  // modality changes only while hidden
    setWindowModality(modality);
  }
  // Centres the window only when it is not already showing, so a window the user has moved stays
  // where it is.
  if (!isVisible()) centerOnScreen(*this, Fit::KeepSize);
  show();
  raise();
  activateWindow();
}

void HelpWindow::showContents() {
  m_browser->setSource(HelpManual::contents());
  present();
}

void HelpWindow::showTopic(int number, bool overModalWindow) {
  // Clearing the field emits textChanged, which runs search on an empty query and relists every
  // topic; the loop below relies on that full list.
  m_search->clear();  // the whole list again, with the topic shown in it
  const QUrl url = m_manual.topic(number);
  m_browser->setSource(url);
  // The topic's line in the list is the current one, so the reader sees where in the manual they are.
  const QSignalBlocker blocker(m_results);
  // When topic() fell back to the contents page, no item carries that URL, so no row is selected.
  for (int row = 0; row < m_results->count(); ++row) {
    if (m_results->item(row)->data(Qt::UserRole).toUrl() == url) {
      m_results->setCurrentRow(row);
      m_results->scrollToItem(m_results->item(row));
    }
  }
  present(overModalWindow);
}

}  // namespace kelvane::app
