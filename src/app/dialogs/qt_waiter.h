#pragma once
// Waiting in the windows: pending events are processed (kill buttons and Ctrl+K stay live) between short
// sleeps, on the monotonic clock.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include "link/waiter.h"

namespace kelvane::app {

class QtWaiter : public link::Waiter {
 public:
  QtWaiter() { m_clock.start(); }
  void processEvents() override { QCoreApplication::processEvents(QEventLoop::AllEvents); }
  void sleepMs(int milliseconds) override { QThread::msleep(static_cast<unsigned long>(milliseconds)); }
  int64_t nowMs() const override { return m_clock.elapsed(); }

 private:
  QElapsedTimer m_clock;  // monotonic where the platform offers it
};

}  // namespace kelvane::app
