/*
 * Implements link::Dialogs with Qt windows. Each question or message is modal over the parent
 * window. While it is open, a scoped BusyNoticeAside hides any busy notice and shows it again when
 * the call returns. The busy notice is created on the first ShowBusyNotice, re-labelled on later
 * calls, and deleted by HideBusyNotice. Those two calls also switch the override cursor, and this
 * object counts its own pushes so it pops only those.
 */
#include "app/dialogs/qt_dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

#include "app/dialogs/busy_notice.h"
#include "app/dialogs/message_window.h"
#include "app/dialogs/trouble_window.h"

// The icons are compiled into the static application library; a static library's resources are only linked
// when initialised by name, outside any namespace.
static void initialiseIconResources() {
  Q_INIT_RESOURCE(icons);
}

namespace kelvane::app {

using link::MouseCursor;
using link::StandardAnswer;

namespace {
QString q(const std::string& text) {
  return QString::fromStdString(text);
}

// Any button other than Yes, No or OK maps to Cancel.
StandardAnswer fromButton(int button) {
  switch (button) {
    case QMessageBox::Yes:
      return StandardAnswer::Yes;
    case QMessageBox::No:
      return StandardAnswer::No;
    case QMessageBox::Ok:
      return StandardAnswer::Ok;
    default:
      return StandardAnswer::Cancel;
  }
}
// The busy notice stays above every window; a question asked while it is up would be hidden behind it, so it
// steps aside until the question is answered.
class BusyNoticeAside {
 public:
  // Takes charge only of a notice that is showing; a hidden or absent one is forgotten, so the
  // destructor does not bring it up.
  explicit BusyNoticeAside(QWidget* notice) : m_notice(notice) {
    if (m_notice && m_notice->isVisible()) {
      m_notice->hide();
    } else {
      m_notice = nullptr;
    }
  }
  // The QPointer turns null if the notice is deleted while the question is open, and then nothing
  // is shown.
  ~BusyNoticeAside() {
    if (m_notice) m_notice->show();
  }
  BusyNoticeAside(const BusyNoticeAside&) = delete;
  BusyNoticeAside& operator=(const BusyNoticeAside&) = delete;

 private:
  QPointer<QWidget> m_notice;
};
}  // namespace

QtDialogs::QtDialogs(QWidget* parent) : m_parent(parent) {
  initialiseIconResources();
}

// Deletes a notice still up, then pops every override cursor this object pushed, leaving the
// application cursor as this object found it.
QtDialogs::~QtDialogs() {
  delete m_busy.data();
  while (m_overrides > 0) {
    QApplication::restoreOverrideCursor();
    --m_overrides;
  }
}

int QtDialogs::ShowMessage(const std::string& text, const std::string& title, int style) {
  BusyNoticeAside aside(m_busy.data());
  MessageWindow window(q(text), q(title), style, m_parent);
  // Each click on the don't-show box goes straight to setDontShowAgain, before the window is
  // answered.
  window.setDontShowListener([this](bool ticked) { setDontShowAgain(ticked); });
  return window.ask();
}

void QtDialogs::ShowBusyNotice(const std::string& title, const std::string& text) {
  // A notice already up is reused: a second call only changes its title and text.
  if (m_busy.isNull()) m_busy = new BusyNotice(m_parent);
  setCursor(MouseCursor::Busy);
  m_busy->present(q(title), q(text));
}

void QtDialogs::HideBusyNotice() {
  if (!m_busy.isNull()) {
    // deleteLater lets events being handled for the notice finish first; the pointer is cleared at
    // once so the next ShowBusyNotice builds a new notice.
    m_busy->close();
    m_busy->deleteLater();
    m_busy = nullptr;
  }
  setCursor(MouseCursor::Default);
}

QWidget* QtDialogs::busyNotice() const {
  return m_busy.data();
}

int QtDialogs::AskTroubleChoice(const std::string& title, const std::string& message,
                                const std::string& choice1, const std::string& choice2,
                                const std::string& choice3) {
  BusyNoticeAside aside(m_busy.data());
  TroubleWindow window(q(title), q(message), q(choice1), q(choice2), q(choice3), m_parent);
  beep();
  return window.ask();
}

void QtDialogs::showStandardMessage(const std::string& title, const std::string& text) {
  BusyNoticeAside aside(m_busy.data());
  QMessageBox::information(m_parent, q(title), q(text));
}

StandardAnswer QtDialogs::askYesNo(const std::string& title, const std::string& text) {
  BusyNoticeAside aside(m_busy.data());
  return fromButton(QMessageBox::question(m_parent, q(title), q(text), QMessageBox::Yes | QMessageBox::No,
                                          QMessageBox::Yes));
}

StandardAnswer QtDialogs::askYesNoCancel(const std::string& title, const std::string& text) {
  BusyNoticeAside aside(m_busy.data());
  return fromButton(QMessageBox::question(m_parent, q(title), q(text),
                                          QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                          QMessageBox::Yes));
}

StandardAnswer QtDialogs::askOkCancel(const std::string& title, const std::string& text) {
  BusyNoticeAside aside(m_busy.data());
  return fromButton(QMessageBox::question(m_parent, q(title), q(text), QMessageBox::Ok | QMessageBox::Cancel,
                                          QMessageBox::Ok));
}

std::optional<std::string> QtDialogs::askSaveFileName(const std::string& title, const std::string& filter,
                                                      const std::string& defaultName) {
  BusyNoticeAside aside(m_busy.data());
  // QFileDialog asks before overwriting an existing file.
  const QString chosen = QFileDialog::getSaveFileName(m_parent, q(title), q(defaultName), q(filter));
  // The file dialog gives an empty name when cancelled, and that is reported as no file.
  if (chosen.isEmpty()) return std::nullopt;
  return chosen.toStdString();
}

std::optional<int> QtDialogs::chooseFromList(const std::string& title, const std::string& prompt,
                                             const std::vector<std::string>& items) {
  BusyNoticeAside aside(m_busy.data());
  QStringList list;
  for (const std::string& item : items) list << q(item);
  bool ok = false;
  // The list starts on the first item and cannot be edited, so the chosen text is one of the
  // items; ok is false when the dialog is cancelled.
  const QString chosen = QInputDialog::getItem(m_parent, q(title), q(prompt), list, 0, false, &ok);
  if (!ok) return std::nullopt;
  // The index is found by text, so with two equal items the first one's index is returned.
  const int index = static_cast<int>(list.indexOf(chosen));
  return index < 0 ? std::nullopt : std::optional<int>(index);
}

void QtDialogs::setCursor(MouseCursor cursor) {
  m_cursor = cursor;
  // Only the cursors pushed here are taken back; another window's own override stays.
  while (m_overrides > 0) {
    QApplication::restoreOverrideCursor();
    --m_overrides;
  }
  // At most one override is pushed at a time. Busy pushes the wait cursor and m_overrides becomes
  // 1; Default only pops; any other cursor pushes the arrow.
  if (cursor == MouseCursor::Default) return;
  QApplication::setOverrideCursor(cursor == MouseCursor::Busy ? Qt::WaitCursor : Qt::ArrowCursor);
  ++m_overrides;
}

void QtDialogs::beep() {
  QApplication::beep();
}

}  // namespace kelvane::app
