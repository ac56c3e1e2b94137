/*
 * Tests the wizard's page texts. It covers the page counter, titles and help topics by motor and
 * kind, the DAC hints, the six-step totals and count multiplication on page 7, and the decode
 * variable named on the decode-test pages. numberText puts a blank before non-negative numbers,
 * which is why "Page  3" and "channel  3" have two spaces.
 */
#include "wizard/page_texts.h"

#include <gtest/gtest.h>

#include "wizard/number_text.h"

namespace kelvane::wizard {
namespace {

TEST(PageTexts, CounterAndHintsPutABlankBeforeNonNegativeNumbers) {
  EXPECT_EQ(stepLabel(3), "Page  3 of 22");
  EXPECT_EQ(stepLabel(22), "Page  22 of 22");
  PageFacts f;
  f.motor = 3;
  EXPECT_NE(instructionText(3, f).find("you should use DAC channel  3.  "), std::string::npos);
  EXPECT_EQ(numberText(-4), "-4");
}

TEST(PageTexts, TitlesDependOnMotorAndKind) {
  PageFacts f;
  f.motor = 2;
  EXPECT_EQ(pageTitle(8, f), "Motor #2 Phasing....");
  EXPECT_EQ(pageTitle(6, f), " Six-Step  Test...");
  EXPECT_EQ(pageTitle(9, f), "Applying the Phase Register Value");
  f.kind = MotorKind::Induction;
  EXPECT_EQ(pageTitle(9, f), "Slip Gain And Magnitizing Current Selection");
  EXPECT_EQ(helpTopic(9, f), 16);
  // A page past the last has an empty title.
  EXPECT_EQ(pageTitle(23, f), "");
}

TEST(PageTexts, CommutatedDacHintNamesThePair) {
  PageFacts f;
  f.motor = 2;
  f.kind = MotorKind::Brushless;
  EXPECT_NE(instructionText(3, f).find("using DAC channel  3 and  4.  "), std::string::npos);
}

TEST(PageTexts, SixStepResultsAndTotalOnPageSeven) {
  PageFacts f;
  // The total adds magnitudes, so −100 counts as 100: 0 plus six times 100 gives 600. Decode 7
  // reads as times 4.
  f.sixSteps = {0, 100, -100, 100, 100, 100, 100};
  f.commDecode = 7;
  const std::string t = instructionText(7, f);
  EXPECT_NE(t.find(" 100 -100  100 "), std::string::npos);
  EXPECT_NE(t.find("per commutation cycle is 600 cts."), std::string::npos);
  EXPECT_NE(t.find("encoder counts (times 4) per revolution"), std::string::npos);
}

TEST(PageTexts, PageSevenNamesTheMultiplicationOfTheDecode) {
  struct Case {
    int decode;
    const char* times;  // what follows "encoder counts " in the rotary text
  } cases[] = {{1, " per revolution"}, {5, " per revolution"}, {2, "(times 2) per"},
               {6, "(times 2) per"},   {3, "(times 4) per"},   {7, "(times 4) per"},
               {0, " per revolution"}, {4, " per revolution"}};
  for (const Case& c : cases) {
    PageFacts f;
    f.commDecode = c.decode;
    EXPECT_NE(instructionText(7, f).find(std::string("encoder counts ") + c.times), std::string::npos)
        << c.decode;
    f.linear = true;
    EXPECT_NE(instructionText(7, f).find(std::string("encoder counts ") + timesText(c.decode) + " per unit"),
              std::string::npos)
        << c.decode;
  }
  EXPECT_EQ(timesText(7), "(times 4)");
  EXPECT_EQ(timesText(6), "(times 2)");
  EXPECT_EQ(timesText(5), "");
}

TEST(PageTexts, DecodeTestNamesTheChannelsDecodeVariable) {
  PageFacts f;
  f.positionChannel = 2;
  f.velocityChannel = 3;
  // The numbers fit 900 + 5×(channel − 1): I905 for channel 2, I910 for channel 3, and 975 for
  // channel 16.
  EXPECT_NE(instructionText(15, f).find("direction decode and set I905."), std::string::npos);
  EXPECT_NE(instructionText(19, f).find("velocity encoder direction decode and set I910."),
            std::string::npos);
  EXPECT_EQ(decodeVariable(16), 975);
}

}  // namespace
}  // namespace kelvane::wizard
