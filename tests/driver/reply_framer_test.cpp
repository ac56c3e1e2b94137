// The framer against the ways bytes really arrive: split anywhere, several replies at once, noise.

#include "reply_framer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link.h"

namespace kelvane::driver {
namespace {

// One table row. Each element of reads is handed over as one read from the link; lines and error
// are checked only when complete is true.
struct FramingCase {
  const char* name;
  std::vector<std::string> reads;  // what each read from the link delivered
  bool complete;
  std::vector<std::string> lines;
  int error;
  std::string leftOver;  // bytes after the reply's end, left for the next reply
};

class FramingTest : public ::testing::TestWithParam<FramingCase> {};

// After the framer reports complete, later reads are not fed and go into leftOver whole. feed
// returns how many bytes it used, and the rest of that read is kept. For "1\r\x06" "2\r\x06", feed
// uses 3 bytes and "2\r\x06" is left over.
TEST_P(FramingTest, CutsTheReply) {
  const FramingCase& c = GetParam();
  ReplyFramer framer;
  std::string leftOver;
  for (const auto& read : c.reads) {
    if (framer.complete()) {
      leftOver += read;
      continue;
    }
    const auto used = framer.feed(read);
    leftOver += read.substr(used);
  }
  ASSERT_EQ(framer.complete(), c.complete);
  EXPECT_EQ(leftOver, c.leftOver);
  // A reply still in progress has nothing to take, so lines and error go unchecked.
  if (!c.complete) return;
  const FramedReply reply = framer.take();
  EXPECT_EQ(reply.lines, c.lines);
  EXPECT_EQ(reply.error, c.error);
  EXPECT_FALSE(framer.complete()) << "take() readies the framer for the next reply";
}

// An error reply after BEL ends at its CR, not at an ACK. "ERR015" split over three reads still
// gives 15. Four digits, or text that is not ERR and digits, give kUnreadableError, never 0.
const FramingCase kCases[] = {
    {"OneLine", {"96\r\x06"}, true, {"96"}, 0, ""},
    {"NoLinesJustAck", {"\x06"}, true, {}, 0, ""},
    {"SeveralLines", {"1\r2\r3\r\x06"}, true, {"1", "2", "3"}, 0, ""},
    {"SplitInsideALine", {"12", "34\r", "\x06"}, true, {"1234"}, 0, ""},
    {"SplitByteByByte", {"9", "6", "\r", "\x06"}, true, {"96"}, 0, ""},
    {"AckInTheNextRead", {"96\r", "\x06"}, true, {"96"}, 0, ""},
    {"AckNotYetCome", {"96\r"}, false, {}, 0, ""},
    {"EmptyReadsBetween", {"", "96\r", "", "\x06"}, true, {"96"}, 0, ""},
    {"LineFeedsAndNulsAreNoise", {std::string("\n96\r\n\0\x06", 7)}, true, {"96"}, 0, ""},
    {"StrayControlBytesDropped",
     {"1\x01"
      "2\x1b\r\x06"},
     true,
     {"12"},
     0,
     ""},
    {"LastLineWithoutCrBeforeAck", {"1\r2\x06"}, true, {"1", "2"}, 0, ""},
    {"BelError",
     {"\x07"
      "ERR003\r"},
     true,
     {},
     3,
     ""},
    {"BelErrorSplit",
     {"\x07"
      "ER",
      "R01", "5\r"},
     true,
     {},
     15,
     ""},
    {"BelErrorAfterLines",
     {"1\r\x07"
      "ERR001\r"},
     true,
     {"1"},
     1,
     ""},
    {"UnreadableErrorIsStillAnError",
     {"\x07"
      "garbage\r"},
     true,
     {},
     LinkReply::kUnreadableError,
     ""},
    {"ErrorNumberOfFourDigitsIsUnreadable",
     {"\x07"
      "ERR1234\r"},
     true,
     {},
     LinkReply::kUnreadableError,
     ""},
    {"BytesAfterAckAreLeft",
     {"1\r\x06"
      "2\r\x06"},
     true,
     {"1"},
     0,
     "2\r\x06"},
    {"BytesAfterErrorAreLeft",
     {"\x07"
      "ERR003\r\x06"},
     true,
     {},
     3,
     "\x06"},
    {"HighBytesKept", {"\xC3\xA9\r\x06"}, true, {"\xC3\xA9"}, 0, ""},
};

// The name lambda makes each row's name the test's name.
INSTANTIATE_TEST_SUITE_P(Cases, FramingTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// With 8 as the first argument, the 20-character line keeps only its first 8 characters and sets
// truncated; the following line "12" is kept whole.
TEST(ReplyFramer, OverLongLineIsCutAndMarked) {
  ReplyFramer framer(8, 1024);
  framer.feed(std::string(20, 'x') + "\r12\r\x06");
  ASSERT_TRUE(framer.complete());
  const auto reply = framer.take();
  EXPECT_TRUE(reply.truncated);
  EXPECT_EQ(reply.lines, (std::vector<std::string>{"xxxxxxxx", "12"}));
}

// 100 lines of 10 characters make 1000 bytes against a limit of 100. Only the total kept and the
// flag are checked, not which lines survive.
TEST(ReplyFramer, OverLongReplyStopsKeepingButStillEnds) {
  ReplyFramer framer(64, 100);
  std::string bytes;
  for (int i = 0; i < 100; ++i) bytes += "0123456789\r";
  framer.feed(bytes + "\x06");
  ASSERT_TRUE(framer.complete()) << "the ACK still ends the reply, so the link stays in step";
  const auto reply = framer.take();
  EXPECT_TRUE(reply.truncated);
  std::size_t kept = 0;
  for (const auto& line : reply.lines) kept += line.size();
  EXPECT_LE(kept, 100u);
}

// 131 is odd, so i*131+17 modulo 256 takes every byte value once per 256 steps, and each value
// appears 16 times in 4096. Dropping ACK and BEL leaves nothing that could end the reply before
// the lone ACK.
TEST(ReplyFramer, BinaryGarbageNeverCrashesAndAckStillEnds) {
  ReplyFramer framer;
  std::string garbage;
  for (int i = 0; i < 4096; ++i) {
    const char c = static_cast<char>((i * 131 + 17) & 0xFF);
    if (c != '\x06' && c != '\x07') garbage.push_back(c);
  }
  framer.feed(garbage);
  EXPECT_FALSE(framer.complete());
  framer.feed("\x06");
  EXPECT_TRUE(framer.complete());
}

// Without reset the unfinished "12" would join the next bytes and give "1234".
TEST(ReplyFramer, ResetDropsAHalfReply) {
  ReplyFramer framer;
  framer.feed("12");
  EXPECT_TRUE(framer.started());
  framer.reset();
  framer.feed("34\r\x06");
  EXPECT_EQ(framer.take().lines, std::vector<std::string>{"34"});
}

}  // namespace
}  // namespace kelvane::driver
