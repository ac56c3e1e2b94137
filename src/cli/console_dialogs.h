#pragma once
// The dialogs interface without a display: every message is printed (standard error) and kept in a
// transcript; a question is answered from the command line's policy (--yes, --answers FILE). A question
// nobody answered ends the command: ConsoleDialogs throws UnansweredQuestion before the caller can send
// anything further.

#include <deque>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <vector>

#include "link/dialogs.h"

namespace kelvane::cli {

struct UnansweredQuestion : std::runtime_error {
  UnansweredQuestion(std::string title, std::string text);
  std::string title;
  std::string text;
};

// One message or question as it was shown, and what answered it ("" for a plain message).
struct DialogRecord {
  std::string kind;  // "message", "question", "choice", "notice", "file", "list"
  std::string title;
  std::string text;
  std::string answer;
};

// The answers a run may give. Scripted answers are used first, in order; --yes then answers Yes / OK to any
// yes-no question that is left. Three-way choices, file names and list choices only come from the script.
class AnswerPolicy {
 public:
  void setYesToAll(bool on) { m_yesToAll = on; }
  // Lines of an answers file: "yes", "no", "ok", "cancel", "1".."3", a file name or a list index; blank lines
  // and lines starting with '#' are skipped. Returns false (and says why in error) for an unreadable file.
  bool loadFile(const std::string& path, std::string& error);
  void add(std::string answer) { m_scripted.push_back(std::move(answer)); }

  bool yesToAll() const { return m_yesToAll; }
  bool hasScripted() const { return !m_scripted.empty(); }
  std::string takeScripted();

 private:
  bool m_yesToAll = false;
  std::deque<std::string> m_scripted;
};

class ConsoleDialogs : public link::Dialogs {
 public:
  // Messages go to `out` unless quiet (the JSON output carries them instead).
  ConsoleDialogs(AnswerPolicy policy, std::ostream& out, bool quiet);

  int ShowMessage(const std::string& text, const std::string& title, int style) override;
  void ShowBusyNotice(const std::string& title, const std::string& text) override;
  void HideBusyNotice() override {}
  int AskTroubleChoice(const std::string& title, const std::string& message, const std::string& choice1,
                       const std::string& choice2, const std::string& choice3) override;
  void showStandardMessage(const std::string& title, const std::string& text) override;
  link::StandardAnswer askYesNo(const std::string& title, const std::string& text) override;
  link::StandardAnswer askYesNoCancel(const std::string& title, const std::string& text) override;
  link::StandardAnswer askOkCancel(const std::string& title, const std::string& text) override;
  std::optional<std::string> askSaveFileName(const std::string& title, const std::string& filter,
                                             const std::string& defaultName) override;
  std::optional<int> chooseFromList(const std::string& title, const std::string& prompt,
                                    const std::vector<std::string>& items) override;
  link::MouseCursor cursor() const override { return m_cursor; }
  void setCursor(link::MouseCursor cursor) override { m_cursor = cursor; }
  void beep() override {}

  const std::vector<DialogRecord>& transcript() const { return m_transcript; }

 private:
  // The scripted answer, else Yes when --yes holds, else the question is unanswered.
  std::string yesNoAnswer(const std::string& title, const std::string& text, bool okCancel);
  void show(const DialogRecord& record);

  AnswerPolicy m_policy;
  std::ostream& m_out;
  bool m_quiet;
  link::MouseCursor m_cursor = link::MouseCursor::Default;
  std::vector<DialogRecord> m_transcript;
};

// A controller text for a terminal: its CR line breaks become new lines.
std::string withNewLines(std::string text);

}  // namespace kelvane::cli
