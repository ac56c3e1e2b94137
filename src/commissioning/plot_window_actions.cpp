/*
 * Shows the two answers to the open-loop question as message boxes, and steps the warning
 * blinker's running and visible flags.
 */
#include "commissioning/plot_window_actions.h"

#include "commissioning/plot_texts.h"
#include "link/dialogs.h"

namespace kelvane::commissioning {

void answerDecodingLooksRight(link::Dialogs& dialogs) {
  dialogs.ShowMessage(texts::kDecodingCorrect, texts::kDecodingCorrectTitle, link::style::kHappy);
}

void answerDecodingLooksWrong(link::Dialogs& dialogs) {
  dialogs.ShowMessage(texts::kDecodingSuggestion, texts::kDecodingSuggestionTitle, link::style::kInformation);
}

WarningBlinker::Step WarningBlinker::start() {
  m_running = true;
  m_visible = true;
  return {true, kBeepsWhenShown};
}

// Before start or after stop a tick reports hidden with no beeps. Otherwise each tick flips the
// label, and only ticks that show it beep, so at 500 ms per toggle three beeps come once a second.
WarningBlinker::Step WarningBlinker::tick() {
  if (!m_running) return {false, 0};
  m_visible = !m_visible;
  return {m_visible, m_visible ? kBeepsWhenShown : 0};
}

}  // namespace kelvane::commissioning
