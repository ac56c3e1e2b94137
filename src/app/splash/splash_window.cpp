/*
 * Shows the startup splash: a picture over a row holding the version line and a Start button,
 * fixed in size and centred. Four paths end it: the single-shot timer after kShowTimeMs, a mouse
 * release on the picture, any key press, or Start. All of them go through finish, which runs only
 * once and hands control to the main window callback.
 */
#include "app/splash/splash_window.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "app/dialogs/window_placement.h"
#include "app/main_window/program_picture.h"

namespace kelvane::app {

SplashWindow::SplashWindow(const link::ProgramInfo& program, std::function<void()> showMainWindow,
                           QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint),
      m_showMainWindow(std::move(showMainWindow)) {
  setObjectName("frmSplash");
  setWindowTitle(QStringLiteral("Kelvane"));
  setStyleSheet(QStringLiteral("#frmSplash { background: #0a1428; } #frmSplash QLabel { color: #c8d4e4; }"));

  m_picture = new QLabel(this);
  m_picture->setObjectName("SplashPicture");
  m_picture->setPixmap(programPicture());
  // Mouse releases on the picture label are caught in eventFilter, since a QLabel has no click
  // signal.
  m_picture->installEventFilter(this);
  m_version = new QLabel(QString::fromStdString(link::versionLine(program)), this);
  m_version->setObjectName("VersionLabel");
  m_start = new QPushButton(QStringLiteral("&Start"), this);
  m_start->setObjectName("StartButton");
  connect(m_start, &QPushButton::clicked, this, [this] {
    // The label changes colour first, so the press is seen before the main window loads.
    m_start->setStyleSheet(QStringLiteral("color: #c05000;"));
    // repaint paints at once, before finish blocks in the main window callback.
    m_start->repaint();
    finish();
  });

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(m_version, 1);
  bottom->addWidget(m_start);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 10);
  layout->addWidget(m_picture);
  bottom->setContentsMargins(12, 0, 12, 0);
  layout->addLayout(bottom);
  // SetFixedSize fixes the window to the layout's size hint, so the centring below works with the
  // final size.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  centerOnScreen(*this);

  m_timer = new QTimer(this);
  m_timer->setSingleShot(true);
  m_timer->setInterval(kShowTimeMs);
  connect(m_timer, &QTimer::timeout, this, &SplashWindow::finish);
  m_timer->start();
}

void SplashWindow::finish() {
  if (m_finished) return;
  m_finished = true;
  // The wait cursor and processEvents come before the callback so the cursor change is seen while
  // the main window loads. m_finished is already set, so a timeout arriving meanwhile returns at
  // once.
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  QCoreApplication::processEvents();
  if (m_showMainWindow) m_showMainWindow();
  m_timer->stop();
  close();
  QGuiApplication::restoreOverrideCursor();
}

void SplashWindow::keyPressEvent(QKeyEvent* event) {
  // Any key ends the splash, and the event is accepted so it goes no further.
  event->accept();
  finish();
}

bool SplashWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_picture && event->type() == QEvent::MouseButtonRelease) {
    finish();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace kelvane::app
