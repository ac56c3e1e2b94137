#pragma once
// What the plot window's own buttons and timer do, apart from the widgets: the answers to the open-loop
// question and the blinking of the warning.

namespace kelvane::link {
class Dialogs;
}

namespace kelvane::commissioning {

// The user's verdict on an open-loop plot; the window closes after either answer.
void answerDecodingLooksRight(link::Dialogs& dialogs);
void answerDecodingLooksWrong(link::Dialogs& dialogs);

// The warning label blinks while shown; each time it comes up the program beeps three times so a technician
// looking at the motor hears it.
class WarningBlinker {
 public:
  static constexpr int kBeepsWhenShown = 3;
  static constexpr int kIntervalMs = 500;  // [ms] between two toggles

  struct Step {
    bool visible = false;
    int beeps = 0;
  };
  // The warning is shown: visible at once, with its beeps.
  Step start();
  // One timer tick: toggles the label.
  Step tick();
  // The warning is taken down (window closed or another plot shown).
  void stop() { m_running = false, m_visible = false; }
  bool running() const { return m_running; }
  bool visible() const { return m_visible; }

 private:
  bool m_running = false;
  bool m_visible = false;
};

}  // namespace kelvane::commissioning
