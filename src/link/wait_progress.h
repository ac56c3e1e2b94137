#pragma once
// The notice that tells the user how long a wait on the controller still takes (a phasing hold, a test move):
// it comes up once the wait has lasted a second, counts down in whole seconds, and goes when the wait ends.

#include <cstdint>
#include <string>

namespace kelvane::link {

class Dialogs;

class WaitProgress {
 public:
  // title: the notice's title; what: what runs ("The rotor is held"); totalMs: the longest the wait may last.
  WaitProgress(Dialogs& dialogs, std::string title, std::string what, int64_t totalMs, int64_t startMs);
  ~WaitProgress();
  WaitProgress(const WaitProgress&) = delete;
  WaitProgress& operator=(const WaitProgress&) = delete;

  // Called as the wait goes on; re-labels the notice when the whole seconds left change.
  void update(int64_t nowMs);
  bool shown() const { return m_shown; }

  static constexpr int64_t kQuietMs = 1000;  // [ms] waits shorter than this show nothing

  // "The rotor is held: 3 s of 5 s left. The kill button or Ctrl+K stops it."
  static std::string text(const std::string& what, int64_t leftS, int64_t totalS);

 private:
  Dialogs& m_dialogs;
  std::string m_title;
  std::string m_what;
  int64_t m_totalMs;
  int64_t m_startMs;
  int64_t m_shownLeftS = -1;
  bool m_shown = false;
};

}  // namespace kelvane::link
