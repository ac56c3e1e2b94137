// The scripted dialogs are what every area's tests rely on to notice a question nobody expected: check that
// they really fail a test in each of the ways they promise.
#include "scripted_dialogs.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace kelvane::testing {
namespace {

TEST(ScriptedDialogs, AnswersInOrderAndRecordsEveryQuestion) {
  ScriptedDialogs dialogs;
  // The answer calls chain, and each queued answer goes to the next question in order; every
  // question is recorded with its style and choices.
  dialogs.answerMessage(6, "Warning")
      .answerTrouble(2)
      .answerStandard(QuestionKind::YesNoCancel, StandardAnswer::Cancel);
  EXPECT_EQ(dialogs.ShowMessage("Go on?", "Warning", 4), 6);
  EXPECT_EQ(dialogs.AskTroubleChoice("Problem", "", "a", "b", "c"), 2);
  EXPECT_EQ(dialogs.askYesNoCancel("Dry Run Mode?", "text"), StandardAnswer::Cancel);
  ASSERT_EQ(dialogs.questions().size(), 3u);
  EXPECT_EQ(dialogs.questions()[0].style, 4);
  EXPECT_EQ(dialogs.questions()[1].choices, (std::vector<std::string>{"a", "b", "c"}));
  // Over the three questions, the only event recorded is a beep.
  EXPECT_EQ(dialogs.events(), std::vector<std::string>{"beep"});
}

TEST(ScriptedDialogs, UnexpectedQuestionFails) {
  // EXPECT_NONFATAL_FAILURE passes only if the block raises exactly one nonfatal failure whose
  // message contains the given text.
  EXPECT_NONFATAL_FAILURE(
      {
        ScriptedDialogs dialogs;
        EXPECT_EQ(dialogs.ShowMessage("Sure?", "Warning", 4), 7) << "the safe answer while failing";
      },
      "unexpected question");
}

TEST(ScriptedDialogs, UnusedAnswerFails) {
  // No question is asked, so the queued answer is still unused when the temporary is destroyed at
  // the end of the statement.
  EXPECT_NONFATAL_FAILURE({ ScriptedDialogs().answerMessage(1); }, "never asked for");
}

TEST(ScriptedDialogs, WrongKindTitleOrTextFails) {
  EXPECT_NONFATAL_FAILURE(
      {
        ScriptedDialogs dialogs;
        dialogs.answerTrouble(1);
        dialogs.ShowMessage("x", "Notice", 64);
      },
      "the script answers a AskTroubleChoice");
  EXPECT_NONFATAL_FAILURE(
      {
        ScriptedDialogs dialogs;
        dialogs.answerMessage(1, "Warning");
        dialogs.ShowMessage("x", "Notice", 64);
      },
      "expected the title");
  // With std::nullopt for the title, only the text condition is left to fail here.
  EXPECT_NONFATAL_FAILURE(
      {
        ScriptedDialogs dialogs;
        dialogs.answerMessage(1, std::nullopt, "amplifier");
        dialogs.ShowMessage("limit", "Warning", 16);
      },
      "expected a text containing");
}

// Style 64 is an OK-only message without a don't-show box, so it cannot give an answer of 6 or a
// ticked box.
TEST(ScriptedDialogs, AnAnswerTheWindowCannotGiveFails) {
  EXPECT_NONFATAL_FAILURE(
      {
        ScriptedDialogs dialogs;
        dialogs.answerMessage(6);
        dialogs.ShowMessage("Just so you know", "Notice", 64);  // OK only
      },
      "an OK message cannot be answered 6");
  EXPECT_NONFATAL_FAILURE(
      {
        ScriptedDialogs dialogs;
        dialogs.answerMessageTickingDontShow(1);
        dialogs.ShowMessage("no box here", "Notice", 64);
      },
      "don't-show box");
}

}  // namespace
}  // namespace kelvane::testing
