/*
 * Builds the modal three-choice window: a warning picture, the message, and three numbered
 * buttons, each with its text beside it. The window's own message and choice texts stand in for
 * any the caller leaves empty. Clicking a button stores its number, 1 to 3, and accepts the
 * dialog. ask centres the window, runs it and returns that number.
 */
#include "app/dialogs/trouble_window.h"

#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include "app/dialogs/message_text.h"
#include "app/dialogs/window_placement.h"

namespace kelvane::app {

const char* const TroubleWindow::kDesignMessage =
    "Before you can proceed to the next step, one or more steps must be repeated.  You may either";
const char* const TroubleWindow::kDesignChoices[3] = {"Do nothing!", "Do nothing!",
                                                      "Ignore the problem and continue to the next step."};

TroubleWindow::TroubleWindow(const QString& title, const QString& message, const QString& choice1,
                             const QString& choice2, const QString& choice3, QWidget* parent)
    : QDialog(parent) {
  setObjectName("TroubleWindow");
  setWindowTitle(title.isEmpty() ? QStringLiteral("Problem") : title);
  setModal(true);

  auto* picture = new QLabel(this);
  picture->setObjectName("TroublePicture");
  picture->setPixmap(QPixmap(":/icons/exclamation.png"));
  picture->setFixedSize(48, 48);

  // An empty message takes kDesignMessage; its line breaks are converted before it is shown as
  // plain text.
  auto* messageLabel =
      new QLabel(withLineBreaks(message.isEmpty() ? QString(kDesignMessage) : message), this);
  messageLabel->setObjectName("TroubleMessage");
  messageLabel->setWordWrap(true);
  messageLabel->setTextFormat(Qt::PlainText);
  messageLabel->setMinimumWidth(380);
  messageLabel->setMaximumWidth(520);

  auto* grid = new QGridLayout(this);
  grid->addWidget(picture, 0, 0, Qt::AlignTop);
  // Row 0 holds the picture in column 0 and the message across columns 1 and 2. Row 1 is a 6-pixel
  // gap. Choice n + 1 sits in row 2 + n, so the first choice is in row 2 and the third in row 4.
  grid->addWidget(messageLabel, 0, 1, 1, 2);
  grid->setRowMinimumHeight(1, 6);
  const QString given[3] = {choice1, choice2, choice3};
  for (int n = 0; n < 3; ++n) {
    // The buttons are labelled &1 to &3, so Alt with the digit presses them.
    auto* button = new QPushButton(QString("&%1").arg(n + 1), this);
    button->setObjectName(QString("ChoiceButton%1").arg(n + 1));
    button->setFixedWidth(40);
    auto* text = new QLabel(withLineBreaks(given[n].isEmpty() ? QString(kDesignChoices[n]) : given[n]), this);
    text->setObjectName(QString("ChoiceText%1").arg(n + 1));
    text->setWordWrap(true);
    text->setTextFormat(Qt::PlainText);
    text->setFrameShape(QFrame::StyledPanel);
    text->setMargin(4);
    text->setMaximumWidth(470);
    grid->addWidget(button, 2 + n, 1, Qt::AlignTop);
    grid->addWidget(text, 2 + n, 2);
    connect(button, &QPushButton::clicked, this, [this, n] {
      m_answer = n + 1;
      accept();
    });
  }
  grid->setColumnStretch(2, 1);
  grid->setSizeConstraint(QLayout::SetFixedSize);
}

int TroubleWindow::ask() {
  centerOnScreen(*this);
  exec();
  return m_answer;
}

}  // namespace kelvane::app
