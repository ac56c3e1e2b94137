/*
 * Shows a small always-on-top information notice that does not take focus, for the moment before
 * the caller starts its work. present sets the title and text, centers and shows the notice, then
 * handles pending events other than user input so the notice is drawn before control returns.
 */
#include "app/dialogs/busy_notice.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>

#include "app/dialogs/message_text.h"
#include "app/dialogs/window_placement.h"

namespace kelvane::app {

BusyNotice::BusyNotice(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName("BusyNotice");
  // Showing without activation leaves keyboard focus in the window the user was working in.
  setAttribute(Qt::WA_ShowWithoutActivating);
  auto* icon = new QLabel(this);
  icon->setObjectName("BusyIcon");
  icon->setPixmap(QPixmap(":/icons/information.png"));
  icon->setFixedSize(48, 48);
  m_text = new QLabel(this);
  m_text->setObjectName("BusyText");
  m_text->setWordWrap(true);
  m_text->setTextFormat(Qt::PlainText);
  m_text->setMinimumWidth(300);
  m_text->setMaximumWidth(480);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(icon, 0, Qt::AlignTop);
  layout->addSpacing(10);
  layout->addWidget(m_text, 1);
  layout->setContentsMargins(16, 16, 16, 16);
  // With a fixed size constraint the window always takes its layout's size hint, so each new text
  // resizes it within the 300 to 480 pixel text width.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void BusyNotice::present(const QString& title, const QString& text) {
  setWindowTitle(title);
  m_text->setText(withLineBreaks(text));
  centerOnScreen(*this);
  show();
  raise();
  repaint();
  // Let the window system map and draw the notice now: the caller starts its work right after this returns.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace kelvane::app
