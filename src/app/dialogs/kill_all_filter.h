#pragma once
// Ctrl+K in any window of the program kills all motors: one filter on the application sees the key before any
// window or control does (a text box would otherwise take Ctrl+K for itself).

#include <QObject>

namespace kelvane::link {
class ControllerLink;
}

namespace kelvane::app {

class KillAllFilter : public QObject {
  Q_OBJECT
 public:
  // Installs the filter on the running application, once: a second call returns the filter already there.
  static KillAllFilter* install(link::ControllerLink& link);
  // The installed filter, or null.
  static KillAllFilter* installed();

  int killsSent() const { return m_killsSent; }
  // A widget with this property set to true takes Ctrl+K itself (the terminal sends and echoes it).
  static constexpr const char* kHandlesKillAllItself = "handlesKillAllItself";

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  KillAllFilter(link::ControllerLink& link, QObject* parent);
  link::ControllerLink& m_link;
  int m_killsSent = 0;
};

}  // namespace kelvane::app
