/*
 * Tests how ConsoleDialogs answers questions in a command-line run from an AnswerPolicy. Scripted
 * answers are taken first, one per question in the order added, and yes-to-all applies after them.
 * A question left without a fitting answer throws UnansweredQuestion and is recorded in the
 * transcript. With the third constructor argument false the message is printed; with it true, as
 * in the later tests, nothing is printed.
 */
#include "cli/console_dialogs.h"

#include <gtest/gtest.h>

#include <sstream>

namespace kelvane::cli {
namespace {

using link::StandardAnswer;

TEST(ConsoleDialogs, PlainMessagesNeedNoAnswerAndArePrintedWithLineBreaks) {
  std::ostringstream out;
  ConsoleDialogs dialogs(AnswerPolicy{}, out, false);
  // A message with only an OK button is answered kOk without using any answer. The CR inside the
  // text comes out as a line break.
  EXPECT_EQ(dialogs.ShowMessage("first\rsecond", "Notice", link::style::kInformation), link::answer::kOk);
  EXPECT_EQ(out.str(), "[Notice] first\nsecond\n");
  // Even a message that needs no answer is recorded, with kind "message".
  ASSERT_EQ(dialogs.transcript().size(), 1u);
  EXPECT_EQ(dialogs.transcript()[0].kind, "message");
}

TEST(ConsoleDialogs, AQuestionWithoutAnswersEndsTheCommand) {
  std::ostringstream out;
  ConsoleDialogs dialogs(AnswerPolicy{}, out, true);
  // The kYesNo style makes this a question. The default policy has nothing to answer it with, so
  // it throws rather than assuming No.
  EXPECT_THROW(dialogs.ShowMessage("Proceed?", "Warning", link::style::kYesNo | link::style::kQuestion),
               UnansweredQuestion);
  EXPECT_THROW(dialogs.askYesNo("Kelvane", "Open?"), UnansweredQuestion);
  EXPECT_THROW(dialogs.askSaveFileName("Save", "*.dat", "motor1.dat"), UnansweredQuestion);
  EXPECT_TRUE(out.str().empty());  // quiet: the transcript carries them
  // The last unanswered question is logged with "(no answer)" as its answer.
  EXPECT_EQ(dialogs.transcript().back().answer, "(no answer)");
}

TEST(ConsoleDialogs, YesToAllAnswersYesNoQuestionsButNotChoices) {
  std::ostringstream out;
  AnswerPolicy policy;
  policy.setYesToAll(true);
  ConsoleDialogs dialogs(policy, out, true);
  // Yes-to-all answers a Yes/No box with kYes, a Yes/No/Cancel question with Yes and an OK/Cancel
  // question with Ok.
  EXPECT_EQ(dialogs.ShowMessage("Proceed?", "Warning", link::style::kYesNo), link::answer::kYes);
  EXPECT_EQ(dialogs.askYesNoCancel("Kelvane", "Try again?"), StandardAnswer::Yes);
  EXPECT_EQ(dialogs.askOkCancel("Kelvane", "Go on?"), StandardAnswer::Ok);
  // A three-way choice has no "yes": only a script can choose.
  EXPECT_THROW(dialogs.AskTroubleChoice("Problem", "What now?", "a", "b", "c"), UnansweredQuestion);
}

TEST(ConsoleDialogs, ScriptedAnswersAreUsedInOrderBeforeYesToAll) {
  std::ostringstream out;
  AnswerPolicy policy;
  policy.add("No");
  policy.add("2");
  policy.add("/tmp/motor1.dat");
  policy.add("cancel");
  policy.setYesToAll(true);
  ConsoleDialogs dialogs(policy, out, true);
  // The four scripted answers go to the next four questions in turn: "No" to the Yes/No box, "2"
  // to the three-way choice, the path to the save dialog and "cancel" to Yes/No/Cancel.
  EXPECT_EQ(dialogs.ShowMessage("Proceed?", "Warning", link::style::kYesNo), link::answer::kNo);
  EXPECT_EQ(dialogs.AskTroubleChoice("Problem", "What now?", "a", "b", "c"), 2);
  EXPECT_EQ(dialogs.askSaveFileName("Save", "*.dat", "m.dat"), std::optional<std::string>("/tmp/motor1.dat"));
  EXPECT_EQ(dialogs.askYesNoCancel("Kelvane", "Try again?"), StandardAnswer::Cancel);
  EXPECT_EQ(dialogs.askYesNo("Kelvane", "Again?"), StandardAnswer::Yes);  // the script is used up
}

TEST(ConsoleDialogs, AScriptedChoiceThatIsNoChoiceIsUnanswered) {
  std::ostringstream out;
  AnswerPolicy policy;
  policy.add("yes");
  ConsoleDialogs dialogs(policy, out, true);
  // "yes" is no choice number, so the three-way choice throws instead of taking an item.
  EXPECT_THROW(dialogs.AskTroubleChoice("Problem", "What now?", "a", "b", "c"), UnansweredQuestion);
}

// A script out of step with the questions must not read as No (or as list item 0): the command ends
// unanswered.
TEST(ConsoleDialogs, AScriptedAnswerThatDoesNotFitItsQuestionIsUnanswered) {
  std::ostringstream out;
  AnswerPolicy policy;
  policy.add("maybe");
  policy.add("/tmp/motor1.dat");
  policy.add("7");
  policy.add("1x");
  ConsoleDialogs dialogs(policy, out, true);
  // "maybe" fits no Yes/No button. The entry is still used up, because the next question gets the
  // path.
  EXPECT_THROW(dialogs.ShowMessage("Go on?", "Warning", link::style::kYesNo), UnansweredQuestion);
  // A path is no OK/Cancel answer.
  EXPECT_THROW(dialogs.askOkCancel("Kelvane", "Go on?"), UnansweredQuestion);
  // "7" is beyond the two-item list.
  EXPECT_THROW(dialogs.chooseFromList("Motor", "Which?", {"1", "2"}), UnansweredQuestion);
  // "1x" is not a whole number, so it is not read as item 1.
  EXPECT_THROW(dialogs.chooseFromList("Motor", "Which?", {"1", "2"}), UnansweredQuestion);
}

}  // namespace
}  // namespace kelvane::cli
