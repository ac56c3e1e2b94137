// Resolver power-on phasing: the address word from the switches and channel, what it sends and tells.

#include "commissioning/resolver_phasing.h"

#include "commissioning/commissioning_texts.h"
#include "core_fixture.h"

namespace kelvane::testing {
namespace {

using commissioning::resolverAddressWord;
using commissioning::ResolverEntries;
using commissioning::ResolverPhasing;

// Fills every switch with the same tick, so a case starts from all ticked or none ticked and
// single switches are then changed on the returned copy.
ResolverEntries ticked(bool all, const char* channel) {
  ResolverEntries e;
  e.switchTicked.fill(all);
  e.channelText = channel;
  return e;
}

TEST(ResolverAddressWordTest, SwitchesAndChannel) {
  // The expectations fix the channel's share: Channel 2 adds 65536 and Channel 4 adds 3 * 65536,
  // so each channel above the first adds 65536 more.
  EXPECT_EQ(resolverAddressWord(ticked(true, "Channel 1")), 256);
  EXPECT_EQ(resolverAddressWord(ticked(false, "Channel 4")), 127 + 262144 + 3 * 65536);
  ResolverEntries e = ticked(true, "Channel 2");
  e.switchTicked[3] = false;  // switch 3 off: 4
  EXPECT_EQ(resolverAddressWord(e), 4 + 65536);
  // Turning switch 0 off on top of switch 3 adds 262144, the same term that appears when no switch
  // is ticked.
  e.switchTicked[0] = false;
  EXPECT_EQ(resolverAddressWord(e), 4 + 65536 + 262144);
}

// M175 answers 517, a nonzero reading, so each test here finds a resolver; the last test replaces
// it with readings that count as none.
struct ResolverPhasingTest : CoreFixture {
  ResolverPhasingTest() { driver.replies["M175"] = "517"; }  // the converter answers with the rotor's angle
  ResolverPhasing resolver{link};
};

TEST_F(ResolverPhasingTest, SendsTheDefinitionOffsetAndAddressesThenTellsWhatWasSet) {
  // I175 is read back after the offset is computed on the controller, and its 1234 is the value
  // the second notice reports.
  driver.replies["I175"] = "1234";
  dialogs.answerMessage(1, "Notice", "Ix10 and Ix81 have been set to $100.")
      .answerMessage(1, "Notice", "Also, power-on phase position Ix75 has been set to 1234.")
      .answerMessage(1, "Congratulations", commissioning::texts::kCommutationDone);
  EXPECT_EQ(resolver.apply(1, 2, ticked(true, "Channel 1"), 7), 256);
  // The order checked: define M175, read it, compute the offset on the controller, write the
  // address word to both I110 and I181, clear I179, I173 and I174, then read I175 back.
  EXPECT_EQ(driver.commands,
            (std::vector<std::string>{"M175->TWR:0,0", "M175", "I175 = M171 - (M175 * I170)", "I110 =  256",
                                      "I181 =  256", "I179 = 0", "I173=0", "I174=0", "I175"}));
}

TEST_F(ResolverPhasingTest, ADecodeOfOneToThreeWarnsInsteadOfTheNotices) {
  dialogs.answerMessage(1, "Warning", "I900 has been previoiusly set to 2. For proper operation")
      .answerMessage(1, "Congratulations");
  resolver.apply(1, 2, ticked(false, "Channel 4"), 2);
  EXPECT_EQ(driver.commands.front(), "M175->TWR:127,7");
  // Only the first question's style is checked: with a decode of 2 it is the stop-styled warning,
  // not a notice.
  EXPECT_EQ(dialogs.questions().front().style, link::style::kStop);
}

TEST_F(ResolverPhasingTest, WithoutAControllerOnlyCongratulatesAndInductionDoesNothing) {
  link.SetDeviceNumber(link::kNoDevice);
  dialogs.answerMessage(1, "Congratulations");
  resolver.apply(1, 2, ticked(true, "Channel 1"), 7);
  // A second argument of 3 returns 0 rather than an address word, and neither run makes a driver
  // call.
  EXPECT_EQ(resolver.apply(1, 3, ticked(true, "Channel 1"), 7), 0);
  EXPECT_TRUE(driver.calls.empty());
}

TEST_F(ResolverPhasingTest, NoResolverAnsweringIsReportedAndNothingIsWritten) {
  for (const char* reading : {"0", "", "ERR003"}) {
    SCOPED_TRACE(reading);
    driver.clearRecords();
    driver.replies["M175"] = reading;
    // A fresh phasing per reading, so noResolver cannot carry over from the previous case.
    ResolverPhasing phasing(link);
    dialogs.answerMessage(1, "Problem", "No resolver answers");
    EXPECT_EQ(phasing.apply(1, 2, ticked(true, "Channel 1"), 7), 0);
    EXPECT_TRUE(phasing.noResolver());
    dialogs.expectAllAnswered();
    std::vector<std::string> expected{"M175->TWR:0,0"};
    // The reading is tried kResolverReadings times before giving up, each try a plain M175 query.
    expected.insert(expected.end(), ResolverPhasing::kResolverReadings, "M175");
    EXPECT_EQ(driver.commands, expected);  // no Ix10, Ix81, Ix75
  }
}

}  // namespace
}  // namespace kelvane::testing
