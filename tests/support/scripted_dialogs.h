#pragma once
// Dialogs for tests: every question is answered from a script written before the code under test runs, and
// every question (and notice, cursor change, beep) is recorded. A question with no scripted answer, an answer
// of the wrong kind, or an answer left unused when the object goes away fails the running test.

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "link/dialogs.h"

namespace kelvane::testing {

using link::MouseCursor;
using link::StandardAnswer;

enum class QuestionKind { Message, Trouble, StandardMessage, YesNo, YesNoCancel, OkCancel, SaveFile, Choose };

const char* toString(QuestionKind kind);

struct Question {
  QuestionKind kind = QuestionKind::Message;
  std::string title;
  std::string text;
  int style = 0;                     // ShowMessage only
  std::vector<std::string> choices;  // trouble texts, list items, or {filter, default name}
};

class ScriptedDialogs : public link::Dialogs {
 public:
  // One scripted answer. Optional checks: the question's title must equal `title`, its text must contain
  // `textPart`.
  struct Answer {
    QuestionKind kind = QuestionKind::Message;
    int code = 0;  // ShowMessage code, trouble choice, list index (-1 = cancel)
    StandardAnswer standard = StandardAnswer::Ok;
    std::optional<std::string> fileName;  // SaveFile (nullopt = cancel)
    bool tickDontShow = false;            // tick the don't-show box before answering
    std::optional<std::string> title;
    std::optional<std::string> textPart;
  };

  ScriptedDialogs() = default;
  ~ScriptedDialogs() override;

  // Script (answers are used in order, whatever the kind of question).
  ScriptedDialogs& answerMessage(int code, std::optional<std::string> title = std::nullopt,
                                 std::optional<std::string> textPart = std::nullopt);
  ScriptedDialogs& answerMessageTickingDontShow(int code);
  ScriptedDialogs& answerTrouble(int choice, std::optional<std::string> title = std::nullopt);
  ScriptedDialogs& answerStandard(QuestionKind kind, StandardAnswer answer,
                                  std::optional<std::string> title = std::nullopt);
  ScriptedDialogs& answerSaveFile(std::optional<std::string> fileName);
  ScriptedDialogs& answerChoose(int index);  // -1 = cancel
  ScriptedDialogs& add(Answer answer);

  // Fails the running test when answers are left; clears them.
  void expectAllAnswered();
  size_t pendingAnswers() const { return m_script.size(); }

  const std::vector<Question>& questions() const { return m_questions; }
  // Notices, cursor changes and beeps in order: "busy <title>|<text>", "hide busy", "cursor Busy", "beep".
  const std::vector<std::string>& events() const { return m_events; }
  bool busyNoticeShown() const { return m_busyShown; }

  int ShowMessage(const std::string& text, const std::string& title, int style) override;
  void ShowBusyNotice(const std::string& title, const std::string& text) override;
  void HideBusyNotice() override;
  int AskTroubleChoice(const std::string& title, const std::string& message, const std::string& choice1,
                       const std::string& choice2, const std::string& choice3) override;
  void showStandardMessage(const std::string& title, const std::string& text) override;
  StandardAnswer askYesNo(const std::string& title, const std::string& text) override;
  StandardAnswer askYesNoCancel(const std::string& title, const std::string& text) override;
  StandardAnswer askOkCancel(const std::string& title, const std::string& text) override;
  std::optional<std::string> askSaveFileName(const std::string& title, const std::string& filter,
                                             const std::string& defaultName) override;
  std::optional<int> chooseFromList(const std::string& title, const std::string& prompt,
                                    const std::vector<std::string>& items) override;
  MouseCursor cursor() const override { return m_cursor; }
  void setCursor(MouseCursor cursor) override;
  void beep() override;

 private:
  // Records the question and takes the next answer; nullopt (after failing the test) when none fits.
  std::optional<Answer> take(const Question& question);
  StandardAnswer standardAnswer(const Question& question, StandardAnswer fallback);

  std::deque<Answer> m_script;
  std::vector<Question> m_questions;
  std::vector<std::string> m_events;
  MouseCursor m_cursor = MouseCursor::Default;
  bool m_busyShown = false;
};

}  // namespace kelvane::testing
