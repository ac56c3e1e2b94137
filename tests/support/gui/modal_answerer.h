// Answers the modal windows a piece of code opens, in order, while that code blocks in the window's own event
// loop. Each expected window names its title and a part of its text; a window with another title or text, a
// window nobody expected, or an expected window that does not come within the time-out fails the test (and
// is closed, so the code under test goes on instead of hanging). With KELVANE_SHOTS each window is saved.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <deque>
#include <functional>
#include <utility>

#include "screenshots.h"

namespace kelvane::testing {

using ModalAction = std::function<void(QWidget*)>;

// What a window shows as text: a standard box's text, else every visible label's text, one a line.
inline QString modalText(QWidget* window) {
  if (auto* box = qobject_cast<QMessageBox*>(window)) return box->text() + '\n' + box->informativeText();
  QStringList texts;
  for (QLabel* label : window->findChildren<QLabel*>()) {
    if (label->isVisibleTo(window) && !label->text().isEmpty()) texts << label->text();
  }
  return texts.join('\n');
}

// Clicks the visible button whose caption (without "&") or object name is `button`.
inline ModalAction press(const QString& button) {
  return [button](QWidget* window) {
    for (QAbstractButton* candidate : window->findChildren<QAbstractButton*>()) {
      if (candidate->isVisibleTo(window) &&
          (candidate->text().remove('&') == button || candidate->objectName() == button)) {
        candidate->click();
        return;
      }
    }
    ADD_FAILURE() << "no button " << button.toStdString() << " on " << window->windowTitle().toStdString();
    window->close();
  };
}

// Marks a window answered until it hides, so a window shown again (the same object) is answered again.
class AnsweredMark : public QObject {
 public:
  static constexpr const char* kProperty = "kelvaneModalAnswered";
  static void set(QWidget* window) {
    static AnsweredMark mark;
    window->setProperty(kProperty, true);
    window->removeEventFilter(&mark);
    window->installEventFilter(&mark);
  }
  static bool isSet(QWidget* window) { return window->property(kProperty).toBool(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Hide) watched->setProperty(kProperty, false);
    return false;
  }
};

struct ExpectedModal {
  QString title;  // the window's title, exactly
  QString text;   // a part of its text ("" checks nothing)
  ModalAction act;
};

class ModalAnswerer {
 public:
  explicit ModalAnswerer(std::deque<ExpectedModal> expected = {}, int timeoutMs = 10000)
      : m_expected(std::move(expected)), m_timeoutMs(timeoutMs), m_deadline(timeoutMs) {
    QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
    m_timer.start(10);
  }
  ~ModalAnswerer() {
    for (const ExpectedModal& missing : m_expected)
      ADD_FAILURE() << "the window \"" << missing.title.toStdString() << "\" never came";
  }
  ModalAnswerer(const ModalAnswerer&) = delete;
  ModalAnswerer& operator=(const ModalAnswerer&) = delete;

  ModalAnswerer& expect(const QString& title, const QString& text, ModalAction act) {
    if (m_expected.empty()) m_deadline.setRemainingTime(m_timeoutMs);
    m_expected.push_back({title, text, std::move(act)});
    return *this;
  }
  // The titles of the windows answered so far, in order, and what each said (modalText).
  const QStringList& titles() const { return m_titles; }
  const QStringList& texts() const { return m_texts; }
  bool allUsed() const { return m_expected.empty(); }

 private:
  void poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible() || AnsweredMark::isSet(modal)) {
      if (!m_expected.empty() && m_deadline.hasExpired()) {
        ADD_FAILURE() << "timed out waiting for the window \"" << m_expected.front().title.toStdString()
                      << "\"";
        m_expected.clear();
      }
      return;
    }
    AnsweredMark::set(modal);
    m_titles << modal->windowTitle();
    m_texts << modalText(modal);
    saveShot(modal, QString("modal-%1-%2").arg(++m_count, 2, 10, QChar('0')).arg(modal->objectName()));
    if (m_expected.empty()) {
      ADD_FAILURE() << "unexpected window \"" << modal->windowTitle().toStdString()
                    << "\": " << modalText(modal).toStdString();
      modal->close();
      return;
    }
    ExpectedModal wanted = std::move(m_expected.front());
    m_expected.pop_front();
    m_deadline.setRemainingTime(m_timeoutMs);
    EXPECT_EQ(modal->windowTitle().toStdString(), wanted.title.toStdString());
    if (!wanted.text.isEmpty()) {
      EXPECT_TRUE(modalText(modal).contains(wanted.text))
          << "\"" << modal->windowTitle().toStdString() << "\" says: " << modalText(modal).toStdString()
          << "\nexpected a part: " << wanted.text.toStdString();
    }
    if (wanted.act) wanted.act(modal);
  }

  std::deque<ExpectedModal> m_expected;
  int m_timeoutMs;
  QDeadlineTimer m_deadline;
  QStringList m_titles;
  QStringList m_texts;
  QTimer m_timer;
  int m_count = 0;
};

}  // namespace kelvane::testing
