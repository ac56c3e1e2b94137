/*
 * Answers each dialog call from a queue of scripted answers, in order, and records every question
 * and every notice, cursor change and beep. The answer builders fill an Answer and queue it
 * through add. Each dialog override builds a Question and hands it to take, which records it, pops
 * the front answer and checks its kind, title and text part, failing the running test on a
 * mismatch. When take returns nothing, each override returns a fixed fallback so the code under
 * test can go on. Answers never used fail the test in expectAllAnswered, which the destructor also
 * runs.
 */
#include "scripted_dialogs.h"

#include <gtest/gtest.h>

namespace kelvane::testing {

// Gives the names used in failure messages; "?" is reached only for a value outside the enum.
const char* toString(QuestionKind kind) {
  switch (kind) {
    case QuestionKind::Message:
      return "ShowMessage";
    case QuestionKind::Trouble:
      return "AskTroubleChoice";
    case QuestionKind::StandardMessage:
      return "standard message";
    case QuestionKind::YesNo:
      return "standard Yes/No";
    case QuestionKind::YesNoCancel:
      return "standard Yes/No/Cancel";
    case QuestionKind::OkCancel:
      return "standard OK/Cancel";
    case QuestionKind::SaveFile:
      return "save-file dialog";
    case QuestionKind::Choose:
      return "list choice";
  }
  return "?";
}

namespace {
const char* toString(MouseCursor cursor) {
  switch (cursor) {
    case MouseCursor::Default:
      return "Default";
    case MouseCursor::Arrow:
      return "Arrow";
    case MouseCursor::Busy:
      return "Busy";
  }
  return "?";
}
}  // namespace

// A test that never calls expectAllAnswered itself still fails here when scripted answers are left
// over.
ScriptedDialogs::~ScriptedDialogs() {
  expectAllAnswered();
}

void ScriptedDialogs::expectAllAnswered() {
  for (const Answer& unused : m_script) {
    ADD_FAILURE() << "scripted answer never asked for: " << toString(unused.kind)
                  << (unused.title ? " titled \"" + *unused.title + "\"" : std::string());
  }
  // Clearing makes a later call, such as the destructor's after an explicit check, report each
  // leftover answer only once.
  m_script.clear();
}

ScriptedDialogs& ScriptedDialogs::add(Answer answer) {
  m_script.push_back(std::move(answer));
  return *this;
}

ScriptedDialogs& ScriptedDialogs::answerMessage(int code, std::optional<std::string> title,
                                                std::optional<std::string> textPart) {
  Answer answer;
  answer.kind = QuestionKind::Message;
  answer.code = code;
  answer.title = std::move(title);
  answer.textPart = std::move(textPart);
  return add(answer);
}

ScriptedDialogs& ScriptedDialogs::answerMessageTickingDontShow(int code) {
  Answer answer;
  answer.kind = QuestionKind::Message;
  answer.code = code;
  answer.tickDontShow = true;
  return add(answer);
}

ScriptedDialogs& ScriptedDialogs::answerTrouble(int choice, std::optional<std::string> title) {
  Answer answer;
  answer.kind = QuestionKind::Trouble;
  answer.code = choice;
  answer.title = std::move(title);
  return add(answer);
}

ScriptedDialogs& ScriptedDialogs::answerStandard(QuestionKind kind, StandardAnswer standard,
                                                 std::optional<std::string> title) {
  Answer answer;
  answer.kind = kind;
  answer.standard = standard;
  answer.title = std::move(title);
  return add(answer);
}

ScriptedDialogs& ScriptedDialogs::answerSaveFile(std::optional<std::string> fileName) {
  Answer answer;
  answer.kind = QuestionKind::SaveFile;
  answer.fileName = std::move(fileName);
  return add(answer);
}

ScriptedDialogs& ScriptedDialogs::answerChoose(int index) {
  Answer answer;
  answer.kind = QuestionKind::Choose;
  answer.code = index;
  return add(answer);
}

// The question is recorded before any check, so questions() also lists questions that failed the
// test.
std::optional<ScriptedDialogs::Answer> ScriptedDialogs::take(const Question& question) {
  m_questions.push_back(question);
  const std::string what =
      std::string(toString(question.kind)) + " \"" + question.title + "\": \"" + question.text + "\"";
  if (m_script.empty()) {
    ADD_FAILURE() << "unexpected question, no answer scripted: " << what;
    return std::nullopt;
  }
  Answer answer = m_script.front();
  m_script.pop_front();
  // An answer of the wrong kind is still removed from the queue, so it is not offered to the next
  // question.
  if (answer.kind != question.kind) {
    ADD_FAILURE() << "the script answers a " << toString(answer.kind) << " but was asked " << what;
    return std::nullopt;
  }
  // Title and text part are checked only when the script set them; a mismatch fails the test, but
  // the answer is still used.
  if (answer.title && *answer.title != question.title) {
    ADD_FAILURE() << "expected the title \"" << *answer.title << "\" but was asked " << what;
  }
  if (answer.textPart && question.text.find(*answer.textPart) == std::string::npos) {
    ADD_FAILURE() << "expected a text containing \"" << *answer.textPart << "\" but was asked " << what;
  }
  return answer;
}

int ScriptedDialogs::ShowMessage(const std::string& text, const std::string& title, int style) {
  const auto answer = take({QuestionKind::Message, title, text, style, {}});
  // Without a fitting answer, a Yes/No message gets No and any other message gets OK. For example,
  // a style with the kYesNo bit and an empty script returns kNo.
  const bool yesNo = (style & link::style::kYesNo) != 0;
  if (!answer) return yesNo ? link::answer::kNo : link::answer::kOk;
  if (yesNo && answer->code != link::answer::kYes && answer->code != link::answer::kNo) {
    ADD_FAILURE() << "a Yes/No message cannot be answered " << answer->code << ": \"" << text << "\"";
  }
  if (!yesNo && answer->code != link::answer::kOk) {
    ADD_FAILURE() << "an OK message cannot be answered " << answer->code << ": \"" << text << "\"";
  }
  // The don't-show flag is set only when the message's style has the kDontShowBox bit; otherwise
  // the test fails and the flag stays as it was.
  if (answer->tickDontShow) {
    if ((style & link::style::kDontShowBox) == 0) {
      ADD_FAILURE() << "the script ticks a don't-show box the message does not show: \"" << text << "\"";
    } else {
      setDontShowAgain(true);
    }
  }
  return answer->code;
}

// The cursor becomes Busy without a "cursor" event, so events() shows only the "busy" line here.
void ScriptedDialogs::ShowBusyNotice(const std::string& title, const std::string& text) {
  m_events.push_back("busy " + title + "|" + text);
  m_busyShown = true;
  m_cursor = MouseCursor::Busy;
}

void ScriptedDialogs::HideBusyNotice() {
  m_events.push_back("hide busy");
  m_busyShown = false;
  m_cursor = MouseCursor::Default;
}

int ScriptedDialogs::AskTroubleChoice(const std::string& title, const std::string& message,
                                      const std::string& choice1, const std::string& choice2,
                                      const std::string& choice3) {
  // The beep is recorded before the question is taken, so it appears in events() even when no
  // answer fits.
  beep();
  const auto answer = take({QuestionKind::Trouble, title, message, 0, {choice1, choice2, choice3}});
  // Without a fitting answer the third choice is returned.
  if (!answer) return 3;
  if (answer->code < 1 || answer->code > 3)
    ADD_FAILURE() << "a trouble choice is 1, 2 or 3, not " << answer->code;
  return answer->code;
}

// The fallback used when no answer fits is Ok for a plain message, No for Yes/No, and Cancel for
// Yes/No/Cancel and OK/Cancel.
StandardAnswer ScriptedDialogs::standardAnswer(const Question& question, StandardAnswer fallback) {
  const auto answer = take(question);
  return answer ? answer->standard : fallback;
}

void ScriptedDialogs::showStandardMessage(const std::string& title, const std::string& text) {
  standardAnswer({QuestionKind::StandardMessage, title, text, 0, {}}, StandardAnswer::Ok);
}

StandardAnswer ScriptedDialogs::askYesNo(const std::string& title, const std::string& text) {
  return standardAnswer({QuestionKind::YesNo, title, text, 0, {}}, StandardAnswer::No);
}

StandardAnswer ScriptedDialogs::askYesNoCancel(const std::string& title, const std::string& text) {
  return standardAnswer({QuestionKind::YesNoCancel, title, text, 0, {}}, StandardAnswer::Cancel);
}

StandardAnswer ScriptedDialogs::askOkCancel(const std::string& title, const std::string& text) {
  return standardAnswer({QuestionKind::OkCancel, title, text, 0, {}}, StandardAnswer::Cancel);
}

std::optional<std::string> ScriptedDialogs::askSaveFileName(const std::string& title,
                                                            const std::string& filter,
                                                            const std::string& defaultName) {
  // The question's text is empty; its choices hold the filter and the default name. A scripted
  // nullopt file name acts as a cancel.
  const auto answer = take({QuestionKind::SaveFile, title, "", 0, {filter, defaultName}});
  return answer ? answer->fileName : std::nullopt;
}

std::optional<int> ScriptedDialogs::chooseFromList(const std::string& title, const std::string& prompt,
                                                   const std::vector<std::string>& items) {
  const auto answer = take({QuestionKind::Choose, title, prompt, 0, items});
  // A negative index means cancel. An index past the list fails the test: with 3 items, index 3 is
  // reported and nullopt is returned.
  if (!answer || answer->code < 0) return std::nullopt;
  if (answer->code >= static_cast<int>(items.size())) {
    ADD_FAILURE() << "the script chooses entry " << answer->code << " of " << items.size();
    return std::nullopt;
  }
  return answer->code;
}

// Unlike the busy notice, an explicit cursor change is recorded, e.g. "cursor Arrow".
void ScriptedDialogs::setCursor(MouseCursor cursor) {
  m_cursor = cursor;
  m_events.push_back(std::string("cursor ") + toString(cursor));
}

void ScriptedDialogs::beep() {
  m_events.push_back("beep");
}

}  // namespace kelvane::testing
