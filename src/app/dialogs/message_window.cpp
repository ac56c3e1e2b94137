/*
 * Builds the program's modal message window from a text, a title and a style. The style is turned
 * into a look by link::messageLookFor, and that look picks the icon, whether OK or Yes and No are
 * shown, and whether the don't-show box appears. Each button stores its answer code and accepts
 * the dialog. ask centres the window, runs it and returns the stored code.
 */
#include "app/dialogs/message_window.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/dialogs/message_text.h"
#include "app/dialogs/window_placement.h"
#include "link/dialogs.h"

namespace kelvane::app {

using link::MessageIcon;

// Maps each icon to its compiled-in resource; None, or any value not listed, gives an empty path,
// and the icon label then stays blank.
QString MessageWindow::iconResource(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Happy:
      return ":/icons/happy.png";
    case MessageIcon::Exclamation:
      return ":/icons/exclamation.png";
    case MessageIcon::Question:
      return ":/icons/question.png";
    case MessageIcon::Stop:
      return ":/icons/stop.png";
    case MessageIcon::Information:
      return ":/icons/information.png";
    case MessageIcon::None:
      break;
  }
  return {};
}

MessageWindow::MessageWindow(const QString& text, const QString& title, int style, QWidget* parent)
    : QDialog(parent), m_look(link::messageLookFor(style)) {
  setObjectName("MessageWindow");
  // An empty title falls back to "Message" rather than leaving the title bar bare.
  setWindowTitle(title.isEmpty() ? QStringLiteral("Message") : title);
  setModal(true);
  // Closing with the title bar or Escape gives the harmless answer: No when asked Yes/No, else OK.
  m_answer = m_look.yesNo ? link::answer::kNo : link::answer::kOk;

  auto* iconLabel = new QLabel(this);
  iconLabel->setObjectName("IconLabel");
  iconLabel->setFixedSize(48, 48);
  if (const QString resource = iconResource(m_look.icon); !resource.isEmpty()) {
    iconLabel->setPixmap(QPixmap(resource));
  }

  // Carriage-return breaks are converted first; the text is then shown as plain text, so markup
  // characters in a message appear as typed.
  auto* textLabel = new QLabel(withLineBreaks(text), this);
  textLabel->setObjectName("MessageText");
  textLabel->setWordWrap(true);
  textLabel->setTextFormat(Qt::PlainText);
  textLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // Long texts wrap at a comfortable reading width instead of stretching the window across the screen.
  textLabel->setMinimumWidth(360);
  textLabel->setMaximumWidth(520);

  auto* dontShow = new QCheckBox("Do not show this message again", this);
  dontShow->setObjectName("DontShowCheck");
  dontShow->setVisible(m_look.dontShowBox);
  // The listener is read at click time, so one set after construction (as ShowMessage does) still
  // receives every click.
  connect(dontShow, &QCheckBox::clicked, this, [this](bool ticked) {
    if (m_dontShowListener) m_dontShowListener(ticked);
  });

  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("OKButton");
  auto* yes = new QPushButton("Yes", this);
  yes->setObjectName("YesButton");
  auto* no = new QPushButton("No", this);
  no->setObjectName("NoButton");
  // All three buttons always exist, and the look only decides which are visible; Yes takes Enter
  // in a Yes/No window, otherwise OK does.
  ok->setVisible(!m_look.yesNo);
  yes->setVisible(m_look.yesNo);
  no->setVisible(m_look.yesNo);
  (m_look.yesNo ? yes : ok)->setDefault(true);
  connect(ok, &QPushButton::clicked, this, [this] { answerWith(link::answer::kOk); });
  connect(yes, &QPushButton::clicked, this, [this] { answerWith(link::answer::kYes); });
  connect(no, &QPushButton::clicked, this, [this] { answerWith(link::answer::kNo); });

  auto* body = new QHBoxLayout;
  body->addWidget(iconLabel, 0, Qt::AlignTop);
  body->addSpacing(12);
  body->addWidget(textLabel, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(dontShow);
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(yes);
  buttons->addWidget(no);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(body);
  layout->addSpacing(8);
  layout->addLayout(buttons);
  // The window takes the layout's fixed size, so the label's 360 to 520 pixel width bounds decide
  // how wide it is.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void MessageWindow::answerWith(int code) {
  m_answer = code;
  accept();
}

int MessageWindow::ask() {
  centerOnScreen(*this);
  exec();
  return m_answer;
}

}  // namespace kelvane::app
