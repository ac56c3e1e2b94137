/*
 * Implements the dialogs interface for a run without a display. Every message and question goes
 * through show, which appends it to the transcript and prints it unless quiet. Answers come from
 * the AnswerPolicy: scripted lines first, one per question in the order the questions are asked,
 * then --yes for yes-no questions only. When no answer is left, or a scripted answer does not fit
 * the question, the question is recorded and UnansweredQuestion is thrown.
 */
#include "cli/console_dialogs.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <ostream>
#include <set>

namespace kelvane::cli {

namespace {
// The cast to unsigned char keeps tolower from receiving negative values for bytes above 127.
std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Strips spaces, tabs, CR and LF from both ends, so "  yes\r" gives "yes" (first 2, last 4, length
// 3). A line of whitespace alone gives "".
std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}
}  // namespace

// what() names only the title; the full question text is kept in the text field.
UnansweredQuestion::UnansweredQuestion(std::string title_, std::string text_)
    : std::runtime_error("unanswered question: " + title_),
      title(std::move(title_)),
      text(std::move(text_)) {}

bool AnswerPolicy::loadFile(const std::string& path, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read the answers file " + path;
    return false;
  }
  std::string line;
  while (std::getline(in, line)) {
    line = trimmed(line);
    // Trimming first means a CRLF line or an indented "#" line is still matched correctly.
    if (line.empty() || line.front() == '#') continue;
    m_scripted.push_back(line);
  }
  return true;
}

// Each caller checks hasScripted before calling this, because the deque must not be empty.
std::string AnswerPolicy::takeScripted() {
  std::string answer = m_scripted.front();
  m_scripted.pop_front();
  return answer;
}

// Turns CR and CRLF each into one newline and keeps a lone LF, so "a\r\nb\rc" becomes "a\nb\nc".
std::string withNewLines(std::string text) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      result += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      result += text[i];
    }
  }
  return result;
}

ConsoleDialogs::ConsoleDialogs(AnswerPolicy policy, std::ostream& out, bool quiet)
    : m_policy(std::move(policy)), m_out(out), m_quiet(quiet) {}

// Records go into the transcript even when quiet, so the transcript holds the whole run.
void ConsoleDialogs::show(const DialogRecord& record) {
  m_transcript.push_back(record);
  if (m_quiet) return;
  m_out << "[" << record.title << "] " << withNewLines(record.text);
  if (!record.answer.empty()) m_out << "\n  -> " << record.answer;
  m_out << "\n";
  m_out.flush();
}

// Scripted answers are compared in lower case. Under --yes, okCancel picks "ok" instead of "yes"
// so the record shows the button that was meant.
std::string ConsoleDialogs::yesNoAnswer(const std::string& title, const std::string& text, bool okCancel) {
  std::string answer;
  if (m_policy.hasScripted()) {
    answer = lowered(m_policy.takeScripted());
    // A script that is out of step with the questions is not read as No: the run ends unanswered.
    static const std::set<std::string> kAnswers = {"yes", "y", "no", "n", "ok", "cancel"};
    // The rejected line has already been taken from the script, and it is recorded before the
    // throw.
    if (kAnswers.count(answer) == 0) {
      show({"question", title, text, answer});
      throw UnansweredQuestion(
          title, text + "\r(the scripted answer \"" + answer + "\" is not yes, no, ok or cancel)");
    }
  } else if (m_policy.yesToAll()) {
    answer = okCancel ? "ok" : "yes";
  } else {
    show({"question", title, text, "(no answer)"});
    throw UnansweredQuestion(title, text);
  }
  show({"question", title, text, answer});
  return answer;
}

int ConsoleDialogs::ShowMessage(const std::string& text, const std::string& title, int style) {
  // Without the yes-no style bit this is a plain message: it consumes no scripted answer and
  // returns OK.
  if ((style & link::style::kYesNo) == 0) {
    show({"message", title, text, ""});
    return link::answer::kOk;
  }
  const std::string answer = yesNoAnswer(title, text, false);
  // Every accepted answer other than yes or y, including "ok" and "cancel", counts as No.
  return answer == "yes" || answer == "y" ? link::answer::kYes : link::answer::kNo;
}

void ConsoleDialogs::ShowBusyNotice(const std::string& title, const std::string& text) {
  show({"notice", title, text, ""});
}

int ConsoleDialogs::AskTroubleChoice(const std::string& title, const std::string& message,
                                     const std::string& choice1, const std::string& choice2,
                                     const std::string& choice3) {
  // Choices are joined with CR like controller texts; show turns them into new lines.
  const std::string text = message + "\r1: " + choice1 + "\r2: " + choice2 + "\r3: " + choice3;
  if (!m_policy.hasScripted()) {
    show({"choice", title, text, "(no answer)"});
    throw UnansweredQuestion(title, text);
  }
  const std::string answer = m_policy.takeScripted();
  show({"choice", title, text, answer});
  // The answer is matched exactly as read, so "1" gives 1 and " 1" or "01" is refused.
  if (answer == "1" || answer == "2" || answer == "3") return answer.front() - '0';
  throw UnansweredQuestion(title, text + "\r(the scripted answer \"" + answer + "\" is not 1, 2 or 3)");
}

void ConsoleDialogs::showStandardMessage(const std::string& title, const std::string& text) {
  show({"message", title, text, ""});
}

link::StandardAnswer ConsoleDialogs::askYesNo(const std::string& title, const std::string& text) {
  const std::string answer = yesNoAnswer(title, text, false);
  return answer == "yes" || answer == "y" ? link::StandardAnswer::Yes : link::StandardAnswer::No;
}

link::StandardAnswer ConsoleDialogs::askYesNoCancel(const std::string& title, const std::string& text) {
  const std::string answer = yesNoAnswer(title, text, false);
  if (answer == "yes" || answer == "y") return link::StandardAnswer::Yes;
  if (answer == "no" || answer == "n") return link::StandardAnswer::No;
  // Here "ok" and "cancel" both lead to Cancel.
  return link::StandardAnswer::Cancel;
}

link::StandardAnswer ConsoleDialogs::askOkCancel(const std::string& title, const std::string& text) {
  const std::string answer = yesNoAnswer(title, text, true);
  // Yes is taken as OK; no, n and cancel give Cancel.
  return answer == "ok" || answer == "yes" || answer == "y" ? link::StandardAnswer::Ok
                                                            : link::StandardAnswer::Cancel;
}

std::optional<std::string> ConsoleDialogs::askSaveFileName(const std::string& title,
                                                           const std::string& filter,
                                                           const std::string& defaultName) {
  const std::string text = "A file name (" + filter + "), e.g. " + defaultName;
  if (!m_policy.hasScripted()) {
    show({"file", title, text, "(no answer)"});
    throw UnansweredQuestion(title, text);
  }
  const std::string answer = m_policy.takeScripted();
  show({"file", title, text, answer});
  // Only "cancel" in any case means no file; any other text is returned unchanged as the name.
  if (lowered(answer) == "cancel") return std::nullopt;
  return answer;
}

std::optional<int> ConsoleDialogs::chooseFromList(const std::string& title, const std::string& prompt,
                                                  const std::vector<std::string>& items) {
  std::string text = prompt;
  // Items are listed from 0, the same index the script must give.
  for (std::size_t i = 0; i < items.size(); ++i) text += "\r" + std::to_string(i) + ": " + items[i];
  if (!m_policy.hasScripted()) {
    show({"list", title, text, "(no answer)"});
    throw UnansweredQuestion(title, text);
  }
  const std::string answer = m_policy.takeScripted();
  show({"list", title, text, answer});
  if (lowered(answer) == "cancel") return std::nullopt;
  try {
    std::size_t used = 0;
    const int index = std::stoi(answer, &used);
    // The used check refuses trailing text such as "2x". With three items, "3" is out of range.
    // Both cases, and a stoi failure, end as UnansweredQuestion.
    if (used != answer.size() || index < 0 || index >= static_cast<int>(items.size()))
      throw std::out_of_range(answer);
    return index;
  } catch (const std::exception&) {
    throw UnansweredQuestion(title, text + "\r(the scripted answer \"" + answer + "\" is not a list index)");
  }
}

}  // namespace kelvane::cli
