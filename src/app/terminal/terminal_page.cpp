/*
 * Builds the terminal page: a plain-text box that mirrors the session's text, a frame of eight
 * position readouts, and Communications, Clear and Resume Tutor buttons. The box never edits
 * itself: eventFilter turns key presses, pastes and context-menu pastes into characters for the
 * session. render copies the session's text back in, with line endings made uniform and the view
 * scrolled to the end. entered and left start and stop the poll timer that refreshes the positions
 * while a controller is open.
 */
#include "app/terminal/terminal_page.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

#include "app/dialogs/kill_all_filter.h"

namespace kelvane::app {

TerminalPage::TerminalPage(link::ControllerLink& link, QWidget* parent)
    : QWidget(parent), m_link(link), m_session(link) {
  setObjectName("TerminalArea");
  m_text = new QPlainTextEdit(this);
  m_text->setObjectName("TerminalText");
  // Courier New with a typewriter style hint falls back to some fixed-pitch font where that face
  // is missing.
  QFont fixed(QStringLiteral("Courier New"));
  fixed.setStyleHint(QFont::TypeWriter);
  m_text->setFont(fixed);
  // Undo and drops are off and Tab moves focus, since the text belongs to the session and Tab is
  // not sent to it.
  m_text->setUndoRedoEnabled(false);
  m_text->setAcceptDrops(false);
  m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
  m_text->setTabChangesFocus(true);
  // Every typed character goes to the session, Ctrl+K included (sent and echoed as "^K" here).
  m_text->setProperty(KillAllFilter::kHandlesKillAllItself, true);
  m_text->installEventFilter(this);

  auto* communications = new QPushButton(QStringLiteral("&Communications"), this);
  communications->setObjectName("CommunicationsButton");
  // Communications and Resume Tutor call member callbacks; while a callback is empty its click
  // does nothing.
  connect(communications, &QPushButton::clicked, this, [this] {
    if (m_communications) m_communications();
  });
  auto* clear = new QPushButton(QStringLiteral("Clear Terminal"), this);
  clear->setObjectName("ClearTerminalButton");
  connect(clear, &QPushButton::clicked, this, [this] {
    // Clear empties the session, render then shows the empty text, and focus returns to the box
    // for typing.
    m_session.clear();
    render();
    m_text->setFocus();
  });
  auto* resume = new QPushButton(QStringLiteral("&Resume Tutor"), this);
  resume->setObjectName("ResumeTutorButton");
  connect(resume, &QPushButton::clicked, this, [this] {
    if (m_resume) m_resume();
  });

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(communications);
  buttons->addWidget(clear);
  buttons->addStretch(1);
  buttons->addWidget(resume);
  auto* top = new QHBoxLayout;
  top->addWidget(m_text, 1);
  top->addWidget(buildPositionFrame());
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top, 1);
  layout->addLayout(buttons);

  // Configured only here; entered starts it and left stops it.
  m_poll = new QTimer(this);
  m_poll->setObjectName("TerminalPollTimer");
  m_poll->setInterval(kPollIntervalMs);
  connect(m_poll, &QTimer::timeout, this, &TerminalPage::pollPositions);
}

QWidget* TerminalPage::buildPositionFrame() {
  m_positionBox = new QGroupBox(QString::fromStdString(m_frame.caption), this);
  m_positionBox->setObjectName("PositionFrame");
  auto* grid = new QGridLayout(m_positionBox);
  // Eight rows, numbered #1 to #8, each a caption and a sunken value label starting at "0";
  // m_positions keeps the value labels in order for pollPositions.
  for (int m = 0; m < 8; ++m) {
    grid->addWidget(new QLabel(QString("#%1 [cts]").arg(m + 1), m_positionBox), m, 0);
    auto* value = new QLabel(QStringLiteral("0"), m_positionBox);
    value->setObjectName(QString("PositionLabel%1").arg(m + 1));
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    value->setMinimumWidth(110);
    value->setFrameShape(QFrame::Panel);
    value->setFrameShadow(QFrame::Sunken);
    grid->addWidget(value, m, 1);
    m_positions[static_cast<std::size_t>(m)] = value;
  }
  m_showFollowingError = new QPushButton(QString::fromStdString(m_frame.buttonCaption), m_positionBox);
  m_showFollowingError->setObjectName("ShowFEButton");
  connect(m_showFollowingError, &QPushButton::clicked, this, [this] {
    // The toggle changes m_frame, and the caption and button text are reread from it, so they
    // match what readPositionFrame is given.
    wizard::toggleFollowingError(m_frame);
    m_positionBox->setTitle(QString::fromStdString(m_frame.caption));
    m_showFollowingError->setText(QString::fromStdString(m_frame.buttonCaption));
  });
  // Row 8 holds the button across both columns, and stretch on row 9 keeps the rows packed at the
  // top.
  grid->addWidget(m_showFollowingError, 8, 0, 1, 2);
  grid->setRowStretch(9, 1);
  return m_positionBox;
}

void TerminalPage::entered() {
  // Without an open link the session shows its not-connected text and no poll starts.
  if (!m_link.isOpen()) {
    m_session.showNotConnected();
    render();
  } else {
    m_poll->start();
  }
  m_text->setFocus();
}

void TerminalPage::left() {
  m_poll->stop();
}

void TerminalPage::pollPositions() {
  // A poll that finds the previous one still waiting for the controller is skipped.
  if (m_polling || !m_link.isOpen()) return;
  m_polling = true;
  const auto values = wizard::readPositionFrame(m_link, m_frame);
  // Updates one label per value returned, in order.
  for (std::size_t m = 0; m < values.size(); ++m) m_positions[m]->setText(QString::number(values[m]));
  m_polling = false;
}

void TerminalPage::render() {
  QString shown = QString::fromStdString(m_session.text());
  // "\r\n" is replaced before lone "\r", so it becomes one line break, not two; "a\r\nb\rc" shows
  // as three lines a, b, c.
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  shown.replace(QChar('\r'), QChar('\n'));
  // The text is replaced only when it differs, because setPlainText resets the box's selection and
  // cursor.
  if (m_text->toPlainText() != shown) m_text->setPlainText(shown);
  m_text->moveCursor(QTextCursor::End);
  m_text->verticalScrollBar()->setValue(m_text->verticalScrollBar()->maximum());
}

void TerminalPage::typed(const QString& characters) {
  for (const QChar c : characters) {
    const char16_t code = c.unicode();
    // A newline becomes kEnter and ASCII passes through, while any code at 128 or above is sent as
    // '?'.
    const char character = code == '\n' ? kEnter : code < 128 ? static_cast<char>(code) : '?';
    m_session.key(character);
  }
  render();
}

bool TerminalPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched != m_text) return QWidget::eventFilter(watched, event);
  if (event->type() == QEvent::ContextMenu) {
    // The box's own menu, with a paste that types the clipboard's characters.
    std::unique_ptr<QMenu> menu(m_text->createStandardContextMenu());
    for (QAction* action : menu->actions()) {
      const QString name = action->objectName();
      if (name == QLatin1String("edit-paste")) {
        // Dropping the stock paste connection stops the box from inserting text itself; the new
        // one types the clipboard through the session instead.
        QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
        connect(action, &QAction::triggered, this, [this] { typed(QGuiApplication::clipboard()->text()); });
      } else if (name != QLatin1String("edit-copy") && name != QLatin1String("select-all")) {
        action->setEnabled(false);  // the box's text is the session's: no cut, delete or undo
      }
    }
    menu->exec(static_cast<QContextMenuEvent*>(event)->globalPos());
    return true;
  }
  if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  // Copy and Select All go on to the box, which handles them without changing the session's text.
  if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::SelectAll)) return false;
  if (key->matches(QKeySequence::Paste) ||
      (key->key() == Qt::Key_Insert && key->modifiers() == Qt::ShiftModifier)) {
    typed(QGuiApplication::clipboard()->text());
    return true;
  }
  // Return and Enter send kEnter and Backspace sends kBackspace to the session, not to the box.
  switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      typed(QString(QChar(kEnter)));
      return true;
    case Qt::Key_Backspace:
      typed(QString(QChar(kBackspace)));
      return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
      return false;  // moving on, or scrolling through the replies
    default:
      break;
  }
  QString characters = key->text();
  // Ctrl+letter types its control character on most keyboards; make sure of it where the platform does not.
  if ((key->modifiers() & Qt::ControlModifier) && key->key() >= Qt::Key_A && key->key() <= Qt::Key_Z)
    characters = QString(QChar(static_cast<char16_t>(key->key() - Qt::Key_A + 1)));
  if (!characters.isEmpty()) typed(characters);
  // Every other key press is consumed, so the box never edits its own text; keys that produce no
  // text are dropped.
  return true;
}

}  // namespace kelvane::app
